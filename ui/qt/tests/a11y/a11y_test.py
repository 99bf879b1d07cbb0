#!/usr/bin/env python3
"""The window as a screen reader finds it over AT-SPI: the program on its
own X display, in a session bus of its own (run under dbus-run-session),
with at-spi2-core's registry and accessibility switched on as a screen
reader switches it on. The named parts, the menu items with their access
keys and enabled states, the clock texts changing each second.

    dbus-run-session -- python3 a11y_test.py --program PATH
"""

import argparse
import os
import re
import subprocess
import sys
import time
import warnings

import xharness as xh
from probe_client import SKIP, check, summary

# The interface getters are deprecated in newer AT-SPI but the ones every
# version has.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def tree(node, depth=0):
    """Every accessible below node, depth first, with its role and name."""
    yield node
    if depth > 8:
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from tree(child, depth + 1)


def find_app(Atspi, pid, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                # The bridge registers the application before its window.
                if app.get_child_count() > 0:
                    return app
        time.sleep(0.2)
    return None


def enabled(Atspi, node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def text_of(node):
    text = node.get_text_iface()
    return text.get_text(0, text.get_character_count()) if text else None


# (item, name heard, access key, enabled at start)
MENU = [
    ("mnu_Jump", "【ｼﾞｬﾝﾌﾟ(J)】", "Alt+J", True),
    ("mnu_Canon", "【ｷｬﾉﾝ(K)】", "Alt+K", True),
    ("mnu_Fall", "【落下(L)】", "Alt+L", True),
    ("mnu_Smaller", "－(N)", "Alt+N", False),
    ("mnu_Bigger", "＋(M)", "Alt+M", True),
]

# (part, name heard, role)
PARTS = [
    ("Mekkoro", "ロボット", "filler"),
    ("txt_Date", "日付", "text"),
    ("txt_Time", "時刻", "text"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi
    except (ImportError, ValueError) as error:
        print("skip  python3-gi with Atspi is not installed (%s)" % error)
        return SKIP
    bus = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
    if not bus:
        print("skip  no session bus: run under dbus-run-session")
        return SKIP

    with xh.XSession(wm=False) as s:
        env = dict(s.env, DBUS_SESSION_BUS_ADDRESS=bus)
        # What a screen reader does on start: the registry comes up and
        # the toolkits' bridges see that assistive technology listens.
        subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                        "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                        "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                       env=env, check=True, capture_output=True, timeout=30)
        p = s.start([args.program], env=env, timeout=30)
        app = find_app(Atspi, p.pid)
        check(app is not None, "the program is listed on the accessibility bus")
        if app is None:
            return 1
        nodes = list(tree(app))
        by_name = {}
        for n in nodes:
            by_name.setdefault(n.get_name(), n)
        frames = [n for n in nodes if n.get_role_name() == "frame"]
        check([f.get_name() for f in frames] == ["メッコロ"],
              "one frame, captioned メッコロ (%s)" % [f.get_name() for f in frames])

        items = [n for n in nodes if n.get_role_name() == "menu item"]
        check([i.get_name() for i in items] == [m[1] for m in MENU],
              "the menu items in order: %s" % [i.get_name() for i in items])
        for (item, name, key, on), node in zip(MENU, items):
            action = node.get_action_iface()
            keys = [action.get_key_binding(k) for k in range(action.get_n_actions())] \
                if action else []
            check(key in keys, "%s: access key %s (got %s)" % (item, key, keys))
            check(enabled(Atspi, node) == on, "%s: %s at start" % (item, "enabled" if on else "greyed"))

        for part, name, role in PARTS:
            node = by_name.get(name)
            check(node is not None and node.get_role_name() == role,
                  "%s is heard as %r, a %s (%s)" % (part, name, role,
                                                    node.get_role_name() if node else "absent"))

        date, clock = by_name.get("日付"), by_name.get("時刻")
        if date is not None and clock is not None:
            check(re.fullmatch(r"\d{1,2}月\d{1,2}日\(.\)", text_of(date).strip()) is not None,
                  "the date box reads a date: %r" % text_of(date))
            readings = {text_of(clock)}
            end = time.monotonic() + 5
            while len(readings) < 3 and time.monotonic() < end:
                time.sleep(0.25)
                readings.add(text_of(clock))
            check(len(readings) >= 3 and all(re.fullmatch(r"\s*\d{1,2}:\d{2}:\d{2}", r)
                                             for r in readings),
                  "the time box's text changes each second: %s" % sorted(readings))

        # Choosing items through the screen reader, as a click does.
        if len(items) == len(MENU):
            smaller, bigger = items[3], items[4]

            def choose(node):
                node.get_action_iface().do_action(0)
                time.sleep(0.5)

            choose(bigger)
            check(enabled(Atspi, smaller) and enabled(Atspi, bigger),
                  "after ＋ both size items are enabled")
            choose(bigger)
            check(enabled(Atspi, smaller) and not enabled(Atspi, bigger),
                  "after ＋ twice ＋ is greyed")
            choose(smaller)
            choose(smaller)
            check(not enabled(Atspi, smaller) and enabled(Atspi, bigger),
                  "back at the smallest level － is greyed")

        p.proc.terminate()
        check(xh_wait(p) == 0, "the program ends with status 0 on close")
        check(p.stderr() == "", "nothing printed (%r)" % p.stderr()[-300:])
    return summary()


def xh_wait(p, timeout=10):
    try:
        return p.proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


if __name__ == "__main__":
    sys.exit(main())

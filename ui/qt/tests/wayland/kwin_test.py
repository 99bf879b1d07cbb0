#!/usr/bin/env python3
"""The real window under KWin, which keeps a window that grows itself where
its top-left corner was: a window that would run past the output's edge
when it grows is put back within the usable area, its frame wholly on the
output and the clock panel whole in its corner, as KWin's own report of
the window and the output's picture show; one that fits stays where KWin
put it. Minimised by KWin, as its title bar's button does, the window
leaves nothing of the stage or the clock panel on the output, and comes
back whole. KWin (kwin_wayland) shows its output on an Xvfb of its own.

    kwin_test.py --probe PATH
"""

import argparse
import shutil
import sys
import time

import wlharness
import xharness
from probe_client import SKIP, Probe, check, run_failed, summary

CAPTION = "メッコロ"
PANEL = (81, 46)
BLUE = bytes((0, 0, 192))

# (output, steps of probe commands, whether the window may move, what it is)
KEPT = [
    ((1024, 768), [["click mnu_Bigger"]], True, "level 1 from the start place"),
    ((1024, 768), [["click mnu_Bigger"], ["click mnu_Bigger"], ["click mnu_Smaller"],
                   ["click mnu_Smaller"]], True,
     "level 1, the maximised level, level 1 again, then level 0"),
    ((1024, 768), [["click mnu_Bigger", "click mnu_Bigger"], ["click mnu_Smaller"]], True,
     "the maximised level straight from the start place, then level 1"),
    ((1024, 768), [["click mnu_Bigger"], ["usermax"], ["userrestore"], ["click mnu_Smaller"],
                   ["click mnu_Bigger"]], True,
     "level 1, maximised and restored by the title bar, then level 0 and level 1"),
    ((1280, 800), [["click mnu_Bigger"], ["click mnu_Smaller"]], False,
     "level 1 where it fits, then level 0: left where they are"),
]


def panel_box(shot, width, height):
    """The clock panel's blue on the output, as (left, top, right, bottom)."""
    xs, ys = [], []
    row_bytes = 3 * shot.width
    for y in range(min(height, shot.height)):
        row = shot.rgb[y * row_bytes:y * row_bytes + 3 * min(width, shot.width)]
        i = row.find(BLUE)
        while i >= 0:
            if i % 3 == 0:
                xs.append(i // 3)
                ys.append(y)
            i = row.find(BLUE, i + 1)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def size_of(r):
    return tuple(int(v) for v in r["outer"].split("x"))


def on_output(kwin, r, start, may_move):
    """What is wrong with the window's place on the output, or None."""
    boxes = kwin.window(CAPTION)
    if boxes is None:
        return "KWin shows no window"
    frame, inner, area = boxes
    if inner[2:] != size_of(r):
        return "KWin does not show the window's size %s yet (%s)" % (r["outer"], boxes)
    fx, fy, fw, fh = frame
    ax, ay, aw, ah = area
    if not (ax <= fx and ay <= fy and fx + fw <= ax + aw and fy + fh <= ay + ah):
        return "the window's frame %s leaves the output's usable area %s" % (frame, area)
    if not may_move and frame[:2] != start:
        return "the window moved from %s to %s" % (start, frame[:2])
    panel = panel_box(kwin.shot(), kwin.width, kwin.height)
    corner = (inner[0] + inner[2] - 1, inner[1] + inner[3] - 1)
    if panel is None or (panel[2] - panel[0] + 1, panel[3] - panel[1] + 1) != PANEL \
            or panel[2:] != corner:
        return "the clock panel shows at %s, not whole in the window's corner %s" % (panel, corner)
    return None


def kept_on_output(probe, kwin, steps, may_move, what):
    probe.expect("ready", timeout=30)
    # Where KWin has put the window once it shows it at its start size.
    start = None
    end = time.monotonic() + 20
    while time.monotonic() < end:
        boxes = kwin.window(CAPTION)
        if boxes is not None and boxes[1][2:] == size_of(probe.report()):
            if boxes[0][:2] == start:
                break
            start = boxes[0][:2]
        time.sleep(0.3)
    if start is None:
        check(False, "KWin shows the window at its start size")
        return
    for n, commands in enumerate(steps, 1):
        for command in commands:
            probe.command(command, "clicked" if command.startswith("click") else "done")
        end = time.monotonic() + 10
        while True:
            time.sleep(0.3)
            wrong = on_output(kwin, probe.report(), start, may_move)
            if wrong is None or time.monotonic() > end:
                break
        check(wrong is None, "%s on %dx%d, step %d: %s" % (what, kwin.width, kwin.height, n,
                                                           wrong or "wholly on the output"))
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)


def minimised(probe, kwin):
    probe.expect("ready", timeout=30)
    end = time.monotonic() + 20
    while panel_box(kwin.shot(), kwin.width, kwin.height) is None and time.monotonic() < end:
        time.sleep(0.3)
    shot = kwin.shot()
    whole = (0, 0, shot.width, shot.height)
    before = shot.count(*whole, xharness.is_blue)
    check(kwin.minimise(CAPTION), "KWin minimises the window")
    time.sleep(1.5)
    shot = kwin.shot()
    after = shot.count(*whole, xharness.is_blue)
    robot = shot.count(*whole, lambda r, g, b: r > 200 and g > 200 and b > 200)
    check(before > 1000 and after < 20 and robot < 20 and probe.alive(),
          "a minimised window leaves nothing behind: blue pixels %d before, %d after; white "
          "pixels %d" % (before, after, robot))
    kwin.minimise(CAPTION, False)
    end = time.monotonic() + 10
    back = None
    while time.monotonic() < end:
        time.sleep(0.3)
        back = panel_box(kwin.shot(), kwin.width, kwin.height)
        if back is not None and (back[2] - back[0] + 1, back[3] - back[1] + 1) == PANEL:
            break
    check(back is not None and (back[2] - back[0] + 1, back[3] - back[1] + 1) == PANEL,
          "brought back, the clock panel shows whole (at %s)" % (back,))
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    gone = [t for t in ("kwin_wayland", "Xvfb", "dbus-run-session", "dbus-send", "xwd")
            if not shutil.which(t)]
    if gone:
        print("skip  %s missing (scripts/install-deps bench test)" % ", ".join(gone))
        return SKIP
    try:
        for output in sorted({case[0] for case in KEPT}):
            with wlharness.KwinSession(*output) as kwin:
                for _, steps, may_move, what in (c for c in KEPT if c[0] == output):
                    probe = Probe(args.probe, kwin.env)
                    try:
                        kept_on_output(probe, kwin, steps, may_move, what)
                    finally:
                        probe.stop()
                        if not kwin.alive():
                            check(False, "KWin still runs: %s" % kwin.said()[-600:])
        with wlharness.KwinSession(1024, 768) as kwin:
            probe = Probe(args.probe, kwin.env)
            try:
                minimised(probe, kwin)
            finally:
                probe.stop()
    except Exception as error:
        run_failed(error)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

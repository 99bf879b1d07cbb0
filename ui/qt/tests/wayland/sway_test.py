#!/usr/bin/env python3
"""The real window on sway, which draws window frames itself and keeps a
floating window from being maximised: the window draws no frame of its
own, the maximised level still fills the output's usable area, sway's
frame and all, and the normal levels keep their sizes (within the window:
sway's frame comes on top); a window that grows past the output's edge is
brought back onto it, clock panel and all, through sway's IPC socket, and
where SWAYSOCK leads to no sway the levels are as without it; and every
tick leaves on the output what a whole repaint shows, nothing of where the
robot was. sway runs headless
with pixman, as an unprivileged user since it will not run as root; the
probe runs as that user from a copy it can reach.

    sway_test.py --probe PATH
"""

import argparse
import os
import shutil
import socket
import struct
import sys
import threading
import time

import wlharness
from probe_client import SKIP, Probe, check, failures, run_failed, summary

OUTPUT = (1280, 800)
LEVEL0 = "391x520"
LEVEL1 = "704x586"


def size_of(r):
    return tuple(int(v) for v in r["outer"].split("x"))


def fills(r, sway):
    boxes = sway.floating_boxes("メッコロ")
    return r["level"] == "2" and boxes is not None and boxes[0] == boxes[2]


# (probe commands, what must then hold, what it says)
STEPS = [
    (["click mnu_Bigger"], lambda r, _: r["outer"] == LEVEL1, "0 -> 1: level 1's size"),
    (["click mnu_Bigger"], fills, "1 -> 2: the output's whole usable area with sway's frame, "
                                  "though sway keeps the floating window from maximising"),
    (["click mnu_Smaller"], lambda r, _: r["outer"] == LEVEL1, "2 -> 1: level 1's size"),
    (["click mnu_Smaller"], lambda r, _: r["outer"] == LEVEL0, "1 -> 0: level 0's size"),
    (["click mnu_Bigger", "click mnu_Bigger"], fills, "0 -> 1 -> 2 at once: the whole area"),
    (["click mnu_Smaller", "click mnu_Smaller"], lambda r, _: r["outer"] == LEVEL0,
     "2 -> 1 -> 0 at once: level 0's size"),
]


def levels(probe, sway):
    probe.expect("ready")
    frame = probe.command("frame", "frame")
    check(frame == "frame none", "sway draws the frame; the window draws none (%s)" % frame)
    probe.until(lambda r: r["client"] == "372x473")
    # Until sway has floated the window and Qt has taken the size that
    # came with it, a level's size would be undone.
    end = time.monotonic() + 20
    while time.monotonic() < end:
        given = sway.floating_size("メッコロ")
        if given and probe.report()["outer"] == "%dx%d" % given:
            break
        time.sleep(0.1)
    check(given is not None, "sway floats the window (%s)" % (given,))
    for commands, holds, what in STEPS:
        for command in commands:
            probe.command(command, "clicked")
        r = probe.until(lambda r: holds(r, sway))
        time.sleep(0.3)
        r = probe.report() if probe.alive() else r
        check(holds(r, sway), "%s (outer %s, level %s)" % (what, r["outer"], r["level"]))
        if not probe.alive():
            return
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)


def floated(probe, sway):
    """Waits until sway has floated the window at its start size."""
    end = time.monotonic() + 20
    while time.monotonic() < end:
        given = sway.floating_size("メッコロ")
        if given and probe.report()["outer"] == "%dx%d" % given:
            return given
        time.sleep(0.1)
    return None


def stays_whole(probe, sway):
    """sway repaints only what it is told has changed: each tick must tell
    it everything that did, or pieces of an earlier frame stay behind."""
    probe.expect("ready")
    probe.command("freeze", "frozen")
    check(floated(probe, sway) is not None, "sway floats the window")
    stale = []
    for n in range(1, 41):
        probe.command("tick 1", "ticked")
        probe.command("settle", "settled")
        time.sleep(0.15)
        shown = sway.shot("HEADLESS-1")
        probe.command("redraw", "redrawn")
        time.sleep(0.15)
        if sway.shot("HEADLESS-1").rgb != shown.rgb:
            stale.append(n)
    check(not stale, "each tick shows what a whole repaint shows (not after ticks %s)" % stale)
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)


PANEL = (81, 46)
BLUE = bytes((0, 0, 192))

# (output, steps of probe commands, whether the window may move, what it is)
KEPT = [
    ((1024, 768), [["click mnu_Bigger"]], True, "level 1 from the start place"),
    ((1024, 768), [["click mnu_Bigger"], ["click mnu_Bigger"], ["click mnu_Smaller"]], True,
     "level 1, then the maximised level, then level 1 again"),
    ((1024, 768), [["click mnu_Bigger", "click mnu_Bigger"]], True,
     "the maximised level straight from the start place"),
    ((1280, 800), [["click mnu_Bigger"]], False, "level 1 where it fits: left where it is"),
]


def panel_box(shot):
    """The clock panel's blue on the output, as (left, top, right, bottom)."""
    xs, ys = [], []
    row_bytes = 3 * shot.width
    for y in range(shot.height):
        row = shot.rgb[y * row_bytes:(y + 1) * row_bytes]
        i = row.find(BLUE)
        while i >= 0:
            if i % 3 == 0:
                xs.append(i // 3)
                ys.append(y)
            i = row.find(BLUE, i + 1)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def on_output(sway, r, start, may_move):
    """What is wrong with the window's place on the output, or None."""
    boxes = sway.floating_boxes("メッコロ")
    if boxes is None:
        return "sway shows no window"
    outer, inner, area = boxes
    if inner[2:] != size_of(r):
        return "sway does not show the window's size yet (%s)" % (boxes,)
    ox, oy, ow, oh = outer
    ax, ay, aw, ah = area
    if not (ax <= ox and ay <= oy and ox + ow <= ax + aw and oy + oh <= ay + ah):
        return "the window %s leaves the output's area %s" % (outer, area)
    if not may_move and outer[:2] != start:
        return "the window moved from %s to %s" % (start, outer[:2])
    panel = panel_box(sway.shot("HEADLESS-1"))
    corner = (inner[0] + inner[2] - 1, inner[1] + inner[3] - 1)
    if panel is None or (panel[2] - panel[0] + 1, panel[3] - panel[1] + 1) != PANEL \
            or panel[2:] != corner:
        return "the clock panel shows at %s, not whole in the window's corner %s" % (panel, corner)
    return None


def kept_on_output(probe, sway, steps, may_move, what):
    """A window that grows where it stands would run past the output's
    edge: it is brought back onto it, the clock panel whole in its corner;
    one that fits stays where sway put it."""
    probe.expect("ready")
    if floated(probe, sway) is None:
        check(False, "sway floats the window")
        return
    # Where sway has put the window once it has stopped moving it.
    start = None
    end = time.monotonic() + 10
    while time.monotonic() < end:
        place = sway.floating_boxes("メッコロ")[0][:2]
        if place == start:
            break
        start = place
        time.sleep(0.3)
    for n, commands in enumerate(steps, 1):
        for command in commands:
            probe.command(command, "clicked")
        end = time.monotonic() + 10
        while True:
            time.sleep(0.2)
            wrong = on_output(sway, probe.report(), start, may_move)
            if wrong is None or time.monotonic() > end:
                break
        check(wrong is None, "%s on %dx%d, step %d: %s" % (what, sway.width, sway.height, n,
                                                           wrong or "wholly on the output"))
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)


def silent(conn):
    conn.recv(4096)


def not_sway(conn):
    conn.recv(4096)
    conn.sendall(b"i3-ipc" + struct.pack("=II", 0xFFFFFFF0, 4) + b"x" * 4096)


# (what SWAYSOCK names, what is said there, what it is)
FALSE_SOCKETS = [
    ("nothing", None, "a socket that is not there"),
    ("silent", silent, "a socket that takes the connection and never answers"),
    ("not_sway", not_sway, "a socket that answers what sway never sends"),
]


class FalseSway:
    """A socket at `path` that the window may reach, where `talk` is done
    with each connection; kept open until the block ends."""

    def __init__(self, path, talk):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        os.chmod(path, 0o777)
        self.server.listen(4)
        self.conns = []
        self.talk = talk
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            self.conns.append(conn)
            try:
                self.talk(conn)
            except OSError:
                pass

    def close(self):
        for conn in self.conns:
            conn.close()
        self.server.close()


def without_placement(probe, sway, what):
    """Where SWAYSOCK leads to no sway, the levels are as they would be
    without it: the maximised level as large as the output."""
    probe.expect("ready")
    if floated(probe, sway) is None:
        check(False, "sway floats the window")
        return
    for command, want in (("click mnu_Bigger", LEVEL1), ("click mnu_Bigger", "%dx%d" % OUTPUT),
                          ("click mnu_Smaller", LEVEL1)):
        probe.command(command, "clicked")
        r = probe.until(lambda r: r["outer"] == want)
        check(r["outer"] == want, "SWAYSOCK names %s: %s gives %s (got %s)"
              % (what, command, want, r["outer"]))
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    if not shutil.which("sway"):
        print("skip  sway is not installed")
        return SKIP
    uid = wlharness.sway_user()
    if uid is None:
        print("skip  no unprivileged user to run sway as")
        return SKIP
    try:
        with wlharness.reachable_copy(args.probe, "mekkoro-sway-probe-") as (probe_copy, tmp):
            with wlharness.SwaySession(uid, *OUTPUT, floating="メッコロ") as sway:
                for steps in (levels, stays_whole):
                    probe = Probe(probe_copy, sway.client_env(), preexec_fn=sway.demote)
                    try:
                        steps(probe, sway)
                    finally:
                        probe.stop()
                for name, talk, what in FALSE_SOCKETS:
                    path = os.path.join(tmp, name)
                    false_sway = FalseSway(path, talk) if talk else None
                    probe = Probe(probe_copy, dict(sway.env, SWAYSOCK=path), preexec_fn=sway.demote)
                    try:
                        without_placement(probe, sway, what)
                    finally:
                        probe.stop()
                        if false_sway:
                            false_sway.close()
                if failures:
                    print("sway said: %s" % sway.said()[-1200:])
                    print("probe said: %s" % probe.stderr()[-1200:])
            for output in sorted({case[0] for case in KEPT}):
                with wlharness.SwaySession(uid, *output, floating="メッコロ") as sway:
                    for _, steps, may_move, what in (c for c in KEPT if c[0] == output):
                        probe = Probe(probe_copy, sway.client_env(), preexec_fn=sway.demote)
                        try:
                            kept_on_output(probe, sway, steps, may_move, what)
                        finally:
                            probe.stop()
    except Exception as error:
        run_failed(error)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

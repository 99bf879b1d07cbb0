#!/usr/bin/env python3
"""The clock panel of the real window on sway through changes of scale:
the window moved from an output at scale 1 to one at scale 2 and back,
then the first output's scale changed to 2 in place. Judged from the
output's pixels, shot about twice a second: both clock boxes in the lower
right corner at the output's scale, the time box changing every second,
no piece of a clock box left on the stage, and after the change in place
the robot drawn from the 2x frames, not the 1x ones blown up. sway runs
headless with pixman, as an unprivileged user since it will not run as
root; the program runs as that user from a copy it can reach.

    clock_panel_scale_test.py --program PATH
"""

import json
import subprocess
import sys
import time

import wlharness
import xharness as xh

OUTPUT = (1600, 1200)  # at scale 2 still room for the window
SCALES = (1, 2)
FRAME_HEIGHT = 350   # a 1x frame, in pixels
# How long the compositor may show what came before a change.
SETTLE = 3.0
# The longest the time box may stay unchanged between two shots that
# show it changed: a second and the longest spacing of the shots (which
# grows on a loaded machine), with some to spare.
TIME_SPARE = 1.2
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def window_rect(sway):
    """The window's contents in sway's layout, and its output's name."""
    todo = [json.loads(sway.msg("-r", "-t", "get_tree") or "{}")]
    output = None
    while todo:
        node = todo.pop()
        if node.get("type") == "output":
            output = node.get("name")
        if node.get("name") == xh.CAPTION and node.get("pid"):
            r, w = node["rect"], node["window_rect"]
            return output, (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
        todo += node.get("nodes", []) + node.get("floating_nodes", [])
    return None, None


def output_place(sway, name):
    """(x, y, scale) of an output in the layout."""
    for output in json.loads(sway.msg("-r", "-t", "get_outputs") or "[]"):
        if output.get("name") == name:
            return output["rect"]["x"], output["rect"]["y"], output["scale"]
    raise RuntimeError("sway has no output %s" % name)


def _mask(data, offset, low, high):
    """One bit a pixel: whether the channel at `offset` lies in [low, high]."""
    table = bytes(1 if low <= v <= high else 0 for v in range(256))
    return int.from_bytes(data[offset::3].translate(table), "big")


def blue_count(data):
    """Pixels of the panel's blue (as xharness.is_blue), counted fast."""
    return (_mask(data, 0, 0, 39) & _mask(data, 1, 0, 39) & _mask(data, 2, 150, 230)).bit_count()


def yellow_count(data):
    return (_mask(data, 0, 151, 255) & _mask(data, 1, 151, 255) & _mask(data, 2, 0, 109)).bit_count()


class Shot:
    """The window's part of one shot of its output, in device pixels."""

    def __init__(self, sway, output):
        on, rect = window_rect(sway)
        if on != output or rect is None:
            raise LookupError("the window is on %s, not %s" % (on, output))
        ox, oy, scale = output_place(sway, output)
        self.scale = scale
        img = sway.shot(output)
        x0, y0 = round((rect[0] - ox) * scale), round((rect[1] - oy) * scale)
        w, h = round(rect[2] * scale), round(rect[3] * scale)
        self.img = xh.Image(w, h, img.region(x0, y0, x0 + w, y0 + h))
        s = scale
        self.date = (w - round(xh.PANEL_WIDTH * s), h - round(xh.PANEL_HEIGHT * s),
                     w, h - round(xh.TIME_HEIGHT * s))
        self.time = (self.date[0], self.date[3], w, h)
        self.top = xh.menu_height(self.img) + 2

    def box(self, rect):
        return self.img.region(*rect)

    def panel(self):
        """Why the clock panel is not where and how big it should be, or
        None."""
        for name, rect in (("date", self.date), ("time", self.time)):
            data = self.box(rect)
            n = len(data) // 3
            blue, yellow = blue_count(data), yellow_count(data)
            if n == 0 or blue < 0.4 * n:
                return "%s box: %d of %d pixels blue" % (name, blue, n)
            if yellow < 3:
                return "%s box: no yellow text" % name
        # A box drawn at the wrong scale leaves blue just beyond the
        # panel's edges, or none where it should reach.
        w, h = self.img.width, self.img.height
        left = self.img.region(self.date[0] - 6, self.date[1], self.date[0] - 2, h)
        above = self.img.region(self.date[0], self.date[1] - 6, w, self.date[1] - 2)
        if blue_count(left) or blue_count(above):
            return "blue beyond the panel's edges"
        return None

    def stage_blue(self):
        """Blue pixels on the stage, away from the panel: a clock box's copy
        left there."""
        w, h = self.img.width, self.img.height
        upper = self.img.region(0, self.top, w, self.date[1] - 8)
        lower = self.img.region(0, self.date[1] - 8, self.date[0] - 8, h)
        return blue_count(upper) + blue_count(lower)

    def robot(self):
        """(rows, share of doubled pixels) of the robot, left of the panel."""
        img, right = self.img, self.date[0]
        rows = [y for y in range(self.top, img.height, 1)
                if any(sum(img.pixel(x, y)) > 120 for x in range(0, right, 4))]
        same = pairs = 0
        for y in range(self.top, img.height, 3):
            for x in range(0, right - 1, 2):
                a, b = img.pixel(x, y), img.pixel(x + 1, y)
                if sum(a) > 120 and sum(b) > 120:
                    pairs += 1
                    same += a == b
        return (rows[-1] - rows[0] + 1 if rows else 0), (same / pairs if pairs else 0.0)


def two(rows, share):
    """A robot taller than a 1x frame and not one blown up."""
    return rows > FRAME_HEIGHT * 1.25 and share < 0.6


def watch(sway, output, seconds, what, sharp=False):
    """Shots of the window on `output` for `seconds` after SETTLE: the panel
    in place in every one, nothing of it on the stage, the time box never
    still for longer than a second and the shots' spacing; with `sharp`, the robot from the 2x
    frames."""
    start = time.monotonic()
    end = start + SETTLE + seconds
    wrong, left, changes, shots, last, robots = [], [], [], [], None, []
    while time.monotonic() < end:
        at = time.monotonic()
        try:
            shot = Shot(sway, output)
        except LookupError:
            time.sleep(0.2)
            continue
        if at - start >= SETTLE:
            why = shot.panel()
            if why:
                wrong.append("%.1fs: %s" % (at - start, why))
            blue = shot.stage_blue()
            if blue > 20:
                left.append("%.1fs: %d" % (at - start, blue))
            shots.append(at)
            picture = shot.box(shot.time)
            if last is None or picture != last:
                changes.append(at)
            last = picture
            if sharp and not any(two(*r) for r in robots):
                robots.append(shot.robot())
        time.sleep(0.4)
    check(not wrong, "%s: both clock boxes in the lower right at scale %s (%s)"
          % (what, output_place(sway, output)[2], wrong[:3]))
    check(not left, "%s: nothing of a clock box on the stage (blue pixels at %s)" % (what, left[:3]))
    gaps = [b - a for a, b in zip(changes, changes[1:])]
    longest = max(gaps + [shots[-1] - changes[-1] if changes else seconds])
    spacing = max([b - a for a, b in zip(shots, shots[1:])] + [0.0])
    check(len(changes) >= 2 and longest <= TIME_SPARE + spacing,
          "%s: the time box changes every second (%d changes in %d shots over %.0f s, "
          "longest still %.1f s, shots up to %.1f s apart)"
          % (what, len(changes), len(shots), seconds, longest, spacing))
    if sharp:
        # The robot may be walking in from the edge in one shot or another.
        check(any(two(*r) for r in robots),
              "%s: within %.0f s the robot from the 2x frames, not the 1x ones blown up "
              "(rows, share of doubled pixels: %s)" % (what, SETTLE, robots[-3:]))


def run(program, uid):
    with wlharness.SwaySession(uid, *OUTPUT, scales=SCALES) as sway:
        prog = subprocess.Popen([program], env=sway.env, preexec_fn=sway.demote,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            end = time.monotonic() + 30
            while window_rect(sway)[1] is None and time.monotonic() < end:
                time.sleep(0.1)
            check(window_rect(sway)[1] is not None, "the window appears on sway")
            watch(sway, "HEADLESS-1", 4, "started at scale 1")
            for output, what in (("HEADLESS-2", "moved to the scale-2 output"),
                                 ("HEADLESS-1", "moved back to the scale-1 output")):
                sway.msg('[title="%s"]' % xh.CAPTION, "move", "container", "to", "output", output)
                watch(sway, output, 8, what)
            sway.msg("output", "HEADLESS-1", "scale", "2")
            watch(sway, "HEADLESS-1", 12, "its output's scale changed to 2", sharp=True)
            check(prog.poll() is None, "still running")
        finally:
            prog.kill()
            said = prog.communicate()[1].decode(errors="replace")
            if failures:
                print("sway said: %s" % sway.said()[-1200:])
                print("the program said: %s" % said[-1200:])


def main():
    skipped = wlharness.run_under_sway(run, "mekkoro-sway-panel-", check)
    if skipped is not None:
        return skipped
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

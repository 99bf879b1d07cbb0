#!/usr/bin/env python3
"""The real window moved between two outputs of sway, one at scale 1 and
one at scale 2: within 3 s of each move the robot is drawn from the frames
for the output's scale, the 2x frames unscaled on the scale-2 output and
the 1x frames again back on the first. sway runs headless with pixman, as
an unprivileged user since it will not run as root; the program runs as
that user from a copy it can reach.

    scale_change_test.py --program PATH
"""

import json
import subprocess
import sys
import time

import wlharness
import xharness as xh

OUTPUT = (1280, 800)
FRAME_HEIGHT = 350   # a 1x frame, in pixels
CAPTION = xh.CAPTION
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def window_rect(sway):
    """The window's contents in pixels of sway's layout, and its output."""
    todo = [json.loads(sway.msg("-r", "-t", "get_tree") or "{}")]
    output = None
    while todo:
        node = todo.pop()
        if node.get("type") == "output":
            output = node.get("name")
        if node.get("name") == CAPTION and node.get("pid"):
            r, w = node["rect"], node["window_rect"]
            return output, (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
        todo += node.get("nodes", []) + node.get("floating_nodes", [])
    return None, None


def robot_rows(img, top, right):
    """How many rows from the first to the last with a pixel brighter than
    the black ground, below `top` and left of `right`."""
    rows = [y for y in range(top, img.height)
            if any(sum(img.pixel(x, y)) > 120 for x in range(0, right, 2))]
    return rows[-1] - rows[0] + 1 if rows else 0


def doubled(img, top, right):
    """Of the robot's pixels, the share equal to their right neighbour in
    the same pair of device columns: nearly all where a 1x picture was
    blown up to twice its pixels."""
    same = pairs = 0
    for y in range(top, img.height, 3):
        for x in range(0, right - 1, 2):
            a, b = img.pixel(x, y), img.pixel(x + 1, y)
            if sum(a) > 120 and sum(b) > 120:
                pairs += 1
                same += a == b
    return same / pairs if pairs else 0.0


def look(sway, output, scale, seconds, done):
    """(rows, share) of the robot in shots of the window on `output`, taken
    for `seconds` or until `done` holds for one; the menu bar and the clock
    panel's column are left out. Right after a move the compositor shows
    the old buffers scaled until the program has drawn new ones."""
    looks = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        on, rect = window_rect(sway)
        if on == output and rect:
            img = sway.shot(output)
            origin_x = sum(OUTPUT[0] / s for s in SCALES[:int(output.split("-")[1]) - 1])
            x0, y0 = round((rect[0] - origin_x) * scale), round(rect[1] * scale)
            w, h = round(rect[2] * scale), round(rect[3] * scale)
            win = xh.Image(w, h, img.region(x0, y0, x0 + w, y0 + h))
            top = xh.menu_height(win) + 2
            right = win.width - round(xh.PANEL_WIDTH * scale)
            looks.append((robot_rows(win, top, right), doubled(win, top, right)))
            if done(*looks[-1]):
                break
        time.sleep(0.2)
    return looks


SCALES = (1, 2)


def run(program, uid):
    with wlharness.SwaySession(uid, *OUTPUT, scales=SCALES) as sway:
        prog = subprocess.Popen([program], env=sway.env, preexec_fn=sway.demote,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            end = time.monotonic() + 30
            while window_rect(sway)[1] is None and time.monotonic() < end:
                time.sleep(0.1)
            check(window_rect(sway)[1] is not None, "the window appears on sway")
            time.sleep(1)
            one = lambda rows, share: 0 < rows <= FRAME_HEIGHT * 1.25
            two = lambda rows, share: rows > FRAME_HEIGHT * 1.25 and share < 0.6
            looks = look(sway, "HEADLESS-1", 1, 3.0, one)
            check(any(one(*l) for l in looks),
                  "at scale 1: the robot no taller than a 1x frame (%s)" % looks[-3:])
            for output, scale, holds, what in (
                    ("HEADLESS-2", 2, two, "the robot taller than a 1x frame and not one "
                                           "blown up (rows, share of doubled pixels)"),
                    ("HEADLESS-1", 1, one, "the robot no taller than a 1x frame")):
                sway.msg('[title="%s"]' % CAPTION, "move", "container", "to", "output", output)
                looks = look(sway, output, scale, 3.0, holds)
                check(bool(looks) and holds(*looks[-1]),
                      "moved to %s at scale %d: within 3 s %s (last: %s)"
                      % (output, scale, what, looks[-3:]))
            check(prog.poll() is None, "still running")
        finally:
            prog.kill()
            said = prog.communicate()[1].decode(errors="replace")
            if failures:
                print("sway said: %s" % sway.said()[-1200:])
                print("the program said: %s" % said[-1200:])


def main():
    skipped = wlharness.run_under_sway(run, "mekkoro-sway-scale-", check)
    if skipped is not None:
        return skipped
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

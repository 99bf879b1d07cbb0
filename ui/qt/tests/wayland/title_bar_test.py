#!/usr/bin/env python3
"""The window's own frame on a Wayland compositor that draws none: weston,
showing its output in a window on Xvfb, so that the pointer and keys that
XTest sends reach the program as real Wayland input (the compositor moves
and resizes a window only on a press it has itself delivered). What weston
shows is read back from Xvfb's screen: caption and icon drawn, a drag on
the caption bar moves the window, a double-click and the maximise button
maximise and restore, the window menu from the icon, a resize from the
corner, the close button ends the program with status 0, and the minimise
button takes the window off the screen, leaving nothing of it behind, at
weston's scale 1 and 2.

    title_bar_test.py --probe PATH
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

import wlharness
import xharness
from probe_client import SKIP, Probe, check, failures, run_failed, summary

SCREEN = (1024, 768)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    return xharness.Image(width, height, data[at + 1:at + 1 + 3 * width * height])


class Window:
    """The probe's window on weston's screen, found by its own picture."""

    def __init__(self, probe, x, tmp, scale=1):
        self.probe, self.x, self.tmp = probe, x, tmp
        self.scale = scale  # weston's output, in X pixels per pixel of its
        self.parts = {}
        self.menu_open = False

    def frame(self):
        text = self.probe.command("frame", "frame")
        self.parts = {}
        for field in text.split()[1:]:
            name, value = field.split("=", 1)
            if name == "menu":
                self.menu_open = value == "1"
            elif name != "none":
                x, y, w, h, label = value.split(",", 4)
                self.parts[name] = (int(x), int(y), int(w), int(h), label)
        return text != "frame none"

    def pointer_away(self):
        # weston draws its pointer into the picture: into the corner of its
        # output, where it stays once the pointer has left weston's window.
        # That window follows the pointer only from an entry on, which the
        # next move back into it makes.
        w, h = SCREEN[0] * self.scale, SCREEN[1] * self.scale
        self.x.x("xdotool", "mousemove", str(w - 3), str(h - 3))
        time.sleep(0.05)
        self.x.x("xdotool", "mousemove", str(w + 30), str(h + 30))

    def pictures(self):
        """The window's own picture and the screen, taken together."""
        path = os.path.join(self.tmp, "grab.ppm")
        self.probe.command("grab " + path, "grabbed")
        return read_ppm(path), xharness.screenshot(self.x)

    def locate(self, patience=5.0):
        """The screen position of the window's top-left corner, or None:
        where a row of the caption bar through the icon, as the window
        draws it, stands on the screen."""
        end = time.monotonic() + patience
        while True:
            self.frame()
            self.pointer_away()
            own, screen = self.pictures()
            icon = self.parts["WindowMenuButton"]
            row = icon[1] + icon[3] // 2
            strip = own.region(0, row, min(own.width, self.parts["MinimiseButton"][0]), row + 1)
            found = find_strip(screen, strip)
            if found or time.monotonic() > end:
                self.own, self.screen = own, screen
                return (found[0], found[1] - row) if found else None
            time.sleep(0.2)

    def at(self, origin, part, dx=0, dy=0):
        x, y, w, h, _ = (v * self.scale if isinstance(v, int) else v for v in self.parts[part])
        return origin[0] + x + w // 2 + dx, origin[1] + y + h // 2 + dy

    def click(self, point, repeat=1):
        self.x.x("xdotool", "mousemove", str(point[0] - 5), str(point[1] - 5))
        self.x.x("xdotool", "mousemove", str(point[0]), str(point[1]))
        time.sleep(0.15)
        self.x.x("xdotool", "click", "--repeat", str(repeat), "--delay", "90", "1")

    def drag(self, start, by, steps=10):
        self.x.x("xdotool", "mousemove", str(start[0] - 5), str(start[1] - 5))
        self.x.x("xdotool", "mousemove", str(start[0]), str(start[1]))
        time.sleep(0.15)
        self.x.x("xdotool", "mousedown", "1")
        for _ in range(steps):
            self.x.x("xdotool", "mousemove_relative", "--",
                     str(by[0] // steps), str(by[1] // steps))
            time.sleep(0.03)
        self.x.x("xdotool", "mouseup", "1")


def find_strip(img, strip):
    if not strip:
        return None
    stride = 3 * img.width
    for y in range(img.height):
        row = img.rgb[y * stride:(y + 1) * stride]
        at = row.find(strip)
        while at >= 0:
            if at % 3 == 0:
                return at // 3, y
            at = row.find(strip, at + 1)
    return None


def size_of(r):
    return tuple(int(v) for v in r["outer"].split("x"))


def drawn(win, origin):
    """Caption bar and icon as the window draws them, on the screen."""
    own, screen = win.own, win.screen
    ix, iy, iw, ih, _ = win.parts["WindowMenuButton"]
    minimise = win.parts["MinimiseButton"]
    left, top = ix + (iw - 16) // 2, iy + (ih - 16) // 2
    bar = own.pixel(ix - 2, iy + 2)
    icon = [screen.pixel(origin[0] + left + i, origin[1] + top + j)
            for j in range(16) for i in range(16)]
    check(sum(1 for p in icon if p != bar) >= 60
          and sum(1 for p in icon if max(p) - min(p) > 60) >= 10,
          "the icon is drawn at the caption bar's left (bar %s)" % (bar,))
    text = screen.count(origin[0] + ix + iw + 2, origin[1] + iy, origin[0] + ix + iw + 90,
                        origin[1] + iy + ih, lambda r, g, b: r + g + b < 300)
    check(text >= 25, "the caption is drawn beside the icon (%d dark pixels)" % text)
    same = all(own.region(0, y, minimise[0], y + 1)
               == screen.region(origin[0], origin[1] + y, origin[0] + minimise[0],
                                origin[1] + y + 1)
               for y in range(0, iy + ih))
    check(same, "the compositor shows the caption bar just as the window draws it")


def title_bar(probe, x, tmp):
    probe.expect("ready")
    win = Window(probe, x, tmp)
    if not win.frame():
        check(False, "the window draws its own frame where weston draws none")
        return
    names = {name: part[4] for name, part in win.parts.items()}
    check(names == {"WindowMenuButton": "ウィンドウメニュー", "MinimiseButton": "最小化",
                    "MaximiseButton": "最大化", "CloseButton": "閉じる"},
          "the frame's buttons and their names (%s)" % names)
    start = probe.until(lambda r: r["client"] == "372x473")
    origin = win.locate()
    check(origin is not None, "the window is found on weston's screen by its caption bar")
    if origin is None:
        return
    drawn(win, origin)
    minimise_x = win.parts["MinimiseButton"][0]
    caption = (origin[0] + minimise_x - 40, origin[1] + win.parts["MinimiseButton"][1] + 12)

    # A drag on the lower right corner resizes; the size from then on is
    # the one a restore comes back to.
    w, h = size_of(start)
    win.drag((origin[0] + w - 2, origin[1] + h - 2), (40, 30), steps=5)
    r = probe.until(lambda r: size_of(r) == (w + 40, h + 30))
    check(size_of(r) == (w + 40, h + 30) and r["client"] == "412x503",
          "a drag on the lower right corner by 40, 30 resizes %dx%d to %s (client %s)"
          % (w, h, r["outer"], r["client"]))
    start = r

    # A drag on the caption bar.
    win.drag(caption, (90, 70))
    time.sleep(0.5)
    moved = win.locate()
    check(moved == (origin[0] + 90, origin[1] + 70),
          "a drag on the caption bar by 90, 70 moves the window from %s to %s"
          % (origin, moved))
    origin = moved or origin
    r = probe.report()
    check(r["outer"] == start["outer"] and r["maximized"] == "0",
          "the move leaves size and state (%s, maximised %s)" % (r["outer"], r["maximized"]))

    # Double-click on the caption bar, there and back.
    win.click((origin[0] + minimise_x - 40, origin[1] + 15), repeat=2)
    r = probe.until(lambda r: r["maximized"] == "1")
    check(r["maximized"] == "1" and size_of(r)[0] == SCREEN[0],
          "a double-click on the caption bar maximises (outer %s)" % r["outer"])
    top = win.locate()
    if top is not None:
        win.click((top[0] + minimise_x - 40, top[1] + win.parts["MinimiseButton"][1] + 12),
                  repeat=2)
    r = probe.until(lambda r: r["maximized"] == "0" and r["outer"] == start["outer"])
    check(r["maximized"] == "0" and r["outer"] == start["outer"],
          "a second double-click restores the size it had (%s)" % r["outer"])

    # The maximise button, which then restores.
    origin = win.locate() or origin
    win.click(win.at(origin, "MaximiseButton"))
    r = probe.until(lambda r: r["maximized"] == "1")
    win.frame()
    check(r["maximized"] == "1" and win.parts["MaximiseButton"][4] == "元に戻す",
          "the maximise button maximises and becomes the restore button (%s, %s)"
          % (r["maximized"], win.parts["MaximiseButton"][4]))
    top = win.locate()
    if top is not None:
        win.click(win.at(top, "MaximiseButton"))
    r = probe.until(lambda r: r["maximized"] == "0" and r["outer"] == start["outer"])
    win.frame()
    check(r["maximized"] == "0" and r["outer"] == start["outer"]
          and win.parts["MaximiseButton"][4] == "最大化",
          "the restore button restores (%s, %s)" % (r["outer"], win.parts["MaximiseButton"][4]))

    # The window menu from the icon, by its access keys.
    origin = win.locate() or origin
    for key, state, what in (("x", "1", "最大化(&X) maximises"),
                             ("r", "0", "元のサイズに戻す(&R) restores")):
        place = win.locate() or origin
        win.click(win.at(place, "WindowMenuButton"))
        end = time.monotonic() + 5
        while not win.menu_open and time.monotonic() < end:
            time.sleep(0.1)
            win.frame()
        opened = win.menu_open
        x.x("xdotool", "key", key)
        r = probe.until(lambda r: r["maximized"] == state)
        check(opened and r["maximized"] == state,
              "the icon opens the window menu (%s), whose %s" % (opened, what))

    # The close button.
    origin = win.locate() or origin
    win.click(win.at(origin, "CloseButton"))
    try:
        code = probe.proc.wait(timeout=10)
    except Exception:
        code = None
    check(code == 0, "the close button ends the program with status 0 (got %s)" % code)


def minimise(probe, x, tmp, scale=1):
    probe.expect("ready")
    win = Window(probe, x, tmp, scale)
    origin = win.locate() if win.frame() else None
    if origin is None:
        check(False, "the window is found on weston's screen by its caption bar")
        return
    # The clock panel's blue is nowhere on weston's desktop but in the
    # window: what of it stays shows what the window left behind.
    win.pointer_away()
    before = win.screen.count(0, 0, win.screen.width, win.screen.height, xharness.is_blue)
    win.click(win.at(origin, "MinimiseButton"))
    time.sleep(1)
    gone = win.locate(patience=0)
    check(gone is None and probe.alive(),
          "the minimise button takes the window off the screen (still at %s)" % (gone,))
    win.pointer_away()
    time.sleep(0.5)
    screen = xharness.screenshot(x)
    after = screen.count(0, 0, screen.width, screen.height, xharness.is_blue)
    robot = screen.count(origin[0], origin[1], origin[0] + 300 * scale, origin[1] + 400 * scale,
                         lambda r, g, b: r > 200 and g > 200 and b > 200)
    check(before > 1000 and after < 20 and robot < 20,
          "at scale %d a minimised window leaves nothing behind: blue pixels %d before, %d "
          "after; white pixels where the robot was %d" % (scale, before, after, robot))
    code = probe.quit(timeout=10)
    check(code == 0, "a minimised window closes with status 0 (got %s)" % code)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    missing = [tool for tool in ("weston", "Xvfb", "xdotool", "xwd") if not shutil.which(tool)]
    if missing:
        print("skip  %s not installed" % ", ".join(missing))
        return SKIP
    try:
        for scale, runs in ((1, (title_bar, minimise)), (2, (minimise,))):
            # Room beside weston's window for the pointer to leave it.
            size = "%dx%dx24" % (SCREEN[0] * scale + 64, SCREEN[1] * scale + 64)
            with xharness.XSession(wm=False, screen=size) as x, \
                    tempfile.TemporaryDirectory(prefix="mekkoro-tb-") as tmp:
                for run in runs:
                    with wlharness.WestonSession(SCREEN[0], SCREEN[1], on_x=x.display,
                                                 scale=scale) as weston:
                        probe = Probe(args.probe, weston.env)
                        try:
                            if scale == 1:
                                run(probe, x, tmp)
                            else:
                                run(probe, x, tmp, scale)
                        finally:
                            probe.stop()
                        if failures:
                            print("weston said: %s" % weston.said()[-1200:])
                            print("probe said: %s" % probe.stderr()[-1200:])
    except Exception as error:
        run_failed(error)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs a test program against a Wayland compositor of its own: weston's
headless back end drawing with pixman, screenshots allowed to any client,
named to the program in MEKKORO_TEST_WAYLAND_DISPLAY; stopped by its
process id afterwards.

  on_wayland.py [--scale N] [--qt-paints] [--composes] -- PROGRAM ARGS...

--scale gives weston's output that scale; --qt-paints has the program
leave the stage to Qt's painting (MEKKORO_QT_PAINTS_STAGE); --composes
has the stage compose the sprite box wherever the compositor's viewports
would cut the frames (MEKKORO_STAGE_COMPOSES)."""

import argparse
import shutil
import subprocess
import sys

import wlharness


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--qt-paints", action="store_true")
    parser.add_argument("--composes", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    for tool in ("weston", "weston-screenshooter"):
        if not shutil.which(tool):
            print("skip  %s is not installed" % tool)
            return 77
    with wlharness.WestonSession(width=1024 * args.scale, height=768 * args.scale,
                                 pictures=True, scale=args.scale) as weston:
        env = dict(weston.env, MEKKORO_TEST_WAYLAND_DISPLAY=wlharness.SOCKET)
        env.pop("MEKKORO_QT_PAINTS_STAGE", None)
        env.pop("MEKKORO_STAGE_COMPOSES", None)
        # Keys the tests send straight to a widget, with no keyboard focus
        # from the compositor, crash Qt's Wayland text input (Qt 6.4); the
        # plain input context types them as a keyboard would.
        env["QT_IM_MODULE"] = "none"
        if args.qt_paints:
            env["MEKKORO_QT_PAINTS_STAGE"] = "1"
        if args.composes:
            env["MEKKORO_STAGE_COMPOSES"] = "1"
        # The Wayland client library and the graphics plugins Qt loads for
        # it keep memory for the life of the process; the offscreen runs of
        # the same tests check the program's own for leaks.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        code = subprocess.run(command, env=env).returncode
        if code != 0:
            print("weston said: %s" % weston.said()[-1500:])
        return code


if __name__ == "__main__":
    sys.exit(main())

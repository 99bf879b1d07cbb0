#!/usr/bin/env python3
"""Runs a test program against an X server of its own: Xvfb (and openbox
with --wm) on a free display, named to the program in
MEKKORO_TEST_X_DISPLAY; both are stopped by their process ids afterwards.

  on_x.py [--screen 1280x1024x24] [--wm] [--scale F] -- PROGRAM ARGS...

--scale runs the program with Qt's scale factor F (the harness keeps the
developer's own out of every test)."""

import argparse
import subprocess
import sys

import xharness


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--screen", default="1280x1024x24")
    parser.add_argument("--wm", action="store_true")
    parser.add_argument("--scale")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    with xharness.XSession(wm=args.wm, screen=args.screen) as session:
        env = dict(session.env, MEKKORO_TEST_X_DISPLAY=session.display)
        if args.scale:
            env["QT_SCALE_FACTOR"] = args.scale
        return subprocess.run(command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())

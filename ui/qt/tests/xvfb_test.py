#!/usr/bin/env python3
"""The real window under Xvfb with openbox: outer sizes of the size levels,
maximising, Alt+letter from the keyboard, a screenshot, and the shipped
program's start and close. Starts its own X server and window manager and
stops both by their process ids, whatever happens."""

import argparse
import os
import re
import signal
import subprocess
import sys
import time

import xharness
from probe_client import Probe

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def x(env, *args):
    return subprocess.run(list(args), env=env, capture_output=True, text=True, timeout=20).stdout


def frame_extents(env, wid):
    out = x(env, "xprop", "-id", wid, "_NET_FRAME_EXTENTS")
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else None


def outer_size(env, wid):
    """The window's outer size as the X server and the window manager see
    it: the client window plus the frame extents openbox announces."""
    info = x(env, "xwininfo", "-id", wid)
    width = int(re.search(r"Width: (\d+)", info).group(1))
    height = int(re.search(r"Height: (\d+)", info).group(1))
    left, right, top, bottom = frame_extents(env, wid)
    return width + left + right, height + top + bottom


def wait_for(predicate, timeout=5.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


def stop(proc):
    if proc is not None and proc.poll() is None:
        proc.send_signal(signal.SIGKILL)
        proc.wait()


def key(env, wid, keys):
    x(env, "xdotool", "windowactivate", "--sync", wid)
    x(env, "xdotool", "key", "--clearmodifiers", keys)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR")}
    xvfb = openbox = probe = program = None
    try:
        xvfb, display = xharness.start_xvfb()
        env["DISPLAY"] = display
        openbox = xharness.start_openbox(env)

        probe = Probe(args.probe, env)
        probe.expect("ready", 10)
        wid = wait_for(lambda: x(env, "xdotool", "search", "--pid", str(probe.proc.pid),
                                 "--name", "メッコロ").split())
        check(bool(wid), "the window is on the display, captioned メッコロ")
        wid = xharness.top_level(lambda *a: x(env, *a), wid)
        wait_for(lambda: frame_extents(env, wid))
        check(frame_extents(env, wid) is not None, "openbox frames the window")
        r = probe.report()
        check(r["client"] == "372x473", "client area 372 x 473 at start (got %s)" % r["client"])
        outside = "%dx%d" % outer_size(env, wid)
        check(r["outer"] == outside, "the window's outer size %s is the one on screen %s"
              % (r["outer"], outside))
        check(r["smaller"] == "0" and r["bigger"] == "1", "Smaller greyed, Bigger enabled")
        check(r["areaheight"] == outside.split("x")[1],
              "start-up read the outer height %s that the window has on screen (got %s)"
              % (outside.split("x")[1], r["areaheight"]))

        probe.send("hold")
        probe.expect("held")
        key(env, wid, "alt+j")
        r = wait_for(lambda: (lambda rep: rep if rep["jump"] == "1" else None)(probe.report()))
        check(r is not None and r["jump"] == "1", "Alt+J from the keyboard orders a jump")
        probe.send("tick 1")
        probe.expect("ticked")
        r = probe.report()
        check(r["mode"] == "5" and r["jump"] == "0", "the next tick crouches for the jump (mode %s)"
              % r["mode"])
        probe.send("tick 30")
        probe.expect("ticked")

        def settled(expected):
            def probe_it():
                rep = probe.report()
                return rep if rep["outer"] == expected and "%dx%d" % outer_size(env, wid) == expected else None
            return wait_for(probe_it, 5) or probe.report()

        key(env, wid, "alt+m")
        r = settled("704x586")
        check(r["outer"] == "704x586" and "%dx%d" % outer_size(env, wid) == "704x586",
              "level 1 is 704 x 586 outside (got %s, on screen %s)" % (r["outer"], "%dx%d" % outer_size(env, wid)))
        check(r["level"] == "1" and r["smaller"] == "1" and r["bigger"] == "1", "level 1, both enabled")

        key(env, wid, "alt+m")
        r = wait_for(lambda: (lambda rep: rep if rep["maximized"] == "1" else None)(probe.report()))
        r = r or probe.report()
        check(r["maximized"] == "1" and r["level"] == "2" and r["bigger"] == "0",
              "level 2 maximises and greys Bigger")
        time.sleep(0.3)
        key(env, wid, "alt+m")
        check(probe.report()["level"] == "2", "a greyed Bigger cannot be chosen by Alt+M")

        key(env, wid, "alt+n")
        r = settled("704x586")
        check(r["maximized"] == "0" and r["outer"] == "704x586",
              "Smaller from level 2 restores 704 x 586 (got %s)" % r["outer"])
        key(env, wid, "alt+n")
        r = settled("391x520")
        check(r["outer"] == "391x520" and "%dx%d" % outer_size(env, wid) == "391x520",
              "level 0 is 391 x 520 outside (got %s, on screen %s)" % (r["outer"], "%dx%d" % outer_size(env, wid)))
        check(r["smaller"] == "0", "level 0 greys Smaller")

        # A cannon shot for the picture: tick until the beam is out.
        key(env, wid, "alt+k")
        for _ in range(40):
            probe.send("tick 1")
            probe.expect("ticked")
            r = probe.report()
            if r["mode"] == "2" and r["phase"] in ("3", "4"):
                break
        check(r["mode"] == "2", "Alt+K fires the cannon")
        time.sleep(0.3)
        shot = os.path.join(args.out, "xvfb-screenshot.png")
        subprocess.run(["import", "-window", "root", shot], env=env, timeout=20)
        check(os.path.exists(shot), "screenshot written to " + shot)

        code = probe.quit(timeout=5)
        check(code == 0, "closing ends the probe at once with status 0 (got %s)" % code)

        # The shipped program: opens its window and ends on Alt+F4.
        program = subprocess.Popen([args.program], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        wid2 = wait_for(lambda: x(env, "xdotool", "search", "--pid", str(program.pid),
                                  "--name", "メッコロ").split(), 10)
        check(bool(wid2), "mekkoro opens its window")
        if wid2:
            wid2 = xharness.top_level(lambda *a: x(env, *a), wid2)
            wait_for(lambda: frame_extents(env, wid2))
            time.sleep(0.3)
            key(env, wid2, "alt+F4")
        try:
            out, err = program.communicate(timeout=5)
            check(program.returncode == 0,
                  "Alt+F4 ends mekkoro with status 0 (got %s, %r)" % (program.returncode, err[-300:]))
            check(out == "" and err == "", "mekkoro prints nothing in normal use (%r %r)" % (out, err))
        except subprocess.TimeoutExpired:
            check(False, "Alt+F4 ends mekkoro")

        bare = {k: v for k, v in env.items() if k != "DISPLAY"}
        run = subprocess.run([args.program], env=bare, capture_output=True, text=True, timeout=10)
        check(run.returncode != 0 and run.stderr.count("\n") == 1
              and run.stderr.startswith("mekkoro: no display found"),
              "without a display mekkoro says so in one line and fails (%r)" % run.stderr)
    except Exception as error:  # the report must still come out
        check(False, "the run went through (%s)" % error)
    finally:
        for proc in (program, probe.proc if probe else None, openbox, xvfb):
            stop(proc)

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

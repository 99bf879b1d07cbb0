#!/usr/bin/env python3
"""What the Qt program costs in each kind of desktop session, and what it
makes the display server do: CPU share of one core and resident memory of
the program, and the server's CPU share, while the robot animates.

  X11       Xvfb with openbox
  Wayland   weston's headless back end (Qt draws the window's frame)

Usage: PYTHONPATH=test_support bench/qt/session_cost.py --program build/ui/qt/mekkoro
       [--seconds 30] [--runs 3]
Needs Xvfb, openbox, weston; Python's standard library only."""

import argparse
import os
import statistics
import subprocess
import sys
import time

import wlharness
import xharness

HZ = os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def one_run(program, env, server_pid, seconds):
    prog = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)   # start-up is not what this measures
        if prog.poll() is not None:
            raise RuntimeError("the program ended with status %s" % prog.returncode)
        p0, s0, t0 = xharness.cpu_ticks(prog.pid), xharness.cpu_ticks(server_pid), time.monotonic()
        time.sleep(seconds)
        p1, s1, t1 = xharness.cpu_ticks(prog.pid), xharness.cpu_ticks(server_pid), time.monotonic()
        return (100.0 * (p1 - p0) / HZ / (t1 - t0), rss_mb(prog.pid),
                100.0 * (s1 - s0) / HZ / (t1 - t0))
    finally:
        prog.terminate()
        try:
            prog.wait(10)
        except subprocess.TimeoutExpired:
            prog.kill()
            prog.wait()


def report(name, runs):
    cpu = statistics.median(r[0] for r in runs)
    rss = statistics.median(r[1] for r in runs)
    server = statistics.median(r[2] for r in runs)
    print("%-8s program %.2f %% of a core, %.1f MB resident; display server %.2f %% of a core"
          " (median of %d runs)" % (name, cpu, rss, server, len(runs)), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    with xharness.XSession() as s:
        report("X11", [one_run(program, s.env, s.xvfb.pid, args.seconds)
                       for _ in range(args.runs)])
    with wlharness.WestonSession() as w:
        report("Wayland", [one_run(program, w.env, w.proc.pid, args.seconds)
                           for _ in range(args.runs)])
    return 0


if __name__ == "__main__":
    sys.exit(main())

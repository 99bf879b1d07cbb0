#!/usr/bin/env python3
"""Measures the Qt program while it animates and prints the figures.

  instructions per Timer1 tick, whole process (callgrind, offscreen platform,
      the difference of two run lengths divided by the difference of their
      tick counts, both read from callgrind's call counts)
  CPU share of one core and resident memory under Xvfb with openbox
  time from exec to the first paint of the window and to the first frame

Usage: bench/qt/measure.py [--build build-qt] [--seconds 60] [--short 4 --long 12]
Needs valgrind, Xvfb, openbox; Python's standard library only."""

import argparse
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import xharness

GOALS = {"instructions": 40000, "cpu": 0.3, "rss": 40.0, "first_frame": 100.0}


def callgrind_run(program, seconds, workdir):
    out = os.path.join(workdir, "callgrind.%d.out" % seconds)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    # SIGTERM makes the program close its window the ordinary way.
    subprocess.run(["timeout", "-s", "TERM", str(seconds), "valgrind", "--tool=callgrind",
                    "--callgrind-out-file=" + out, program],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    total = None
    ticks = 0
    names = {}
    current = None
    with open(out, errors="replace") as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
            elif line.startswith("cfn="):
                m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line.strip())
                if m:
                    if m.group(2):
                        names[m.group(1)] = m.group(2)
                    current = names.get(m.group(1), "")
                else:
                    current = line[4:].strip()
            elif line.startswith("fn="):
                m = re.match(r"fn=\((\d+)\)(?: (.*))?", line.strip())
                if m and m.group(2):
                    names[m.group(1)] = m.group(2)
                current = None
            elif line.startswith("calls=") and current and "Form1::Timer1Tick" in current:
                ticks += int(line.split("=")[1].split()[0])
    return total, ticks


def start_x():
    xvfb, display = xharness.start_xvfb()
    env = {k: v for k, v in os.environ.items()
           if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR")}
    env["DISPLAY"] = display
    openbox = xharness.start_openbox(env)
    return xvfb, openbox, env


def stop(*procs):
    for proc in procs:
        if proc is not None and proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
            proc.wait()


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def rss_mb(pid, key="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def cpu_and_memory(program, seconds, env):
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)  # start-up is measured elsewhere
        hz = os.sysconf("SC_CLK_TCK")
        t0, c0 = time.monotonic(), cpu_ticks(proc.pid)
        time.sleep(seconds)
        t1, c1 = time.monotonic(), cpu_ticks(proc.pid)
        share = 100.0 * (c1 - c0) / hz / (t1 - t0)
        return share, rss_mb(proc.pid), rss_mb(proc.pid, "VmHWM")
    finally:
        stop(proc)


def first_frame(probe, env, runs):
    paints, frames = [], []
    for _ in range(runs):
        started = time.monotonic_ns()
        proc = subprocess.Popen([probe, "--timing"], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        seen = {}
        try:
            end = time.monotonic() + 10
            while ("frame" not in seen) and time.monotonic() < end:
                ready, _, _ = select.select([proc.stdout], [], [], 1)
                if ready:
                    parts = proc.stdout.readline().split()
                    if len(parts) == 2 and parts[0] in ("paint", "frame", "start"):
                        seen[parts[0]] = int(parts[1])
        finally:
            stop(proc)
        if "paint" in seen:
            paints.append((seen["paint"] - started) / 1e6)
        if "frame" in seen:
            frames.append((seen["frame"] - started) / 1e6)
    return paints, frames


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-qt")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--short", type=int, default=4)
    parser.add_argument("--long", type=int, default=12)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    program = os.path.join(args.build, "ui/qt/mekkoro")
    probe = os.path.join(args.build, "ui/qt/tests/mekkoro-probe")
    for path in (program, probe):
        if not os.access(path, os.X_OK):
            sys.exit("measure: %s not built (cmake --build %s)" % (path, args.build))

    with tempfile.TemporaryDirectory() as work:
        short = callgrind_run(program, args.short, work)
        long_ = callgrind_run(program, args.long, work)
    if None in (short[0], long_[0]) or long_[1] <= short[1]:
        print("instructions per tick: could not measure (%s, %s)" % (short, long_))
    else:
        per_tick = (long_[0] - short[0]) / (long_[1] - short[1])
        print("instructions per tick: %.0f  (goal <= %d; %d-s run %d ticks %d Ir, %d-s run %d ticks %d Ir)"
              % (per_tick, GOALS["instructions"], args.short, short[1], short[0], args.long,
                 long_[1], long_[0]))

    xvfb = openbox = None
    try:
        xvfb, openbox, env = start_x()
        paints, frames = first_frame(probe, env, args.runs)
        if paints:
            print("exec to first paint of the window: median %.1f ms, min %.1f, max %.1f (%d runs)"
                  % (statistics.median(paints), min(paints), max(paints), len(paints)))
        if frames:
            print("exec to first frame in the sprite box: median %.1f ms, min %.1f, max %.1f "
                  "(goal <= %.0f ms; the first Timer1 tick comes 60 ms after start-up)"
                  % (statistics.median(frames), min(frames), max(frames), GOALS["first_frame"]))
        share, rss, hwm = cpu_and_memory(program, args.seconds, env)
        print("CPU while animating: %.2f %% of one core over %d s (goal <= %.1f %%)"
              % (share, args.seconds, GOALS["cpu"]))
        print("resident memory: %.1f MB, peak %.1f MB (goal <= %.0f MB)"
              % (rss, hwm, GOALS["rss"]))
    finally:
        stop(openbox, xvfb)


if __name__ == "__main__":
    main()

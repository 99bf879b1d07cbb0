#!/usr/bin/env python3
"""The real window on Wayland: weston's headless back end in a runtime folder
of its own, QT_QPA_PLATFORM=wayland. Every size step from every level,
from the maximised level and after a maximise by the user; no protocol
error; status 0 on close; the window's own frame where weston leaves it to
the window, and no EGL driver for it; one line when weston dies under the program;
a stall of weston (SIGSTOP) survived, the program silent; the stage's
memory refused, as where it cannot be had, without a crash or a second line;
a QT_SCALE_FACTOR at which a frame cannot fit on weston's output left out, as on X.

    wayland_test.py --probe PATH --program PATH
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

import wlharness
from probe_client import SKIP, Probe, check, failures, run_failed, summary

LEVEL0 = "391x520"
LEVEL1 = "704x586"


def ended(prog, seconds):
    """What `prog` printed (out, err) once it has ended, killed after
    `seconds` if it has not."""
    try:
        return prog.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        prog.kill()
        return prog.communicate()


def at_size(size):
    return lambda r: r["maximized"] == "0" and r["outer"] == size


def maximised(r):
    return r["maximized"] == "1"


# (step name, probe command, what must then hold, level, Smaller, Bigger)
STEPS = [
    ("0 -> 1", "click mnu_Bigger", at_size(LEVEL1), "1", "1", "1"),
    ("1 -> 2", "click mnu_Bigger", maximised, "2", "1", "0"),
    ("2 -> 1", "click mnu_Smaller", at_size(LEVEL1), "1", "1", "1"),
    ("1 -> 0", "click mnu_Smaller", at_size(LEVEL0), "0", "0", "1"),
    ("greyed Smaller at 0", "click mnu_Smaller", at_size(LEVEL0), "0", "0", "1"),
    ("0 -> 1 again", "click mnu_Bigger", at_size(LEVEL1), "1", "1", "1"),
    ("1 -> 0 again", "click mnu_Smaller", at_size(LEVEL0), "0", "0", "1"),
    ("user maximises at 0", "usermax", maximised, "0", "0", "1"),
    ("0 (maximised by the user) -> 1", "click mnu_Bigger", at_size(LEVEL1), "1", "1", "1"),
    ("user maximises at 1", "usermax", maximised, "1", "1", "1"),
    ("1 (maximised by the user) -> 0", "click mnu_Smaller", at_size(LEVEL0), "0", "0", "1"),
    ("0 -> 1 -> 2", "click mnu_Bigger\nclick mnu_Bigger", maximised, "2", "1", "0"),
    ("greyed Bigger at 2", "click mnu_Bigger", maximised, "2", "1", "0"),
    ("user restores at 2", "userrestore", lambda r: r["maximized"] == "0", "2", "1", "0"),
    ("2 (restored by the user) -> 1", "click mnu_Smaller", at_size(LEVEL1), "1", "1", "1"),
    ("1 -> 2 -> 1 at once", "click mnu_Bigger\nclick mnu_Smaller", at_size(LEVEL1), "1", "1", "1"),
    ("1 -> 2 -> 1 -> 0 at once", "click mnu_Bigger\nclick mnu_Smaller\nclick mnu_Smaller",
     at_size(LEVEL0), "0", "0", "1"),
]


def size_steps(probe, weston):
    probe.expect("ready")
    r = probe.until(lambda r: r["client"] == "372x473")
    check(r["client"] == "372x473", "client area 372 x 473 at start (got %s)" % r["client"])
    # weston leaves the frame to the window: its own, around the client
    # area and the menu bar.
    r = probe.until(lambda r: int(r["outer"].split("x")[0]) > 372)
    check(int(r["outer"].split("x")[0]) > 372 and int(r["outer"].split("x")[1]) > 473 + 20,
          "the window draws its frame with its caption bar (outer %s)" % r["outer"])
    frame = probe.command("frame", "frame")
    check(frame != "frame none", "the frame is the window's own (%s)" % frame)
    for name, command, holds, level, smaller, bigger in STEPS:
        for line in command.split("\n"):
            probe.command(line, "clicked" if line.startswith("click") else "done")
        r = probe.until(holds)
        # Stays so: a late configure of the compositor does not undo it.
        time.sleep(0.3)
        r = probe.report() if probe.alive() else r
        check(holds(r) and (r["level"], r["smaller"], r["bigger"]) == (level, smaller, bigger),
              "%s: outer %s maximised %s, level %s, Smaller %s, Bigger %s"
              % (name, r["outer"], r["maximized"], r["level"], r["smaller"], r["bigger"]))
        if not probe.alive() or not weston.alive():
            check(False, "%s: the probe (%s) and weston (%s) still run"
                  % (name, probe.proc.returncode, weston.proc.returncode))
            return
    code = probe.quit(timeout=10)
    check(code == 0, "closing ends the probe with status 0 (got %s)" % code)
    said = probe.stderr()
    check("error" not in said.lower(), "no protocol error (%r)" % said[-400:])


def program_run(program, weston):
    """The shipped program: runs, prints nothing, ends with status 0 on close."""
    prog = subprocess.Popen([program], env=weston.env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    time.sleep(3)
    check(prog.poll() is None, "mekkoro runs on Wayland (status %s)" % prog.returncode)
    if prog.poll() is None:
        with open("/proc/%d/status" % prog.pid) as f:
            rss = [l.split()[1] for l in f if l.startswith("VmRSS")]
        print("note  resident %s kB after 3 s" % (rss[0] if rss else "?"))
        # Qt itself links the EGL dispatcher; a driver behind it (Mesa,
        # and with its software renderer LLVM) comes only with Qt's frame.
        with open("/proc/%d/maps" % prog.pid) as f:
            drivers = sorted({l.split()[-1] for l in f
                              if any(k in l for k in ("libEGL_", "libLLVM", "libgallium",
                                                      "_dri.so", "libglapi"))})
        check(not drivers, "no EGL driver is loaded (%s)" % ", ".join(drivers))
    prog.terminate()   # a logout's SIGTERM closes the window the ordinary way
    out, err = ended(prog, 10)
    check(prog.returncode == 0, "mekkoro ends with status 0 on close (got %s)" % prog.returncode)
    check(out == "" and err == "", "mekkoro prints nothing (%r %r)" % (out[-200:], err[-300:]))


def thread_names(pid):
    names = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                names.append(f.read().strip())
    except OSError:
        pass
    return names


def compositor_dies(program):
    """weston ends under the running program: one line saying the display
    connection was lost, status 1."""
    with wlharness.WestonSession() as weston:
        prog = subprocess.Popen([program], env=weston.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        # The compositor must go while the window is up, not while Qt is
        # still connecting, which takes longer on a loaded machine or under
        # the sanitizers: Qt's Wayland event threads exist once it is
        # connected.
        end = time.monotonic() + 30
        while time.monotonic() < end and prog.poll() is None \
                and "WaylandEventThr" not in thread_names(prog.pid):
            time.sleep(0.1)
        time.sleep(1.5)
        weston.close()
        out, err = ended(prog, 15)
        lines = [l for l in err.splitlines() if l.strip()]
        check(prog.returncode == 1, "with weston gone: status 1 (got %s)" % prog.returncode)
        check(len(lines) == 1 and lines[0].startswith("mekkoro: ")
              and "connection to the display" in lines[0],
              "with weston gone: one line saying the display connection was lost (%r)" % err[-300:])


def wait_connected(prog):
    # Qt's Wayland event threads exist once it is connected.
    end = time.monotonic() + 30
    while time.monotonic() < end and prog.poll() is None \
            and "WaylandEventThr" not in thread_names(prog.pid):
        time.sleep(0.1)


def compositor_stalls(program):
    """weston stops reading for longer than libwayland's buffer lasts (as a
    busy or debugged compositor can): the program lives on, silent, and
    ends with status 0 on close once weston reads again."""
    with wlharness.WestonSession() as weston:
        prog = subprocess.Popen([program], env=weston.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        wait_connected(prog)
        time.sleep(1.5)
        os.kill(weston.proc.pid, signal.SIGSTOP)
        try:
            time.sleep(15)
        finally:
            os.kill(weston.proc.pid, signal.SIGCONT)
        time.sleep(3)
        check(prog.poll() is None, "through 15 s of weston stopped: still running (status %s)"
              % prog.returncode)
        prog.terminate()
        out, err = ended(prog, 10)
        check(prog.returncode == 0 and out == "" and err == "",
              "after the stall: status 0 on close, nothing printed (%s, %r)"
              % (prog.returncode, err[-300:]))


# Set-ups under which the stage's shared memory cannot be had as asked:
# (what, command before the program, environment). Each must leave the
# program running silently (Qt painting the stage) or ending with one line
# and status 1.
HOSTILE = [
    ("a scale factor whose pools overflow the protocol's 32-bit sizes",
     [], {"QT_SCALE_FACTOR": "32"}),
    ("a file size limit below the stage's memory", ["prlimit", "--fsize=1000000"], {}),
]


def hostile_setups(program):
    for what, before, env in HOSTILE:
        if before and not shutil.which(before[0]):
            print("skip  %s: %s is not installed" % (what, before[0]))
            continue
        with wlharness.WestonSession() as weston:
            prog = subprocess.Popen(before + [program], env=dict(weston.env, **env),
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            wait_connected(prog)
            time.sleep(3)
            running = prog.poll() is None
            if running:
                prog.terminate()
            out, err = ended(prog, 15)
            lines = [l for l in err.splitlines() if l.strip()]
            if running:
                check(prog.returncode == 0 and not lines,
                      "%s: runs, silent, status 0 on close (%s, %r)" % (what, prog.returncode, err[-300:]))
            else:
                check(prog.returncode == 1 and len(lines) == 1 and lines[0].startswith("mekkoro: "),
                      "%s: one line and status 1 (%s, %r)" % (what, prog.returncode, err[-300:]))


def peak_resident(prog, seconds):
    """The most memory the program held in `seconds`, in bytes, looked at
    four times a second; it stops looking past a gigabyte."""
    peak = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end and prog.poll() is None and peak < 1 << 30:
        try:
            with open("/proc/%d/status" % prog.pid) as f:
                peak = max([peak] + [int(l.split()[1]) * 1024 for l in f
                                     if l.startswith("VmHWM:")])
        except OSError:
            break
        time.sleep(0.25)
    return peak


def too_large_factor(program, weston):
    """QT_SCALE_FACTOR=64 on a 1024 x 768 output, where not one frame of the
    robot fits: the factor is left out, and the program holds no more memory
    than a plain run and 40 screens full of pixels (the window's buffers
    and frames at a scale the screen can show)."""
    bound = 40 * weston.width * weston.height * 4
    peaks = {}
    for factor in ("1", "64"):
        prog = subprocess.Popen([program], env=dict(weston.env, QT_SCALE_FACTOR=factor),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        peaks[factor] = peak_resident(prog, 3.0)
        alive = prog.poll() is None
        prog.kill()
        err = prog.communicate()[1]
        check(alive, "QT_SCALE_FACTOR=%s: runs (%r)" % (factor, err[-300:]))
    check(peaks["64"] <= peaks["1"] + bound,
          "QT_SCALE_FACTOR=64: %d MB at most, %d MB at 1 (bound %d MB more)"
          % (peaks["64"] >> 20, peaks["1"] >> 20, bound >> 20))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    if not shutil.which("weston"):
        print("skip  weston is not installed")
        return SKIP
    try:
        with wlharness.WestonSession() as weston:
            probe = Probe(args.probe, weston.env)
            try:
                size_steps(probe, weston)
            finally:
                probe.stop()
            program_run(args.program, weston)
            too_large_factor(args.program, weston)
            if failures:
                print("weston said: %s" % weston.said()[-1500:])
        compositor_dies(args.program)
        compositor_stalls(args.program)
        hostile_setups(args.program)
    except Exception as error:
        run_failed(error)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Every benchmark figure of the program in one run; see bench/run-all."""

import argparse
import glob
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
import xharness as xh
import compositors

CLK_TCK = os.sysconf("SC_CLK_TCK")
figures = {}


def stop(proc):
    """Ends a program started for a measurement, by force if it will not go."""
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def say(text=""):
    print(text, flush=True)


def machine():
    cpu = "?"
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                        capture_output=True, text=True).stdout or "?"
    say("machine: nproc %d, CPU %s, kernel %s, Qt %s" % (os.cpu_count(), cpu, os.uname().release, qt))


def walker(build):
    say("\n== walker: cost of one tick (Google Benchmark)")
    exe = os.path.join(build, "bench", "walker_bench")
    out = subprocess.run([exe, "--benchmark_min_time=0.5"], capture_output=True, text=True).stdout
    say(out.rstrip())
    for m in re.finditer(r"^(\S+)\s+([\d.]+) ns\s+([\d.]+) ns", out, re.M):
        figures["walker %s ns" % m.group(1)] = float(m.group(2))


def callgrind_totals(path):
    total = 0
    names = {}
    calls = 0
    pending = None
    for line in open(path, errors="replace"):
        if line.startswith(("summary:", "totals:")):
            total = int(line.split()[1])
        m = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if m:
            if m.group(2):
                names[m.group(1)] = m.group(2)
            pending = m.group(1) if line.startswith("cfn=") else None
            continue
        if line.startswith("calls=") and pending is not None:
            if "Form1::Timer1Tick" in names.get(pending, ""):
                calls += int(line.split("=")[1].split()[0])
            pending = None
    return total, calls


def instructions(build, seconds):
    say("\n== the whole program's instructions per animation tick (callgrind, offscreen)")
    for script in ("measure.sh", "measure.py"):
        path = os.path.join(HERE, "qt", script)
        if os.path.exists(path):
            say("-- the Qt backend's own measurement, bench/qt/%s:" % script)
            cmd = ["bash", path] if script.endswith(".sh") else [sys.executable, path]
            r = subprocess.run(cmd + ["--build", build, "--seconds", "20"], capture_output=True,
                               text=True, cwd=ROOT)
            say((r.stdout + r.stderr).rstrip())
            m = re.search(r"instructions per[^\d\n]*([\d,]+)", r.stdout)
            if m:
                figures["instructions per tick (bench/qt)"] = float(m.group(1).replace(",", ""))
            break
    say("-- this script's own: callgrind zeroed after start-up, dumped %.0f s later"
        % seconds)
    program = os.path.join(build, "ui", "qt", "mekkoro")
    with tempfile.TemporaryDirectory() as tmp:
        env = xh.clean_env()
        env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=tmp)
        out = os.path.join(tmp, "callgrind.out")
        proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                                 program], env=env, cwd=tmp, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            time.sleep(8)   # start-up under valgrind, then the first ticks
            subprocess.run(["callgrind_control", "-z", str(proc.pid)], cwd=tmp,
                           capture_output=True)
            time.sleep(seconds)
            subprocess.run(["callgrind_control", "-d", str(proc.pid)], cwd=tmp,
                           capture_output=True)
            time.sleep(1)
        finally:
            proc.kill()
            proc.wait()
        dumps = sorted(f for f in glob.glob(out + "*") if not f.endswith(out))
        dumps = [f for f in glob.glob(out + ".*")] or dumps
        best = None
        for f in dumps:
            total, calls = callgrind_totals(f)
            if calls and (best is None or calls > best[1]):
                best = (total, calls)
        if not best:
            say("no dump with ticks in it")
            return
        total, calls = best
        say("%.0f s offscreen: %d instructions over %d ticks (Timer1, Timer2, painting, "
            "the event loop: everything)" % (seconds, total, calls))
        figures["instructions per tick"] = total / calls
        say("instructions per tick: %.0f" % (total / calls))


def sample(proc_pid, xvfb_pid, seconds, mover):
    c0, x0, t0 = xh.cpu_ticks(proc_pid), xh.cpu_ticks(xvfb_pid), time.monotonic()
    end = t0 + seconds
    while time.monotonic() < end:
        mover()
        time.sleep(min(2.0, max(0.0, end - time.monotonic())))
    c1, x1, t1 = xh.cpu_ticks(proc_pid), xh.cpu_ticks(xvfb_pid), time.monotonic()
    return (100.0 * (c1 - c0) / CLK_TCK / (t1 - t0), 100.0 * (x1 - x0) / CLK_TCK / (t1 - t0))


def programs(build, before=None):
    """The programs set side by side: this build's, an older build's where
    one is named (Qt drawing the stage), oneko and the plain Qt floor."""
    rows = [("mekkoro", [os.path.join(build, "ui", "qt", "mekkoro")])]
    if before:
        rows.append(("before", [os.path.join(before, "ui", "qt", "mekkoro")]))
    rows += [("oneko", [shutil.which("oneko") or "/usr/games/oneko"]),
             ("floor", [os.path.join(build, "bench", "floor", "mekkoro-floor")])]
    # The stage's own X requests with no toolkit: what the X server's share
    # cannot go below.
    xcb_floor = os.path.join(build, "bench", "floor", "mekkoro-xcb-floor")
    if os.path.exists(xcb_floor):
        rows.append(("xcbfloor", [xcb_floor]))
    return rows


def side_by_side(build, seconds, before=None):
    say("\n== side by side under one Xvfb with openbox, %.0f s each, animating" % seconds)
    programs_ = programs(build, before)
    rows = {}
    rng = random.Random(5)
    with xh.XSession() as s:
        def mover():
            # oneko chases the pointer; the others do not mind it.
            s.x("xdotool", "mousemove", str(rng.randint(50, 1200)), str(rng.randint(50, 950)))
        for name, argv in programs_:
            p = s.start(argv, wait_window=False)
            time.sleep(3)
            cpu, xcpu = sample(p.pid, s.xvfb.pid, seconds, mover)
            st = p.status()
            rows[name] = (cpu, xcpu, st["VmRSS"], st["RssAnon"])
            p.stop()
            time.sleep(1)
    say("%-8s %10s %10s %12s %12s" % ("", "CPU %", "Xvfb CPU %", "VmRSS kB", "RssAnon kB"))
    for name, (cpu, xcpu, rss, anon) in rows.items():
        say("%-8s %10.3f %10.3f %12d %12d" % (name, cpu, xcpu, rss, anon))
        figures["%s CPU %%" % name] = cpu
        figures["%s Xvfb CPU %%" % name] = xcpu
        figures["%s VmRSS kB" % name] = rss
        figures["%s RssAnon kB" % name] = anon
    m = rows["mekkoro"]
    ratio = lambda a, b: a / b if b else float("inf")
    for other in ("oneko", "floor", "xcbfloor"):
        if other not in rows:
            continue
        o = rows[other]
        say("mekkoro / %-6s CPU x%.2f   CPU with Xvfb x%.2f   VmRSS x%.2f   RssAnon x%.2f"
            % (other, ratio(m[0], o[0]), ratio(m[0] + m[1], o[0] + o[1]), ratio(m[2], o[2]),
               ratio(m[3], o[3])))
    o = rows["oneko"]
    figures["mekkoro+Xvfb / oneko+Xvfb CPU"] = ratio(m[0] + m[1], o[0] + o[1])


def wakeups(pid):
    """Voluntary context switches of all of a process's threads."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def memory_of(pid):
    values = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssShmem"):
                values[key] = int(rest.split()[0])
    return values


def ticks_of(pids):
    """utime + stime of these processes together; one that has ended counts 0."""
    total = 0
    for pid in pids:
        try:
            total += xh.cpu_ticks(pid)
        except OSError:
            pass
    return total


def watch(pid, server_pids, seconds, xvfb_pids=()):
    """CPU % of one core of the program (all threads) and of the display
    server's processes (of them the Xvfb a nested compositor draws into),
    and the program's voluntary wake-ups per minute, over `seconds`."""
    c0, s0, x0 = xh.cpu_ticks(pid), ticks_of(server_pids), ticks_of(xvfb_pids)
    w0, t0 = wakeups(pid), time.monotonic()
    time.sleep(seconds)
    c1, s1, x1 = xh.cpu_ticks(pid), ticks_of(server_pids), ticks_of(xvfb_pids)
    w1, t1 = wakeups(pid), time.monotonic()
    span = t1 - t0
    share = lambda a, b: 100.0 * (b - a) / CLK_TCK / span
    return {"cpu": share(c0, c1), "server": share(s0, s1), "xvfb": share(x0, x1),
            "wakeups": (w1 - w0) * 60.0 / span, **memory_of(pid)}


def run_on(session, program, extra, seconds):
    """The program under a compositor for one window of `seconds`, 3 s
    after its start."""
    proc = subprocess.Popen([program], env=dict(session.env, **extra), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=session.preexec, cwd="/")
    try:
        time.sleep(3)
        # The processes are read at the start: a nested compositor's
        # session may start helpers of its own.
        return watch(proc.pid, session.server_pids(), seconds, session.xvfb_pids())
    finally:
        stop(proc)


def look_at(name, session, program, shots):
    """The compositor's CPU over 10 s with no client; what it offers the
    stage, whether the program takes it, and a picture of the window 5 s
    after start where `shots` names a folder."""
    time.sleep(2)
    pids = session.server_pids()
    s0, t0 = ticks_of(pids), time.monotonic()
    time.sleep(10)
    idle = 100.0 * (ticks_of(pids) - s0) / CLK_TCK / (time.monotonic() - t0)
    figures["%s idle CPU %%" % name] = idle
    say("%-7s %s; with no client %.3f %% CPU (%s)" % (name, compositors.version(name), idle,
                                                    session.server))
    with tempfile.TemporaryFile("w+") as log:
        proc = subprocess.Popen([program], env=dict(session.env, WAYLAND_DEBUG="1"),
                                stdout=subprocess.DEVNULL, stderr=log,
                                preexec_fn=session.preexec, cwd="/")
        try:
            time.sleep(5)
            shot = None
            if shots:
                shot = os.path.join(shots, "%s.png" % name)
                if not session.shot(shot):
                    shot = None
        finally:
            stop(proc)
        log.seek(0)
        found = compositors.protocols(log.read())
    say("        offers %s; decoration %s; the stage %s%s"
        % ( ", ".join(found["offered"]) or "none of them",
           {"server-side": "server-side (the compositor's frame)",
            "client-side": "client-side (the window's own frame)",
            None: "not offered (the window's own frame)"}[found["decoration"]],
           ("taken (subsurfaces made, %s)" % ("frames cut by viewports" if found["cut"] else
                                             "the box composed at the edges")
            if found["stage"] else "not taken: Qt paints it"),
           "; picture %s" % shot if shot else ""))


def usable_compositors(names):
    """Those of `names` that are installed; says why of each that is not."""
    usable = []
    for name in names:
        why = compositors.missing(name)
        if why:
            say("%s not measured: %s" % (name, why))
        else:
            usable.append(name)
    return usable


def wayland_beside_x(build, seconds, rounds, names=("weston",), shots=None):
    """The program under each compositor in `names` with the stage as its
    own surfaces, the same with Qt painting the stage (as before the
    stage), and on X (Xvfb with openbox), in alternating rounds, each
    compositor fresh for each run; medians."""
    say("\n== Wayland beside X: %d alternating rounds of %.0f s each, medians" % (rounds, seconds))
    usable = usable_compositors(names)
    if not usable:
        return
    # One copy that every user can run: sway's runs as an unprivileged one.
    tmp = tempfile.mkdtemp(prefix="mekkoro-bench-")
    os.chmod(tmp, 0o755)
    program = os.path.join(tmp, "mekkoro")
    shutil.copyfile(os.path.join(build, "ui", "qt", "mekkoro"), program)
    os.chmod(program, 0o755)
    if shots:
        os.makedirs(shots, exist_ok=True)
    try:
        for name in usable:
            with compositors.SESSIONS[name]() as session:
                look_at(name, session, program, shots)
        runs = {"X11": []}
        for name in usable:
            runs["%s stage" % name] = []
            runs["%s Qt paints" % name] = []
        for _ in range(rounds):
            with xh.XSession() as s:
                p = s.start([program])
                time.sleep(3)
                runs["X11"].append(watch(p.pid, [s.xvfb.pid], seconds))
                p.stop()
            for name in usable:
                for label, extra in (("stage", {}), ("Qt paints", {"MEKKORO_QT_PAINTS_STAGE": "1"})):
                    with compositors.SESSIONS[name]() as session:
                        runs["%s %s" % (name, label)].append(run_on(session, program, extra, seconds))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    say("%-18s %8s %12s %10s %10s %11s %9s" % ("", "CPU %", "wake-ups/min", "RssAnon kB",
                                               "VmRSS kB", "server CPU %", "of it Xvfb"))
    medians = {}
    for name, samples in runs.items():
        m = {k: statistics.median(r[k] for r in samples) for k in samples[0]}
        medians[name] = m
        say("%-18s %8.3f %12.0f %10d %10d %11.3f %9s"
            % (name, m["cpu"], m["wakeups"], m["RssAnon"], m["VmRSS"], m["server"],
               "%.3f" % m["xvfb"] if name != "X11" and m["xvfb"] else ""))
        for key, label in (("cpu", "CPU %"), ("wakeups", "wake-ups/min"), ("RssAnon", "RssAnon kB"),
                           ("VmRSS", "VmRSS kB"), ("server", "server CPU %")):
            figures["%s %s" % (name, label)] = m[key]
    say("server CPU: Xvfb for X11, the compositor for weston and sway, every process of the "
        "compositor's D-Bus session and its Xvfb for mutter and kwin")
    x = medians["X11"]
    ratio = lambda a, b: a / b if b else float("inf")
    for name in usable:
        w, q = medians["%s stage" % name], medians["%s Qt paints" % name]
        say("%-7s stage / X11: CPU x%.2f, wake-ups x%.2f; its server, stage / Qt paints: x%.2f"
            % (name, ratio(w["cpu"], x["cpu"]), ratio(w["wakeups"], x["wakeups"]),
               ratio(w["server"], q["server"])))


# A line of WAYLAND_DEBUG's: "[  1234.567] ", then " -> " for a request
# sent, then interface@id.message(...).
DEBUG_LINE = re.compile(r"^\[\s*([0-9.]+)\]\s+(?:\{[^}]*\}\s+)?(-> )?([a-z_0-9]+)@[0-9]+\.([a-z_0-9]+)\(")


def messages(program, session, seconds):
    """What the program sends and what comes back, per second, over
    `seconds` from 3 s after its start: {"-> wl_surface.attach": n, ...}."""
    with tempfile.TemporaryFile("w+") as log:
        proc = subprocess.Popen([program], env=dict(session.env, WAYLAND_DEBUG="1"),
                                stdout=subprocess.DEVNULL, stderr=log, preexec_fn=session.preexec,
                                cwd="/")
        try:
            time.sleep(3 + seconds)
        finally:
            stop(proc)
        log.seek(0)
        stamps, counts = [], {}
        for line in log:
            m = DEBUG_LINE.match(line)
            if m:
                stamps.append((float(m.group(1)), ("-> " if m.group(2) else "") + m.group(3) + "." + m.group(4)))
    if not stamps:
        return {}
    start = stamps[0][0] + 3000.0
    end = start + seconds * 1000.0
    for at, name in stamps:
        if start <= at < end:
            counts[name] = counts.get(name, 0) + 1
    return {name: n / seconds for name, n in counts.items()}


def wayland_scale(build, seconds, rounds, names=("weston",), before=None):
    """The program at output scale 1 and 2: under each compositor in
    `names` with the stage as its own surfaces, and on X (Xvfb with
    openbox, QT_SCALE_FACTOR for the same scale) in the same rounds; CPU,
    wake-ups and the display server's CPU, medians. Then, from a run with
    WAYLAND_DEBUG, the messages per second that differ most between the
    scales: what comes back to wake the program. With --before, that
    build's program beside this one."""
    say("\n== Output scale 1 and 2: %d alternating rounds of %.0f s each, medians" % (rounds, seconds))
    usable = usable_compositors(names)
    if not usable:
        return
    builds = [("now", os.path.join(build, "ui", "qt", "mekkoro"))]
    if before:
        builds.insert(0, ("before", os.path.join(before, "ui", "qt", "mekkoro")))
    # Copies that every user can run: sway's runs as an unprivileged one.
    tmp = tempfile.mkdtemp(prefix="mekkoro-bench-")
    os.chmod(tmp, 0o755)
    programs = []
    for label, path in builds:
        copy = os.path.join(tmp, "mekkoro-" + label)
        shutil.copyfile(path, copy)
        os.chmod(copy, 0o755)
        programs.append((label, copy))
    runs, counted = {}, {}
    try:
        for _ in range(rounds):
            for scale in (1, 2):
                with xh.XSession() as s:
                    p = s.start([programs[-1][1]], env_extra={"QT_SCALE_FACTOR": str(scale)})
                    time.sleep(3)
                    runs.setdefault("X11 x%d" % scale, []).append(watch(p.pid, [s.xvfb.pid], seconds))
                    p.stop()
                for name in usable:
                    for label, program in programs:
                        with compositors.SESSIONS[name](scale) as session:
                            runs.setdefault("%s x%d %s" % (name, scale, label), []).append(
                                run_on(session, program, {}, seconds))
        for name in usable:
            for scale in (1, 2):
                for label, program in programs:
                    with compositors.SESSIONS[name](scale) as session:
                        counted.setdefault(name, {})["x%d %s" % (scale, label)] = \
                            messages(program, session, seconds)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    say("%-22s %8s %12s %11s" % ("", "CPU %", "wake-ups/min", "server CPU %"))
    medians = {}
    for name, samples in runs.items():
        m = {k: statistics.median(r[k] for r in samples) for k in ("cpu", "wakeups", "server")}
        medians[name] = m
        say("%-22s %8.3f %12.0f %11.3f" % (name, m["cpu"], m["wakeups"], m["server"]))
        for key, label in (("cpu", "CPU %"), ("wakeups", "wake-ups/min"), ("server", "server CPU %")):
            figures["%s %s" % (name, label)] = m[key]
    ratio = lambda a, b: a / b if b else float("inf")
    for name in usable:
        for scale in (1, 2):
            x = medians["X11 x%d" % scale]
            for label, _ in programs:
                w = medians["%s x%d %s" % (name, scale, label)]
                say("%-7s scale %d, %-6s / X11 at that scale: CPU x%.2f, wake-ups x%.2f"
                    % (name, scale, label, ratio(w["cpu"], x["cpu"]), ratio(w["wakeups"], x["wakeups"])))
    for name in usable:
        say("%s, messages per second (WAYLAND_DEBUG, %.0f s; -> a request sent):" % (name, seconds))
        table = counted[name]
        kinds = sorted({n for c in table.values() for n in c},
                       key=lambda n: -max(c.get(n, 0) for c in table.values()))
        say("%-34s" % "" + "".join("%12s" % k for k in table))
        for kind in kinds[:12]:
            say("%-34s" % kind + "".join("%12.1f" % c.get(kind, 0) for c in table.values()))


def wayland_floor(build, seconds, rounds):
    """What weston (headless, pixman) spends on the same work with no
    toolkit: the floor client moving an opaque box on a subsurface of its
    own (nothing attached per tick) and painting it into the window's own
    buffer (a buffer attached per tick), beside the program with its stage
    and with Qt painting, in alternating rounds; medians."""
    say("\n== Wayland floor: %d alternating rounds of %.0f s each, medians" % (rounds, seconds))
    import wlharness
    floor = os.path.join(build, "bench", "floor", "mekkoro-wayland-floor")
    program = os.path.join(build, "ui", "qt", "mekkoro")
    if not shutil.which("weston") or not os.path.exists(floor):
        say("not measured: weston or %s is missing" % floor)
        return
    kinds = (("floor, subsurface", [floor, "subsurface", str(seconds + 10)], {}),
             ("floor, toplevel", [floor, "toplevel", str(seconds + 10)], {}),
             ("program, stage", [program], {}),
             ("program, Qt paints", [program], {"MEKKORO_QT_PAINTS_STAGE": "1"}))
    runs = {name: [] for name, _, _ in kinds}
    for _ in range(rounds):
        for name, command, extra in kinds:
            with wlharness.WestonSession(pictures=True) as w:
                proc = subprocess.Popen(command, env=dict(w.env, **extra), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                try:
                    time.sleep(3)
                    runs[name].append(watch(proc.pid, [w.proc.pid], seconds))
                finally:
                    stop(proc)
    say("%-20s %8s %12s %11s" % ("", "CPU %", "wake-ups/min", "weston CPU %"))
    for name, samples in runs.items():
        m = {k: statistics.median(r[k] for r in samples) for k in ("cpu", "wakeups", "server")}
        say("%-20s %8.3f %12.0f %11.3f" % (name, m["cpu"], m["wakeups"], m["server"]))
        figures["wayland %s CPU %%" % name] = m["cpu"]
        figures["wayland %s wake-ups/min" % name] = m["wakeups"]
        figures["wayland %s weston CPU %%" % name] = m["server"]


def start_xvfb_under_callgrind(out, screen="1280x1024x24"):
    """Xvfb run by callgrind, on a display of its own; returns the process
    and its environment once it takes clients."""
    rng = random.SystemRandom()
    for _ in range(10):
        number = rng.randrange(200, 30000)
        if os.path.exists("/tmp/.X%d-lock" % number):
            continue
        display = ":%d" % number
        proc = subprocess.Popen(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                                 "Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp",
                                 "-dpi", "96", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = xh.clean_env()
        env["DISPLAY"] = display
        end = time.monotonic() + 90
        while proc.poll() is None and time.monotonic() < end:
            if subprocess.run(["xprop", "-root", "-len", "1"], env=env,
                              capture_output=True).returncode == 0:
                return proc, env
            time.sleep(0.2)
        proc.kill()
        proc.wait()
    raise RuntimeError("Xvfb did not start under callgrind")


def newest_dump(out, after):
    dumps = [f for f in glob.glob(out + ".*") if os.path.getmtime(f) >= after]
    return max(dumps, key=os.path.getmtime) if dumps else None


def instructions_on_x(build, seconds, warmup, before=None):
    say("\n== instructions per tick on X: the program and the X server, each under callgrind "
        "(one Xvfb 1280x1024x24 with openbox; zeroed %.0f s after start, dumped %.0f s later)"
        % (warmup, seconds))
    say("   a tick is one of mekkoro's Timer1 ticks; for the others, 60 ms of the run. Only oneko")
    say("   has the pointer moved (it chases it), through one xdotool connection every 2 s; the")
    say("   X server's work for that alone, measured with no program, is taken off its figure")
    rows = {}
    rng = random.Random(5)
    with tempfile.TemporaryDirectory() as tmp:
        xout = os.path.join(tmp, "xvfb.out")
        xvfb, env = start_xvfb_under_callgrind(xout)
        env["XDG_RUNTIME_DIR"] = tmp
        openbox = None
        try:
            openbox = xh.start_openbox(env)
            runs = programs(build, before) + [("pointer", ["sleep", "infinity"])]
            for name, argv in runs:
                out = os.path.join(tmp, "%s.out" % name)
                moves = name in ("oneko", "pointer")
                wrapped = argv if name == "pointer" else \
                    ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv
                proc = subprocess.Popen(wrapped, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

                def wait(seconds_):
                    end = time.monotonic() + seconds_
                    while time.monotonic() < end:
                        if moves:
                            subprocess.run(["xdotool", "mousemove", str(rng.randint(50, 1200)),
                                            str(rng.randint(50, 950))], env=env,
                                           capture_output=True)
                        time.sleep(min(2.0, max(0.0, end - time.monotonic())))
                try:
                    wait(warmup if name != "pointer" else 5)
                    for pid in (proc.pid, xvfb.pid):
                        subprocess.run(["callgrind_control", "-z", str(pid)], capture_output=True)
                    started = time.time()
                    wait(seconds)
                    for pid in (proc.pid, xvfb.pid):
                        subprocess.run(["callgrind_control", "-d", str(pid)], capture_output=True)
                    time.sleep(2)
                finally:
                    proc.kill()
                    proc.wait()
                ticks_60ms = seconds / 0.060
                mine = newest_dump(out, started)
                server = newest_dump(xout, started)
                total, calls = callgrind_totals(mine) if mine else (0, 0)
                xtotal = callgrind_totals(server)[0] if server else 0
                per = total / calls if calls else total / ticks_60ms
                rows[name] = (per if name != "pointer" else 0, xtotal / ticks_60ms)
                time.sleep(1)
            pointer = rows.pop("pointer")[1]
            rows["oneko"] = (rows["oneko"][0], max(0.0, rows["oneko"][1] - pointer))
            say("the pointer's moves alone cost the X server %.0f instructions per 60 ms" % pointer)
        finally:
            for p in (openbox, xvfb):
                if p is not None and p.poll() is None:
                    p.kill()
                    p.wait()
    say("%-8s %16s %16s %16s" % ("", "program Ir/tick", "X server Ir/tick", "together"))
    for name, (mine, server) in rows.items():
        say("%-8s %16.0f %16.0f %16.0f" % (name, mine, server, mine + server))
        figures["%s instructions per tick on X" % name] = mine
        figures["%s X server instructions per tick" % name] = server


def memory(build, warmup=6, screen="3840x2160x24"):
    say("\n== resident memory at the start size and maximised, one Xvfb %s with openbox" % screen)
    with xh.XSession(screen=screen) as s:
        p = s.start([os.path.join(build, "ui", "qt", "mekkoro")])
        time.sleep(warmup)
        start = p.status()
        p.wm_state("add", "maximized_vert", "maximized_horz")
        time.sleep(warmup)
        big = p.geometry()
        maxi = p.status()
        p.stop()
    for label, st in (("start size", start), ("maximised %dx%d" % (big["width"], big["height"]), maxi)):
        say("%-22s VmRSS %6d kB   RssAnon %6d kB   RssFile %6d kB   RssShmem %6d kB"
            % (label, st["VmRSS"], st["RssAnon"], st["RssFile"], st["RssShmem"]))
    figures["VmRSS kB at start size"] = start["VmRSS"]
    figures["RssAnon kB at start size"] = start["RssAnon"]
    figures["VmRSS kB maximised"] = maxi["VmRSS"]
    figures["RssAnon kB maximised"] = maxi["RssAnon"]


def pids_named(name):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    argv = f.read().split(b"\0")
            except OSError:
                continue
            if any(a.endswith(name.encode()) for a in argv[:1]):
                found.append(int(entry))
    return found


def wine(build_win32, seconds):
    say("\n== the Windows program under Wine, %.0f s animating (one Xvfb with openbox)" % seconds)
    exe = os.path.join(build_win32, "ui", "win32", "mekkoro.exe")
    if not os.path.exists(exe) or not shutil.which("wine"):
        say("not measured: %s or wine missing (scripts/build-windows)" % exe)
        return
    with xh.XSession() as s, tempfile.TemporaryDirectory() as tmp:
        env = dict(s.env, WINEPREFIX=os.path.join(tmp, "prefix"), WINEARCH="win64",
                   WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run(["wineboot", "--init"], env=env, capture_output=True, timeout=300)
        subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=120)
        before = set(pids_named("mekkoro.exe"))
        proc = subprocess.Popen(["wine", exe], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            time.sleep(8)
            program = [p for p in pids_named("mekkoro.exe") if p not in before]
            server = pids_named("wineserver")
            if not program:
                say("mekkoro.exe did not start")
                return
            watched = {"mekkoro.exe": program[0], "Xvfb": s.xvfb.pid}
            if server:
                watched["wineserver"] = server[-1]
            c0 = {k: xh.cpu_ticks(v) for k, v in watched.items()}
            t0 = time.monotonic()
            time.sleep(seconds)
            c1 = {k: xh.cpu_ticks(v) for k, v in watched.items()}
            t1 = time.monotonic()
            with open("/proc/%d/status" % program[0]) as f:
                rss = [l.split()[1] for l in f if l.startswith("VmRSS:")][0]
        finally:
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True, timeout=60)
            proc.kill()
            proc.wait()
    for name in watched:
        share = 100.0 * (c1[name] - c0[name]) / CLK_TCK / (t1 - t0)
        say("%-12s CPU %.3f %% of one core" % (name, share))
        figures["wine %s CPU %%" % name] = share
    say("mekkoro.exe VmRSS %s kB" % rss)


def startup(build, runs):
    say("\n== start-up: exec to first frame, %d runs (Xvfb, no window manager)" % runs)
    tool = os.path.join(build, "bench", "firstframe", "mekkoro-first-frame")
    if not os.path.exists(tool):
        say("mekkoro-first-frame was not built (XCB headers missing)")
        return
    # The floor shows its picture on its first 60 ms tick, as the program
    # shows its first frame: what any Qt window takes to get that far.
    programs_ = [("mekkoro", os.path.join(build, "ui", "qt", "mekkoro")),
                 ("floor", os.path.join(build, "bench", "floor", "mekkoro-floor"))]
    with xh.XSession(wm=False) as s:
        for name, program in programs_:
            r = subprocess.run([tool, "--runs", str(runs), program],
                               env=s.env, capture_output=True, text=True, timeout=60 + 15 * runs)
            out = r.stdout
            say("%s:" % name)
            say(out.rstrip() or "mekkoro-first-frame failed (%d): %s" % (r.returncode, r.stderr.strip()))
            m = re.search(r"median mapped_ms ([\d.-]+) panel_ms ([\d.-]+) frame_ms ([\d.-]+)", out)
            if not m:
                continue
            if name == "mekkoro":
                figures["start-up to first frame ms (median)"] = float(m.group(3))
                figures["start-up to window shown ms (median)"] = float(m.group(2))
            else:
                figures["floor start-up to first frame ms (median)"] = float(m.group(3))


def cadence(build, seconds):
    say("\n== tick cadence of Timer1 over %.0f s, idle and with two busy cores" % seconds)
    tool = os.path.join(build, "bench", "cadence", "mekkoro-cadence")
    with xh.XSession(wm=False) as s:
        for label in ("idle", "loaded"):
            hogs = []
            if label == "loaded":
                hogs = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(2)]
            try:
                out = s.x(tool, str(seconds), timeout=seconds + 60)
            finally:
                for h in hogs:
                    h.kill()
                    h.wait()
            say("%-6s %s" % (label, out.strip()))
            m = re.search(r"mean_ms ([\d.]+) .*p99_ms ([\d.]+)", out)
            if m:
                figures["cadence %s mean ms" % label] = float(m.group(1))
                figures["cadence %s p99 ms" % label] = float(m.group(2))


def browser_edition():
    """The browser edition's own figures, printed by its own bench."""
    say("\n== the browser edition (bench/web/run)")
    sys.stdout.flush()
    subprocess.run([os.path.join(ROOT, "bench", "web", "run")], check=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--side-seconds", type=float, default=60)
    parser.add_argument("--cadence-seconds", type=float, default=300)
    parser.add_argument("--callgrind-seconds", type=float, default=30)
    parser.add_argument("--startup-runs", type=int, default=9)
    parser.add_argument("--warmup-seconds", type=float, default=70,
                        help="before the X measurement starts; the clock's pictures take a minute")
    parser.add_argument("--before", help="an older build to set beside this one")
    parser.add_argument("--win32-build", default=os.path.join(ROOT, "build-win32"))
    parser.add_argument("--wine-seconds", type=float, default=60)
    parser.add_argument("--wayland-seconds", type=float, default=30)
    parser.add_argument("--wayland-rounds", type=int, default=3)
    parser.add_argument("--compositors", default="weston",
                        help="Wayland beside X under these, comma-separated: %s" % ",".join(compositors.NAMES))
    parser.add_argument("--shots", help="a folder for a picture of the window under each compositor")
    parser.add_argument("--only", help="run just this part (wayland, wayland-floor, wayland-scale, web)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    before = os.path.abspath(args.before) if args.before else None
    names = [n.strip() for n in args.compositors.split(",") if n.strip()]
    unknown = [n for n in names if n not in compositors.NAMES]
    if unknown:
        parser.error("unknown compositor %s (known: %s)" % (", ".join(unknown), ",".join(compositors.NAMES)))
    machine()
    if args.only == "wayland":
        wayland_beside_x(build, args.wayland_seconds, args.wayland_rounds, names, args.shots)
        return
    if args.only == "wayland-scale":
        wayland_scale(build, args.wayland_seconds, args.wayland_rounds, names, before)
        return
    if args.only == "wayland-floor":
        wayland_floor(build, args.wayland_seconds, args.wayland_rounds)
        return
    if args.only == "web":
        browser_edition()
        return
    walker(build)
    instructions(build, args.callgrind_seconds)
    instructions_on_x(build, args.callgrind_seconds, args.warmup_seconds, before)
    side_by_side(build, args.side_seconds, before)
    wayland_beside_x(build, args.wayland_seconds, args.wayland_rounds, names, args.shots)
    wayland_floor(build, args.wayland_seconds, args.wayland_rounds)
    wayland_scale(build, args.wayland_seconds, args.wayland_rounds, names, before)
    memory(build)
    wine(os.path.abspath(args.win32_build), args.wine_seconds)
    startup(build, args.startup_runs)
    cadence(build, args.cadence_seconds)
    browser_edition()
    say("\n== figures")
    for k, v in figures.items():
        say("%-40s %12.3f" % (k, v))


if __name__ == "__main__":
    main()

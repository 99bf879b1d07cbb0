#!/usr/bin/env python3
"""The real window under faults and bad input, each case on an X display of
its own (Xvfb, and openbox where a window manager matters): after every
fault the program must still be running and still show what it should: the
robot moving, the clock panel in the lower right corner, the time changing.

    faults_test.py --program PATH CASE...     (--list shows the cases)

A case is a function case_NAME below; @timeout gives its time under ctest,
which registers one test qt.fault.NAME a case from --timeouts.

Exit status 0 when every case passed, 1 when one failed, 77 when a case
cannot run here (a tool it needs is missing).
"""

import argparse
import calendar
import glob
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

import xharness as xh
from xsettings import XSettings

SKIP = 77
# The time a case gets from ctest unless it says otherwise.
DEFAULT_TIMEOUT = 120


def timeout(seconds):
    """The time ctest gives the case that follows, in seconds. The cases
    and their times are listed here alone: CMake asks for them
    (--timeouts) and registers one test a case."""
    def mark(case):
        case.timeout = seconds
        return case
    return mark


def find_faketime():
    """libfaketime where Debian puts it for this machine's architecture
    (or for any, when run by hand elsewhere)."""
    for pattern in ("/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
                    "/usr/local/lib/faketime/libfaketime.so.1"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


# Set from --faketime, or found; None when the library is missing.
FAKETIME_LIB = None


class Skip(Exception):
    pass


class Case:
    def __init__(self, program, project, sanitized):
        self.program = program
        self.project = project
        self.sanitized = sanitized
        self.failures = []

    def check(self, ok, what):
        print(("ok    " if ok else "FAIL  ") + what, flush=True)
        if not ok:
            self.failures.append(what)

    def healthy(self, prog, what, seconds=3.0):
        problems = xh.check_shows(prog, seconds)
        self.check(not problems, what + (": " + "; ".join(problems) if problems else ""))

    def start_window(self, session, **kw):
        prog = session.start([self.program], **kw)
        prog.activate()
        return prog


def settle(prog, predicate, timeout=xh.PATIENCE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.1)
    return predicate()


def preload_env(extra):
    """Environment for a program run with libfaketime preloaded; a
    sanitized build must be told that its runtime is not first."""
    env = dict(extra)
    env["LD_PRELOAD"] = FAKETIME_LIB
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"   # the timers keep real time
    asan = os.environ.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env


# ---------------------------------------------------------------- the window

@timeout(90)
def case_tiny(c):
    """The window made 1 x 1 pixels by the window manager, then given a size again."""
    with xh.XSession() as s:
        p = c.start_window(s)
        p.resize(1, 1)
        time.sleep(2)
        g = p.geometry()
        c.check(p.alive(), "alive at %d x %d" % (g["width"], g["height"]))
        p.resize(420, 540)
        settle(p, lambda: (p.geometry()["width"], p.geometry()["height"]) == (420, 540))
        time.sleep(0.5)
        c.healthy(p, "after 1 x 1 and back to 420 x 540")


@timeout(90)
def case_minimise(c):
    """Minimised for a while and restored."""
    with xh.XSession() as s:
        p = c.start_window(s)
        before = p.geometry()
        s.x("xdotool", "windowminimize", "--sync", p.wid)
        c.check(settle(p, lambda: not p.geometry()["mapped"]), "minimised: the window is unmapped")
        time.sleep(3)
        c.check(p.alive(), "alive while minimised")
        s.x("wmctrl", "-i", "-a", p.wid)
        settle(p, lambda: p.geometry()["mapped"])
        time.sleep(0.5)
        after = p.geometry()
        c.check((after["width"], after["height"]) == (before["width"], before["height"]),
                "restored at its size %dx%d (was %dx%d)" % (after["width"], after["height"],
                                                             before["width"], before["height"]))
        c.healthy(p, "after minimise and restore")


@timeout(150)
def case_maximise(c):
    """Maximised and restored by the window manager, not by the menu."""
    with xh.XSession() as s:
        p = c.start_window(s)
        before = p.geometry()
        p.wm_state("add", "maximized_vert", "maximized_horz")
        settle(p, lambda: p.geometry()["width"] > 1000 and p.geometry()["height"] > 800)
        time.sleep(0.5)
        g = p.geometry()
        c.check(g["width"] > 1000 and g["height"] > 800,
                "maximised by openbox: %d x %d" % (g["width"], g["height"]))
        c.healthy(p, "maximised")
        p.wm_state("remove", "maximized_vert", "maximized_horz")
        settle(p, lambda: (p.geometry()["width"], p.geometry()["height"])
               == (before["width"], before["height"]))
        time.sleep(0.5)
        g = p.geometry()
        c.check((g["width"], g["height"]) == (before["width"], before["height"]),
                "restored to %d x %d (was %d x %d)" % (g["width"], g["height"],
                                                       before["width"], before["height"]))
        c.healthy(p, "restored")


@timeout(120)
def case_rapid_resize(c):
    """Four hundred sizes as fast as the window manager takes them."""
    rng = random.Random(7)
    with xh.XSession() as s:
        p = c.start_window(s)
        script = "".join("windowsize %s %d %d\n" % (p.wid, rng.randint(1, 1200),
                                                    rng.randint(1, 950)) for _ in range(400))
        t = time.monotonic()
        s.x("xdotool", "-", input=script, timeout=120)
        took = time.monotonic() - t
        c.check(p.alive(), "alive after 400 resizes in %.1f s" % took)
        p.resize(500, 600)
        settle(p, lambda: p.geometry()["width"] == 500 and p.geometry()["height"] == 600)
        time.sleep(0.7)
        c.healthy(p, "at 500 x 600 after the storm")


# ---------------------------------------------------------- the clock boxes

def click_box(s, p, box):
    g = p.geometry()
    x = g["width"] - xh.PANEL_WIDTH // 2
    y = g["height"] - (xh.TIME_HEIGHT + xh.DATE_HEIGHT // 2 if box == "date"
                       else xh.TIME_HEIGHT // 2)
    s.x("xdotool", "mousemove", "--window", p.wid, str(x), str(y), "click", "1")
    time.sleep(0.1)


@timeout(240)
def case_typing(c):
    """Typed, held down and pasted text (100,000 characters) in both boxes."""
    with xh.XSession() as s:
        p = c.start_window(s)
        date_before = xh.date_box(p.shot())
        typed = "".join(random.Random(3).choice("abcXYZ0123456789 :;/-") for _ in range(300))
        for box in ("date", "time"):
            click_box(s, p, box)
            s.x("xdotool", "type", "--delay", "1", typed, timeout=120)
            s.x("xdotool", "keydown", "x")
            time.sleep(2.5)        # the server's auto-repeat types on
            s.x("xdotool", "keyup", "x")
        c.check(p.alive(), "alive after typing and holding a key in both boxes")
        date_typed = xh.date_box(p.shot())
        c.check(date_typed != date_before, "the typed text shows in the date box")

        text = ("メッコロ０１２３abc" * 10000)[:100000]
        clip = s.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        clip.stdin.write(text.encode())
        clip.stdin.close()
        time.sleep(0.5)
        for box in ("date", "time"):
            for _ in range(3):
                click_box(s, p, box)
                p.key("ctrl+v")
                time.sleep(0.5)
        c.check(p.alive(), "alive after pasting 100,000 characters three times into each box")
        # The next size change gives the focus back to the robot; the
        # time box shows the time again within a second.
        p.resize(400, 520)
        time.sleep(1.5)
        c.healthy(p, "after the input")


# ------------------------------------------------------------------ the menu

@timeout(150)
def case_menu_flood(c):
    """About a thousand menu commands a second, by key and by click."""
    with xh.XSession() as s:
        p = c.start_window(s)
        # The size commands work from the keyboard: Alt+M makes it bigger.
        before = p.geometry()["width"]
        p.key("alt+m")
        c.check(settle(p, lambda: p.geometry()["width"] > before + 100),
                "Alt+M reaches the window (width %d -> %d)" % (before, p.geometry()["width"]))
        keys = ["alt+j", "alt+k", "alt+l", "alt+n", "alt+m"]
        rng = random.Random(11)
        seq = [rng.choice(keys) for _ in range(5000)]
        fast = xh.FastKeys(s)
        try:
            took = fast.chords(seq, per_second=1000)
        finally:
            fast.close()
        c.check(p.alive(), "alive after %d Alt+letter commands in %.1f s (%.0f a second)"
                % (len(seq), took, len(seq) / took))
        # Clicks on the three robot commands at the menu bar's left end.
        for x in (30, 130, 210):
            s.x("xdotool", "mousemove", "--window", p.wid, str(x), "9",
                "click", "--repeat", "300", "--delay", "1", "1", timeout=60)
        c.check(p.alive(), "alive after 900 clicks on the menu bar")
        time.sleep(1)
        c.healthy(p, "after the flood")


# ----------------------------------------------------------------- the clock

def fake_offset(target_epoch):
    """A libfaketime offset that makes now read target_epoch."""
    return "%+d" % round(target_epoch - time.time())


@timeout(150)
def case_clock_jumps(c):
    """The system clock jumps forward past midnight, back an hour, and the
    zone's daylight-saving change passes, all while the program runs."""
    if not FAKETIME_LIB or not os.path.exists(FAKETIME_LIB):
        raise Skip("libfaketime is not installed")
    if c.sanitized:
        # AddressSanitizer reads the clock before libfaketime is ready, and
        # the two deadlock; the plain build runs this case.
        raise Skip("libfaketime cannot be preloaded into a sanitized build")
    with xh.XSession() as s:
        stamp = os.path.join(s.tmp.name, "faketime")
        with open(stamp, "w") as f:
            f.write("+0\n")
        env = preload_env({"FAKETIME_TIMESTAMP_FILE": stamp, "FAKETIME_NO_CACHE": "1",
                           "TZ": "Europe/Berlin"})
        p = c.start_window(s, env_extra=env)
        c.healthy(p, "running under libfaketime")

        def jump(target):
            with open(stamp + ".new", "w") as f:
                f.write(fake_offset(target) + "\n")
            os.replace(stamp + ".new", stamp)

        def date_changes_within(seconds):
            before = xh.date_box(p.shot())
            return settle(p, lambda: xh.date_box(p.shot()) != before, seconds)

        # 23:59:57 local on 2025-06-14 (CEST, UTC+2): the date box must
        # show the new day once midnight has passed.
        jump(calendar.timegm((2025, 6, 14, 21, 59, 57)))
        time.sleep(0.3)
        c.check(date_changes_within(20), "the date is written anew after a jump to 23:59:57")
        c.healthy(p, "after the jump forward")
        jump(calendar.timegm((2025, 6, 14, 20, 30, 0)))   # back a day and a half
        c.healthy(p, "after the jump back")
        # Daylight saving ends in Berlin at 2025-10-26 01:00 UTC (03:00
        # CEST becomes 02:00 CET), and begins at 2025-03-30 01:00 UTC.
        for when in ((2025, 10, 26, 0, 59, 57), (2025, 3, 30, 0, 59, 57)):
            jump(calendar.timegm(when))
            time.sleep(3.5)
            c.healthy(p, "across the daylight-saving change at %04d-%02d-%02d" % when[:3])
        c.check(p.stderr() == "", "nothing on stderr (got %r)" % p.stderr()[:200])


# (name, FAKETIME, the complaint expected of the health check or None)
CLOCK_PACES = [
    ("a clock at its pace", "+0", None),
    ("a clock that stands still", "2025-06-14 12:00:00", "the time box did not change"),
    ("a clock at a fifth of its pace", "+0 x0.2", "the time box stood still"),
]


@timeout(150)
def case_clock_watch(c):
    """The health check tells a clock that stands still or crawls from one
    that keeps time: the system clock frozen or slowed under libfaketime
    while the program's timers run."""
    if not FAKETIME_LIB or not os.path.exists(FAKETIME_LIB):
        raise Skip("libfaketime is not installed")
    if c.sanitized:
        raise Skip("libfaketime cannot be preloaded into a sanitized build")
    with xh.XSession() as s:
        for name, faketime, expected in CLOCK_PACES:
            p = c.start_window(s, env_extra=preload_env({"FAKETIME": faketime}))
            problems = xh.check_shows(p, 3.0)
            others = [m for m in problems if "time box" not in m]
            if expected is None:
                c.check(not problems, "%s: no complaint (%s)" % (name, "; ".join(problems)))
            else:
                c.check(any(expected in m for m in problems) and not others,
                        "%s: \"%s\" and nothing else (%s)" % (name, expected,
                                                             "; ".join(problems) or "none"))
            p.stop()


def match_within(a, b, tries=40):
    """Whether the time boxes of two windows show the same picture at some
    moment (their clocks tick independently, so a second may part them;
    just after several windows came up, for a few seconds)."""
    for _ in range(tries):
        if xh.time_box(a.shot()) == xh.time_box(b.shot()):
            return True
        time.sleep(0.13)
    return False


@timeout(150)
def case_time_zones(c):
    """The time box follows TZ: each zone's window shows the same text as a
    UTC window whose clock is set to that zone's local time, also on both
    sides of a daylight-saving change."""
    if not FAKETIME_LIB or not os.path.exists(FAKETIME_LIB):
        raise Skip("libfaketime is not installed")
    if c.sanitized:
        # AddressSanitizer reads the clock before libfaketime is ready, and
        # the two deadlock; the plain build runs this case.
        raise Skip("libfaketime cannot be preloaded into a sanitized build")
    with xh.XSession(wm=False, screen="2300x1040x24") as s:
        # 2024-03-10 06:59:40 UTC is 01:59:40 EST; twenty seconds later New
        # York moves to 03:00:00 EDT.
        change_after = 20
        t0 = calendar.timegm((2024, 3, 10, 7, 0, 0)) - change_after

        placed = []
        began = time.monotonic()
        # Every fake clock is the real one moved by a whole number of
        # seconds, so that all of them tick together however late a window
        # comes up (a clock that starts at a given time starts when its
        # process first asks, which a slow start makes seconds late).
        now = int(time.time())

        def start(tz, epoch):
            env = preload_env({"FAKETIME": "%+ds" % (epoch - now), "TZ": tz})
            # No window manager: each window is put in a place of its own,
            # so that no screenshot of one shows another.
            p = s.start([c.program], env_extra=env)
            n = len(placed)
            s.x("xdotool", "windowmove", "--sync", p.wid, str(380 * (n % 6)), str(520 * (n // 6)))
            placed.append(p)
            return p

        ny = start("America/New_York", t0)
        before_ref = start("UTC", t0 - 5 * 3600)
        after_ref = start("UTC", t0 - 4 * 3600)
        c.check(match_within(ny, before_ref), "New York before the change shows UTC-5")
        c.check(not match_within(ny, after_ref, tries=3),
                "New York before the change differs from UTC-4")
        tokyo = start("Asia/Tokyo", t0)
        tokyo_ref = start("UTC", t0 + 9 * 3600)
        odd = start("<+1345>-13:45", t0)   # a zone with a quarter-hour offset
        odd_ref = start("UTC", t0 + 13 * 3600 + 45 * 60)
        bad = start("Nowhere/Atlantis", t0)  # unknown: glibc falls back to UTC
        bad_ref = start("UTC", t0)
        c.check(match_within(tokyo, tokyo_ref), "Asia/Tokyo shows UTC+9")
        c.check(match_within(odd, odd_ref), "a UTC+13:45 zone shows UTC+13:45")
        c.check(match_within(bad, bad_ref), "an unknown zone shows UTC")
        time.sleep(max(0.0, change_after + 1 - (time.monotonic() - began)))
        c.check(match_within(ny, after_ref), "New York after the change shows UTC-4")
        for p, tz in ((ny, "America/New_York"), (tokyo, "Asia/Tokyo"), (bad, "Nowhere/Atlantis")):
            problems = [m for m in xh.check_shows(p, 2.5) if "robot" not in m]
            c.check(not problems, "TZ=%s: panel and time %s" % (tz, "; ".join(problems) or "fine"))


def make_locales(folder):
    """ja_JP.UTF-8 and fr_FR.UTF-8 built into a folder of our own, for
    systems that have not generated them."""
    made = {}
    for name in ("ja_JP", "fr_FR"):
        out = os.path.join(folder, name + ".UTF-8")
        r = subprocess.run(["localedef", "-i", name, "-f", "UTF-8", out],
                           capture_output=True, text=True)
        if os.path.isdir(out):
            made[name + ".UTF-8"] = out
        else:
            print("note  localedef %s: %s" % (name, r.stderr.strip()[:200]))
    return made


@timeout(150)
def case_locales(c):
    """LANG and LC_ALL set to C, ja_JP.UTF-8 and fr_FR.UTF-8."""
    with xh.XSession() as s:
        made = make_locales(s.tmp.name)
        if len(made) < 2:
            raise Skip("localedef cannot build ja_JP.UTF-8 and fr_FR.UTF-8 here")
        for lang in ("C", "ja_JP.UTF-8", "fr_FR.UTF-8"):
            env = {"LANG": lang, "LC_ALL": lang, "LANGUAGE": None}
            if lang != "C":
                env["LOCPATH"] = s.tmp.name
            p = c.start_window(s, env_extra=env)
            c.healthy(p, "LANG=%s" % lang)
            c.check(p.stderr() == "", "LANG=%s: nothing on stderr (got %r)"
                    % (lang, p.stderr()[:200]))
            p.stop()


@timeout(90)
def case_no_japanese_font(c):
    """Only DejaVu to be had: the program still runs, shows its panel and
    prints nothing."""
    dejavu = "/usr/share/fonts/truetype/dejavu"
    if not os.path.isdir(dejavu):
        raise Skip("DejaVu fonts are not installed")
    with xh.XSession() as s:
        conf = os.path.join(s.tmp.name, "fonts.conf")
        cache = os.path.join(s.tmp.name, "fontcache")
        with open(conf, "w") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                    "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                    % (dejavu, cache))
        env = {"FONTCONFIG_FILE": conf, "FONTCONFIG_PATH": s.tmp.name}
        listed = subprocess.run(["fc-list"], env={**s.env, **env}, capture_output=True,
                                text=True).stdout
        c.check("IPA" not in listed and "Bebas" not in listed and "DejaVu" in listed,
                "the font configuration holds DejaVu alone")
        p = c.start_window(s, env_extra=env)
        c.healthy(p, "running with DejaVu alone")
        c.check(p.stderr() == "" and p.stdout() == "",
                "nothing printed (stderr %r, stdout %r)" % (p.stderr()[:200], p.stdout()[:200]))


def display_failures(s, runtime):
    """(name, environment changes, a word the line must have) of each way
    to start without a usable display; s is a one-screen X session,
    runtime an empty runtime folder."""
    return [
        ("DISPLAY unset", {}, "display"),
        ("DISPLAY=:999 with no server", {"DISPLAY": ":999"}, "display"),
        ("WAYLAND_DISPLAY naming a dead socket, no DISPLAY",
         {"WAYLAND_DISPLAY": "wayland-dead", "XDG_RUNTIME_DIR": runtime}, "compositor"),
        ("QT_QPA_PLATFORM=wayland with no compositor",
         {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": runtime, "DISPLAY": s.display},
         "compositor"),
        ("DISPLAY=%s.2 on a server with one screen" % s.display, {"DISPLAY": s.display + ".2"},
         "screen"),
        # Past the program's own check, Qt's fatal error.
        ("QT_QPA_PLATFORM naming no installed platform",
         {"QT_QPA_PLATFORM": "nosuchplatform", "DISPLAY": s.display}, "platform"),
    ]


@timeout(90)
def case_no_display(c):
    """No usable display, each way: the program's own line on stderr, status
    1, no abort and no core dump, quickly."""
    with xh.XSession(wm=False) as s:
        runtime = os.path.join(s.tmp.name, "empty-runtime")
        os.mkdir(runtime, 0o700)
        for what, extra, word in display_failures(s, runtime):
            r = subprocess.run([c.program], env={**xh.clean_env(), **extra},
                               capture_output=True, text=True, timeout=30, cwd=s.tmp.name)
            lines = [l for l in r.stderr.splitlines() if l.strip()]
            c.check(r.returncode == 1, "%s: exit status 1 (got %d)" % (what, r.returncode))
            c.check(len(lines) == 1 and lines[0].startswith("mekkoro: ") and word in lines[0].lower(),
                    "%s: one line of the program's own on stderr: %r" % (what, r.stderr[:300]))
            c.check("Reinstalling" not in r.stderr, "%s: not Qt's abort text" % what)
            c.check(r.stdout == "", "%s: nothing on stdout" % what)
            cores = [f for f in os.listdir(s.tmp.name) if f.startswith("core")]
            c.check(not cores, "%s: no core dump (%s)" % (what, cores))


@timeout(60)
def case_qt_messages(c):
    """QT_LOGGING_RULES lets Qt's messages through; without it the program
    prints nothing."""
    with xh.XSession(wm=False) as s:
        for what, extra, wanted in (
                ("without QT_LOGGING_RULES", {}, False),
                ("with QT_LOGGING_RULES=qt.qpa.*=true", {"QT_LOGGING_RULES": "qt.qpa.*=true"}, True)):
            p = s.start([c.program], env_extra=extra)
            time.sleep(1.0)
            p.stop()
            said = [l for l in p.stderr().splitlines() if l.startswith("qt.qpa.")]
            c.check(bool(said) == wanted, "%s: Qt's lines %s (%d, e.g. %r)"
                    % (what, "shown" if wanted else "kept back", len(said), said[:1]))


@timeout(60)
def case_display_lost(c):
    """The X server dies under the running program: one line saying the
    display connection was lost, status 1."""
    with xh.XSession(wm=False) as s:
        p = s.start([c.program])
        time.sleep(1.0)
        xh._kill(s.xvfb)
        c.check(settle(p, lambda: not p.alive(), 10), "ends when its X server has gone")
        said = p.stderr()
        if c.sanitized:
            # LeakSanitizer's summary of suppressed leaks at exit.
            said = said.split("-" * 20, 1)[0]
        lines = [l for l in said.splitlines() if l.strip()]
        c.check(p.proc.returncode == 1, "exit status 1 (got %s)" % p.proc.returncode)
        c.check(len(lines) == 1 and lines[0].startswith("mekkoro: ")
                and "connection to the display" in lines[0],
                "one line saying the display connection was lost: %r" % p.stderr()[:300])


@timeout(90)
def case_address_space(c):
    """Under a 170 MB address-space limit, where threads with their default
    stacks cannot all be had: the window opens and runs."""
    if c.sanitized:
        # AddressSanitizer reserves terabytes of shadow memory at start.
        raise Skip("a sanitized build cannot run under an address-space limit")
    import resource

    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (170 << 20, 170 << 20))

    with xh.XSession() as s:
        prog = s.start([c.program], preexec_fn=limit, timeout=30)
        c.healthy(prog, "running under the limit")
        c.check(prog.stderr() == "", "nothing printed (%r)" % prog.stderr()[:300])


@timeout(120)
def case_two_instances(c):
    """Two programs on one display, each with its own window."""
    with xh.XSession() as s:
        a = c.start_window(s)
        b = c.start_window(s)
        c.check(a.wid != b.wid, "two windows")
        c.healthy(a, "the first instance")
        c.healthy(b, "the second instance")
        a.stop()
        time.sleep(0.5)
        c.healthy(b, "the second instance after the first has gone")


# ------------------------------------------------------ hostile set-ups

# How long a set-up that cannot serve may take to say so.
REFUSAL_SECONDS = 10
FRAME_HEIGHT = 350   # a 1x frame, in pixels


def others_can_run(path):
    """Whether a user of no group of the program's may run it where it lies:
    every folder on the way and the file itself open to others."""
    path = os.path.abspath(path)
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        if folder == "/":
            break
        folder = os.path.dirname(folder)
    return os.stat(path).st_mode & 0o005 == 0o005


def unused_uid():
    """A user id that no process has: a limit on its processes counts the
    program's threads alone, whatever else runs on the machine."""
    used = set()
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("Uid:"):
                        used.update(int(v) for v in line.split()[1:])
        except (OSError, ValueError):
            continue
    return next(uid for uid in range(random.randrange(50000, 60000), 65000) if uid not in used)


def as_stranger_with(processes):
    """An argv prefix: the program as a user id of its own, allowed
    `processes` processes and threads in all (the main thread is one)."""
    uid = unused_uid()
    return ["prlimit", "--nproc=%d:%d" % (processes, processes), "setpriv",
            "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "env", "XDG_RUNTIME_DIR="]


def lit_rows(img, top, right_margin):
    """The first and last rows below `top` with a pixel brighter than the
    black ground, left of the clock panel's column; None when all is dark."""
    rows = [y for y in range(top, img.height)
            if any(sum(img.pixel(x, y)) > 120 for x in range(0, img.width - right_margin, 2))]
    return (rows[0], rows[-1]) if rows else None


def lit_box(img, top, right_margin):
    """Left, top, right and bottom of the pixels brighter than the black
    ground below `top` and left of the clock panel's column, looked at on
    every other row and column; None when all is dark."""
    xs, ys = [], []
    for y in range(top, img.height, 2):
        row = [x for x in range(0, img.width - right_margin, 2) if sum(img.pixel(x, y)) > 120]
        if row:
            ys.append(y)
            xs += (row[0], row[-1])
    return (min(xs), ys[0], max(xs), ys[-1]) if ys else None


def robot_height_told(img, top, right_margin):
    """The robot's height in a shot, where the shot can tell it: None while
    the robot is dark or cut by an edge of the client area or by the clock
    panel's column (walking in, jumping, falling out), where any frame set
    can look short."""
    box = lit_box(img, top, right_margin)
    if box is None or box[0] <= 1 or box[1] <= top + 1 or box[3] >= img.height - 2 \
            or box[2] >= img.width - right_margin - 2:
        return None
    return box[3] - box[1] + 1


def doubled(img, top, right_margin):
    """Of the robot's pixels, the share that equal their right neighbour in
    the same pair of device columns: about all of them where a 1x picture
    was blown up to twice its pixels, far fewer in a picture of its own."""
    same = pairs = 0
    for y in range(top, img.height, 3):
        for x in range(0, img.width - right_margin - 1, 2):
            a, b = img.pixel(x, y), img.pixel(x + 1, y)
            if sum(a) > 120 and sum(b) > 120:
                pairs += 1
                same += a == b
    return same / pairs if pairs else 0.0


def scaled_shows(c, s, p, scale, what, screen, tall_robot=False, seconds=3.0, patience=12.0):
    """The window at a device pixel ratio `scale` shows what it should:
    within the screen, the clock panel (its size times the ratio) filling
    the lower right corner, the time changing and the robot on screen; with
    tall_robot, taller than any 1x frame can make it (the 2x frames)."""
    g = p.geometry()
    sw, sh = (int(v) for v in screen.split("x")[:2])
    frame = s.x("xprop", "-id", p.wid, "_NET_FRAME_EXTENTS")
    ext = [int(v) for v in re.findall(r"\d+", frame.split("=", 1)[-1])] if "=" in frame else [0] * 4
    c.check(g["x"] - ext[0] >= 0 and g["y"] - ext[2] >= 0
            and g["x"] + g["width"] + ext[1] <= sw and g["y"] + g["height"] + ext[3] <= sh,
            "%s: the window, frame and all, lies within the %s screen (%d x %d at %d, %d)"
            % (what, screen, g["width"], g["height"], g["x"], g["y"]))
    pw, ph, th = (round(v * scale) for v in (xh.PANEL_WIDTH, xh.PANEL_HEIGHT, xh.TIME_HEIGHT))
    times, robot, panel = set(), 0, "no shot"
    end = time.monotonic() + seconds + patience
    start = time.monotonic()
    while time.monotonic() < end:
        img = p.shot()
        w, h = img.width, img.height
        boxes = {"date": (w - pw, h - ph, w, h - th), "time": (w - pw, h - th, w, h)}
        panel = None
        for name, box in boxes.items():
            n = (box[2] - box[0]) * (box[3] - box[1])
            if img.count(*box, xh.is_blue) < 0.4 * n or img.count(*box, xh.is_yellow) < 3:
                panel = "%s box not blue with yellow text at %d x %d" % (name, box[2] - box[0],
                                                                         box[3] - box[1])
        times.add(img.region(*boxes["time"]))
        rows = lit_rows(img, xh.menu_height(img), pw)
        if rows:
            robot = max(robot, rows[1] - rows[0] + 1)
        tall = robot > FRAME_HEIGHT * 1.25 if tall_robot else robot > 0
        if (panel is None and len(times) >= 3 and tall
                and time.monotonic() - start >= seconds):
            break
        time.sleep(0.2)
    c.check(panel is None, "%s: the clock panel in the lower right corner (%s)"
            % (what, panel or "fine"))
    c.check(len(times) >= 3, "%s: the time box changes (%d pictures)" % (what, len(times)))
    c.check(robot > (FRAME_HEIGHT * 1.25 if tall_robot else 0),
            "%s: the robot shows%s (%d rows at most)"
            % (what, ", taller than a 1x frame" if tall_robot else "", robot))


def refuses(c, s, what, argv, env_extra, word):
    """The program ends within REFUSAL_SECONDS with status 1 and one line
    of its own that says `word`."""
    env = xh.changed_env(s.env, env_extra)
    try:
        r = subprocess.run(argv, env=env, capture_output=True, text=True,
                           timeout=REFUSAL_SECONDS, cwd=s.tmp.name)
    except subprocess.TimeoutExpired:
        c.check(False, "%s: still running after %d s" % (what, REFUSAL_SECONDS))
        return
    lines = [l for l in r.stderr.splitlines() if l.strip()]
    c.check(r.returncode == 1 and len(lines) == 1 and lines[0].startswith("mekkoro: ")
            and word in lines[0],
            "%s: status 1 (got %d) and one line saying %r: %r"
            % (what, r.returncode, word, r.stderr[:300]))


def flood_keys(c, s, p):
    """20,000 keys at 2,500 a second into the date box: the robot and the
    clock keep their pace while they come and after."""
    click_box(s, p, "date")
    keys = [random.Random(5).choice("abcdefghijklmnopqrstuvwxyz0123456789")
            for _ in range(20000)]
    fast = xh.FastKeys(s)
    sent = {}
    typist = threading.Thread(target=lambda: sent.setdefault(
        "took", fast.chords(keys, per_second=2500)))
    typist.start()
    try:
        time.sleep(2)   # text piles up first
        problems = xh.check_shows(p, 3.0, patience=0.0) if typist.is_alive() else ["flood over"]
    finally:
        typist.join()
        fast.close()
    c.check(not problems, "while the keys come: %s" % ("; ".join(problems) or "fine"))
    c.healthy(p, "right after %d keys in %.1f s" % (len(keys), sent.get("took", 0)),
              seconds=3.0)


def paste_japanese(c, s, p):
    """Japanese pasted into the time box shows as characters, not as the
    same empty box for each: two texts of different characters give two
    pictures. Each is shot twice, so that a shot the clock's next write
    came before counts for nothing."""
    def paste(text):
        clip = s.spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                       stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        clip.stdin.write(text.encode())
        clip.stdin.close()
        time.sleep(0.3)
        shots = []
        for _ in range(2):
            p.key("ctrl+a", "ctrl+v", delay=1)
            time.sleep(0.05)
            shots.append(xh.time_box(p.shot()))
        return shots[0] if shots[0] == shots[1] else None

    click_box(s, p, "time")
    # On a busy machine a pair of shots often straddles one of the clock's
    # writes, once a second; each text is pasted until one pair falls
    # between two writes.
    pictures = {"メメメメ": None, "ロロロロ": None}
    end = time.monotonic() + xh.PATIENCE
    while None in pictures.values() and time.monotonic() < end:
        for text in [t for t, picture in pictures.items() if picture is None]:
            pictures[text] = paste(text)
    if None in pictures.values():
        c.check(False, "no two shots of a pasted text between the clock's writes")
        return
    c.check(pictures["メメメメ"] != pictures["ロロロロ"],
            "メメメメ and ロロロロ pasted into the time box look different")


class Listener:
    """A listening Unix socket at `path`, served on a thread of its own until
    closed: each connection it takes goes to `take`."""

    def __init__(self, path):
        self.path = path
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(8)
        self.sock.settimeout(0.1)
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while self.running:
            try:
                conn, _ = self.sock.accept()
            except (socket.timeout, OSError):
                continue
            self.take(conn)

    def take(self, conn):
        conn.close()

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()


class Stranger(Listener):
    """Where a display server would be: takes every connection and then
    sends `greeting` (nothing: it never answers) and holds the connection
    open until closed."""

    def __init__(self, path, greeting=b""):
        self.greeting = greeting
        self.held = []
        super().__init__(path)

    def take(self, conn):
        self.held.append(conn)
        try:
            conn.sendall(self.greeting)
        except OSError:
            pass

    def close(self):
        super().close()
        for conn in self.held:
            conn.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass


# The strangers of the row being run, closed after it.
STRANGERS = []


def stranger_compositor(s):
    """WAYLAND_DISPLAY naming a socket that takes the connection and never
    answers."""
    path = os.path.join(s.tmp.name, "wayland-silent")
    STRANGERS.append(Stranger(path))
    return path


def stranger_x(greeting):
    """A DISPLAY whose socket takes the connection and sends `greeting`."""
    def make(s):
        rng = random.SystemRandom()
        for _ in range(50):
            number = rng.randrange(30000, 60000)
            path = "/tmp/.X11-unix/X%d" % number
            if os.path.exists(path) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            try:
                STRANGERS.append(Stranger(path, greeting))
            except OSError:
                continue
            return ":%d" % number
        raise Skip("no room for a socket in /tmp/.X11-unix")
    return make


# An X server's greeting that says yes and promises 256 kB more that never
# come; and bytes that are no greeting at all.
X_PROMISE = bytes([1, 0, 11, 0, 0, 0, 0xff, 0xff])
X_GARBAGE = bytes(random.Random(13).randrange(256) for _ in range(64))


def vm_peak(p):
    """The most address space the program has held so far, in bytes: an
    allocation counts there even where the kernel never gave it pages."""
    pid = p.window_pid or p.pid
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmPeak:"):
                return int(line.split()[1]) * 1024
    return 0


# What a window may take beyond the program's own at most, in screens full
# of pixels: its backing store, the ten frames, the stage's pictures of
# them, with room to spare.
SCREENS_OF_MEMORY = 40


def memory_bound(screen):
    width, height = (int(v) for v in screen.split("x")[:2])
    return SCREENS_OF_MEMORY * width * height * 4


def keeps_running(c, s, p):
    """Alive a while after its window came up."""
    time.sleep(2.5)
    c.check(p.alive(), "still running after 2.5 s (address space %d MB at most)"
            % (vm_peak(p) >> 20))


def desktop_scale_change(dpi, screen):
    """The desktop's Xft/DPI changes to `dpi` while the program runs, then
    back to 96: meanwhile it holds no more address space than before and
    what the screen can show, and it still shows what it should after."""
    def act(c, s, p):
        before = vm_peak(p)
        s.xsettings.set_dpi(dpi)
        time.sleep(3.0)
        peak = vm_peak(p)
        c.check(p.alive(), "alive at %d dpi" % dpi)
        c.check(peak <= before + memory_bound(screen),
                "at %d dpi: address space %d MB at most, %d MB before (bound %d MB more)"
                % (dpi, peak >> 20, before >> 20, memory_bound(screen) >> 20))
        s.xsettings.set_dpi(96)
        time.sleep(1.0)
        c.healthy(p, "back at 96 dpi")
    return act


def desktop_scale_too_large(dpi, screen):
    """The desktop's Xft/DPI changes to `dpi`, at which not one frame fits
    on the screen, while the program runs: it goes on without taking more
    than the screen can show, or ends with one line and status 1."""
    def act(c, s, p):
        before = vm_peak(p)
        s.xsettings.set_dpi(dpi)
        end = time.monotonic() + 4.0
        peak = before
        while time.monotonic() < end and p.alive():
            try:
                peak = max(peak, vm_peak(p))
            except OSError:
                break
            time.sleep(0.1)
        if p.alive():
            c.check(peak <= before + memory_bound(screen),
                    "at %d dpi: running, address space %d MB at most, %d MB before (bound %d "
                    "MB more)" % (dpi, peak >> 20, before >> 20, memory_bound(screen) >> 20))
            return
        p.proc.wait()
        lines = [l for l in p.stderr().split("-" * 20, 1)[0].splitlines() if l.strip()]
        c.check(p.proc.returncode == 1 and len(lines) == 1 and lines[0].startswith("mekkoro: "),
                "at %d dpi: ended with status 1 (got %s) and one line: %r"
                % (dpi, p.proc.returncode, p.stderr()[:300]))
    return act


# (what, screen, argv prefix (or what makes it), environment, what to do
#  then, how it must end: the scale of a window drawn right, the word of
#  the one line, or either)
HOSTILE = [
    ("QT_SCALE_FACTOR=-1", "1280x1024x24", [], {"QT_SCALE_FACTOR": "-1"}, None, 1),
    ("QT_SCALE_FACTOR=0", "1280x1024x24", [], {"QT_SCALE_FACTOR": "0"}, None, 1),
    ("QT_SCALE_FACTOR=0.5", "1280x1024x24", [], {"QT_SCALE_FACTOR": "0.5"}, None, 1),
    ("another user with 3 processes", "1280x1024x24", lambda: as_stranger_with(3), {}, None, 1),
    ("another user with 2 processes", "1280x1024x24", lambda: as_stranger_with(2), {}, None,
     "thread"),
    ("an 8-bit display", "1280x1024x8", [], {}, None, "8-bit colour"),
    # Within 100 MB the libraries alone take nearly 90: a window, or one
    # line if memory runs out after all.
    ("a 100 MB address space", "1280x1024x24", ["prlimit", "--as=104857600"], {}, None,
     "window or line"),
] + [
    # Tighter still, down to where the window's icon and the X stage's
    # pictures may be what memory runs out on, and the font lookups of
    # the window's first text layout (88 and 89 MB).
    ("a %d MB address space" % mb, "1280x1024x24", ["prlimit", "--as=%d" % (mb << 20)], {},
     None, "window or line") for mb in (88, 89, 92, 95, 98)
] + [
    ("a key flood into the date box", "1280x1024x24", [], {}, flood_keys, 1),
    ("Japanese in the time box", "1280x1024x24", [], {}, paste_japanese, 1),
    ("QT_SCALE_FACTOR=3 on 1920 x 1200", "1920x1200x24", [], {"QT_SCALE_FACTOR": "3"}, None, 3),
    ("no high-dpi scaling, Xft.dpi 192", "1280x1024x24", [],
     {"QT_ENABLE_HIGHDPI_SCALING": "0", "_XFT_DPI": "192"}, None, "tall"),
    ("a compositor that never answers, no X", "1280x1024x24", [],
     {"WAYLAND_DISPLAY": stranger_compositor, "DISPLAY": None}, None, "does not answer"),
    # As Qt goes on to X where no compositor can be reached at all.
    ("a compositor that never answers, and X", "1280x1024x24", [],
     {"WAYLAND_DISPLAY": stranger_compositor}, None, 1),
    ("an X server that never answers", "1280x1024x24", [],
     {"DISPLAY": stranger_x(b"")}, None, "does not answer"),
    ("an X server that promises more than it sends", "1280x1024x24", [],
     {"DISPLAY": stranger_x(X_PROMISE)}, None, "display"),
    ("an X server that sends garbage", "1280x1024x24", [],
     {"DISPLAY": stranger_x(X_GARBAGE)}, None, "display"),
    # Factors at which a frame of the robot cannot fit on the screen are
    # left out, as those below 1 are.
    ("QT_SCALE_FACTOR=64", "1280x1024x24", [], {"QT_SCALE_FACTOR": "64"}, None, 1),
    ("QT_SCALE_FACTOR=1000", "1280x1024x24", [], {"QT_SCALE_FACTOR": "1000"}, None, 1),
    ("QT_SCREEN_SCALE_FACTORS=1000", "1280x1024x24", [],
     {"QT_SCREEN_SCALE_FACTORS": "1000"}, None, 1),
    ("Xft.dpi 96000", "1280x1024x24", [], {"_XFT_DPI": "96000"}, keeps_running,
     "window or line"),
    ("Xft/DPI 192 while running", "1280x1024x24", [], {"_XSETTINGS_DPI": 96},
     desktop_scale_change(192, "1280x1024"), 1),
    ("Xft/DPI 9600 while running", "1280x1024x24", [], {"_XSETTINGS_DPI": 96},
     desktop_scale_too_large(9600, "1280x1024"), "ends or lives"),
]


@timeout(720)
def case_hostile(c):
    """Set-ups that try to break it: each ends in a window drawn right, or
    in one line and status 1 within 10 s."""
    for what, screen, prefix, env, act, want in HOSTILE:
        print("--    %s" % what, flush=True)
        if callable(prefix):
            prefix = prefix()
        if c.sanitized and prefix:
            # The sanitizers' shadow memory and their threads take more
            # than such limits leave.
            print("skip  %s: a sanitized build cannot run under these limits" % what)
            continue
        if "setpriv" in prefix and (os.geteuid() != 0 or not others_can_run(c.program)):
            print("skip  %s: needs root, and a program that other users may run" % what)
            continue
        env = dict(env)
        dpi = env.pop("_XFT_DPI", None)
        settings_dpi = env.pop("_XSETTINGS_DPI", None)
        with xh.XSession(wm=isinstance(want, int) or want == "tall", screen=screen) as s:
            s.xsettings = None
            try:
                if settings_dpi:
                    s.xsettings = XSettings(s.display)
                    s.xsettings.set_dpi(settings_dpi)
                hostile_row(c, s, what, screen, prefix, env, act, want, dpi)
            except Skip as why:
                print("skip  %s: %s" % (what, why))
            finally:
                if s.xsettings:
                    s.xsettings.close()
                while STRANGERS:
                    STRANGERS.pop().close()


def hostile_row(c, s, what, screen, prefix, env, act, want, dpi):
    """One row of HOSTILE, on its session s."""
    env = {k: v(s) if callable(v) else v for k, v in env.items()}
    if dpi:
        s.x("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
            "RESOURCE_MANAGER", "Xft.dpi:\t%s\n" % dpi, check=True)
    argv = prefix + [c.program]
    if isinstance(want, str) and want not in ("tall", "window or line", "ends or lives"):
        refuses(c, s, what, argv, env, want)
        return
    try:
        p = s.start(argv, env_extra=env, timeout=20)
    except RuntimeError as e:
        if want == "window or line" and "the program ended" in str(e):
            lines = [l for l in str(e).split(": ", 1)[-1].splitlines() if l.strip()]
            c.check("(status 1)" in str(e) and len(lines) == 1
                    and lines[0].startswith("mekkoro: "),
                    "%s: no window, but one line and status 1: %s" % (what, str(e)[:300]))
        else:
            c.check(False, "%s: no window: %s" % (what, str(e)[:300]))
        return
    if want == "window or line":
        want = 1
    p.activate()
    if want == "ends or lives":
        act(c, s, p)
        p.stop()
        return
    if act:
        act(c, s, p)
    elif want == 1:
        c.healthy(p, what)
    else:
        scaled_shows(c, s, p, 2 if want == "tall" else want, what, screen,
                     tall_robot=want == "tall")
    c.check(p.alive(), "%s: still running" % what)
    p.stop()


@timeout(150)
def case_ratio_change(c):
    """The desktop's Xft/DPI changes from 96 to 192 and back while the
    program runs, with the X server drawing the stage (depth 24) and with
    Qt drawing it (depth 16): the window follows, and the robot is drawn
    from the 2x frames within 3 s, from the 1x frames again after."""
    for depth in (24, 16):
        with xh.XSession(wm=False, screen="1280x1024x%d" % depth) as s:
            settings = XSettings(s.display)
            try:
                settings.set_dpi(96)
                p = s.start([c.program])
                c.healthy(p, "depth %d at 96 dpi" % depth)
                for dpi, scale in ((192, 2), (96, 1)):
                    what = "depth %d, %d dpi" % (depth, dpi)
                    before = p.geometry()
                    settings.set_dpi(dpi)
                    c.check(settle(p, lambda: p.geometry()["width"] != before["width"], 3.0),
                            "%s: the window follows within 3 s (%d -> %d pixels wide)"
                            % (what, before["width"], p.geometry()["width"]))
                    # Shots are taken first and looked at after, so that a
                    # slow look on a busy machine takes no shots away from
                    # the 3 s.
                    shots = []
                    end = time.monotonic() + 3.0
                    while time.monotonic() < end:
                        shots.append(p.shot())
                    margin = xh.PANEL_WIDTH * scale
                    heights = [robot_height_told(img, xh.menu_height(img), margin)
                               for img in shots]
                    told = [h for h in heights if h is not None]
                    # A robot that stayed at an edge all along is looked for
                    # a while longer: there a 1x robot tells itself as short.
                    late_end = time.monotonic() + xh.PATIENCE
                    while not told and time.monotonic() < late_end:
                        img = p.shot()
                        h = robot_height_told(img, xh.menu_height(img), margin)
                        if h is not None:
                            told.append(h)
                    tallest = max(told, default=0)
                    if scale == 2:
                        c.check(tallest > FRAME_HEIGHT * 1.25,
                                "%s: the robot taller than a 1x frame within 3 s (%d rows at "
                                "most in %d shots, %d of them whole)"
                                % (what, tallest, len(shots), sum(h is not None for h in heights)))
                        img = shots[-1]
                        share = doubled(img, xh.menu_height(img), xh.PANEL_WIDTH * scale)
                        c.check(share < 0.6, "%s: the robot's picture is not a 1x frame blown "
                                "up (%.0f %% of its pixels repeat their neighbour)"
                                % (what, 100 * share))
                        scaled_shows(c, s, p, 2, what, "1280x1024")
                    else:
                        # A shot taken while a repaint is half on screen may
                        # hold two places of the robot; a 2x frame alone is
                        # far taller.
                        c.check(0 < tallest <= FRAME_HEIGHT * 1.25,
                                "%s: the robot no taller than a 1x frame (%d rows)"
                                % (what, tallest))
                        c.healthy(p, what)
            finally:
                settings.close()


# ------------------------------------------------------------------ safety

def strace_calls(log):
    """(pid, syscall, arguments, result) of each finished call in an
    strace -f log."""
    calls = []
    pending = {}
    line_re = re.compile(r"^(\d+)\s+(.*)$")
    for raw in open(log, errors="replace"):
        m = line_re.match(raw.rstrip("\n"))
        if not m:
            continue
        pid, text = int(m.group(1)), m.group(2)
        if text.endswith("<unfinished ...>"):
            pending[pid] = text[:-len("<unfinished ...>")]
            continue
        r = re.match(r"^<\.\.\. \w+ resumed>(.*)$", text)
        if r:
            text = pending.pop(pid, "") + r.group(1)
        c = re.match(r"^(\w+)\((.*)\)\s+=\s+(-?\d+|\?|0x[0-9a-f]+)(.*)$", text)
        if c:
            calls.append((pid, c.group(1), c.group(2), c.group(3), c.group(4).strip()))
    return calls


WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")
CHANGING = ("mkdir", "mkdirat", "unlink", "unlinkat", "rename", "renameat", "renameat2",
            "link", "linkat", "symlink", "symlinkat", "chmod", "fchmodat", "truncate",
            "creat", "utimensat", "chown", "fchownat", "mknod", "mknodat")
# What Qt, fontconfig and Xlib may read in the home folder.
HOME_READS = (".cache/fontconfig/", ".config/fontconfig/", ".fonts.conf", ".fonts/",
              ".local/share/fonts/", ".Xdefaults", ".Xauthority", ".icons/",
              ".local/share/icons/", ".config/QtProject/qtlogging.ini")


def first_path(args):
    m = re.search(r'"((?:[^"\\]|\\.)*)"', args)
    return m.group(1) if m else None


def font_cache_dirs(home):
    """Where fontconfig keeps the font cache it shares with every program."""
    return ("/var/cache/fontconfig/", home.rstrip("/") + "/.cache/fontconfig/")


def judge_trace(calls, program, project, home, bus=None):
    """Complaints about an strace log of the program, the files it opened,
    and the font cache files that fontconfig refreshed on its behalf. `bus`
    is the path of the session bus socket, which accessibility may use."""
    bad, opened, font_cache = [], set(), set()
    project = project.rstrip("/") + "/"
    home = home.rstrip("/") + "/"
    caches = font_cache_dirs(home)
    first_exec = True
    for pid, name, args, result, _ in calls:
        ok = result not in ("?",) and not result.startswith("-")
        path = first_path(args) or ""
        if name == "execve":
            if first_exec and path == program:
                first_exec = False
                continue
            argv = re.findall(r'"((?:[^"\\]|\\.)*)"', args)[1:4]
            bad.append("starts another program: %s %s" % (os.path.basename(path), " ".join(argv)))
            continue
        if ok and path.startswith(caches) and (name in CHANGING or any(
                f in args for f in WRITE_FLAGS)):
            # Not the program's own file: fontconfig rewrites its shared
            # cache when it finds it out of date, for whichever program.
            font_cache.add(path)
            continue
        if name in ("open", "openat", "openat2", "creat") and ok:
            opened.add(path)
            if path != "/dev/null" and (name == "creat" or any(f in args for f in WRITE_FLAGS)):
                bad.append("opens for writing: %s %s" % (path, args))
        if name in CHANGING and ok:
            bad.append("changes the file system: %s(%s)" % (name, args[:120]))
        # Qt looks at the program's own folder for its qt.conf and plugins.
        if ok and path.startswith(project) and not (name in ("access", "newfstatat", "statx",
                                                             "stat", "readlink")
                                                    and path == os.path.dirname(program)):
            bad.append("uses a file of the project: %s(%s)" % (name, path))
        if ok and path.startswith(home) and not any(path.startswith(home + r)
                                                    for r in HOME_READS):
            bad.append("uses the home folder: %s(%s)" % (name, path))
        if name == "socket" and ok and not args.startswith("AF_UNIX"):
            bad.append("opens a network socket: socket(%s)" % args)
        if name in ("bind", "listen", "accept", "accept4") and ok:
            bad.append("serves a socket: %s(%s)" % (name, args[:120]))
        if name in ("connect", "sendto", "sendmsg") and "sa_family=" in args:
            to_bus = bus is not None and 'sa_family=AF_UNIX, sun_path="%s"' % bus in args
            if not to_bus and not re.search(
                    r'sa_family=AF_UNIX, sun_path=@?"/tmp/\.X11-unix/X\d+"', args):
                bad.append("connects beyond the display: %s(%s) = %s" % (name, args[:160], result))
    return bad, sorted(opened), sorted(font_cache)


def traced(c, s, args, env_extra=None):
    log = os.path.join(s.tmp.name, "strace-%d.log" % len(os.listdir(s.tmp.name)))
    argv = ["strace", "-f", "-qq", "-o", log, "-e", "trace=%file,%network,execve",
            c.program] + list(args)
    return s.start(argv, env_extra=env_extra), log


def strace_works():
    r = subprocess.run(["strace", "-qq", "-e", "trace=execve", "true"], capture_output=True)
    return r.returncode == 0


class FakeBus(Listener):
    """Where a session bus would be; it counts the connections made to it
    and closes each at once."""

    def __init__(self, path):
        self.connections = 0
        super().__init__(path)

    def take(self, conn):
        self.connections += 1
        conn.close()


@timeout(240)
def case_files_and_network(c):
    """Run under strace: no file of its own, nothing written, nothing in the
    home folder, no socket but the display's and the session bus's, no
    other program started. Without a bus address it starts no bus."""
    if not strace_works():
        raise Skip("strace cannot trace here")
    with xh.XSession() as s:
        home = os.path.join(s.tmp.name, "home")
        os.mkdir(home)
        env = {"HOME": home, "XDG_CONFIG_HOME": None, "XDG_CACHE_HOME": None,
               "XDG_DATA_HOME": None}
        # A machine whose fonts were installed without their cache being
        # built has fontconfig write it on the first run of any program.
        if shutil.which("fc-cache"):
            subprocess.run(["fc-cache"], env=xh.changed_env(os.environ, env),
                           capture_output=True, timeout=120)
        bus = FakeBus(os.path.join(s.tmp.name, "bus"))
        try:
            for what, bus_env, bus_path in (
                    ("no session bus", {"DBUS_SESSION_BUS_ADDRESS": None}, None),
                    ("a session bus", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus.path},
                     bus.path)):
                p, log = traced(c, s, [], {**env, **bus_env})
                c.healthy(p, "%s: running under strace" % what)
                # The menu commands and a resize, so that their code runs too.
                p.activate()
                p.key("alt+m", "alt+j", "alt+k", "alt+l", "alt+n")
                p.resize(450, 560)
                time.sleep(1.5)
                s.x("wmctrl", "-i", "-c", p.wid)
                c.check(settle(p, lambda: not p.alive()),
                        "%s: ends when its window is closed" % what)
                bad, opened, font_cache = judge_trace(strace_calls(log), c.program, c.project,
                                                      home, bus_path)
                for f in font_cache:
                    print("note  fontconfig refreshed its shared cache: %s" % f)
                folders = sorted({os.path.dirname(f) for f in opened})
                print("note  %s: opened %d files in %d folders:" % (what, len(opened), len(folders)))
                for f in folders:
                    print("note      %s" % f)
                for b in sorted(set(bad)):
                    c.check(False, "%s: %s" % (what, b))
                c.check(not bad, "%s: no file, socket or program beyond the above" % what)
        finally:
            bus.close()


@timeout(90)
def case_session_bus(c):
    """A session bus in the environment: the accessibility bridge asks it,
    and the program starts as quickly as without one even when the bus
    turns every connection away."""
    with xh.XSession() as s:
        # The same start without a bus, on the same loaded or idle machine,
        # is the measure: a call that waited for the bus's answer would add
        # the 25 s a D-Bus call waits for its reply.
        t = time.monotonic()
        s.start([c.program]).stop()
        plain = time.monotonic() - t
        bus = FakeBus(os.path.join(s.tmp.name, "bus"))
        try:
            t = time.monotonic()
            p = s.start([c.program], env_extra={
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus.path})
            took = time.monotonic() - t
            c.check(took < plain + 10, "the window appears in %.1f s (%.1f s without a bus)"
                    % (took, plain))
            c.healthy(p, "running with a session bus about")
            c.check(bus.connections >= 1,
                    "the session bus is asked (%d connections)" % bus.connections)
        finally:
            bus.close()


ODD_ARGS = [
    ["--help"], ["/etc/passwd"], ["-platform", "offscreen"], ["-display", ":987"],
    ["-reverse"], ["-style", "windows"], ["-geometry", "10x10+900+900"],
    ["-qwindowgeometry", "10x10"], ["-qwindowtitle", "other"], ["-title", "other"],
    ["-stylesheet", "/etc/passwd"], ["-session", "nothing"], ["--version", "-v"],
    ["-platformtheme", "none"], ["-plugin", "evdevtablet"], ["-nograb"],
    ["-fontengine", "freetype"], ["-qmljsdebugger=port:1234"], ["-name", "other"],
    ["-", "--", "mekkoro.gif", "日本語", ""],
]


def menu_bar(img):
    return img.region(0, 0, img.width, xh.menu_height(img))


def drawn(p):
    """A shot of the window once it has drawn its menu bar: on a loaded
    machine the first repaint can come a while after the window is mapped."""
    last = p.shot()
    end = time.monotonic() + xh.PATIENCE
    while time.monotonic() < end:
        time.sleep(0.2)
        img = p.shot()
        if xh.menu_height(img) > 0 and menu_bar(img) == menu_bar(last):
            return img
        last = img
    return last


def same_window(c, s, args, plain_shot, log=None):
    what = " ".join(repr(a) if not a or " " in a else a for a in args)
    try:
        p, log = traced(c, s, args) if log else (s.start([c.program] + args), None)
    except RuntimeError as e:
        c.check(False, "%s: no window on the display: %s" % (what, str(e)[:300]))
        return None
    settle(p, lambda: (p.geometry()["width"], p.geometry()["height"])
           == (plain_shot.width, plain_shot.height) and menu_bar(p.shot()) == menu_bar(plain_shot))
    g = p.geometry()
    name = s.x("xprop", "-id", p.wid, "WM_NAME").strip()
    img = p.shot()
    good = ((g["width"], g["height"]) == (plain_shot.width, plain_shot.height)
            and menu_bar(img) == menu_bar(plain_shot) and xh.CAPTION in name)
    c.check(good, "%s: the same window (%d x %d, %s, menu bar %s)" % (
        what, g["width"], g["height"], name.split("=", 1)[-1].strip(),
        "the same" if menu_bar(img) == menu_bar(plain_shot) else "different"))
    time.sleep(0.3)
    c.check(p.stderr() == "" and p.stdout() == "", "%s: nothing printed (stderr %r)"
            % (what, p.stderr()[:200]))
    return p, log


@timeout(240)
def case_command_line(c):
    """Whatever is on the command line, including what Qt itself would
    take: the same window, nothing printed, no argument's file opened."""
    if not strace_works():
        raise Skip("strace cannot trace here")
    with xh.XSession() as s:
        plain = c.start_window(s)
        plain_shot = drawn(plain)
        plain.stop()
        for args in ODD_ARGS:
            got = same_window(c, s, args, plain_shot)
            if got:
                got[0].stop()
        every = [a for args in ODD_ARGS if "-platform" not in args and "-display" not in args
                 for a in args]
        got = same_window(c, s, every, plain_shot, log=True)
        if got:
            p, log = got
            c.healthy(p, "running with all of them")
            p.stop()
            touched = [(n, first_path(a)) for _, n, a, r, _ in strace_calls(log)
                       if first_path(a) in ("/etc/passwd", "mekkoro.gif", "日本語", "nothing")]
            c.check(not touched, "no file named on the command line is touched: %s" % touched)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program")
    parser.add_argument("--project", default=os.path.join(os.path.dirname(
        os.path.abspath(__file__)), "..", "..", "..", ".."),
        help="the project's folder, whose files the program must not use")
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--faketime", help="libfaketime.so.1 (found if not given)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--timeouts", action="store_true",
                        help="each case's name and ctest time limit, one a line")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    if args.list:
        for name, fn in CASES.items():
            print("%-18s %s" % (name, fn.__doc__.split("\n")[0]))
        return 0
    if args.timeouts:
        for name, fn in CASES.items():
            print(name, getattr(fn, "timeout", DEFAULT_TIMEOUT))
        return 0
    unknown = [name for name in args.cases if name not in CASES]
    if unknown:
        parser.error("no case named %s" % ", ".join(unknown))
    global FAKETIME_LIB
    FAKETIME_LIB = args.faketime or find_faketime()
    if not args.program:
        parser.error("--program is needed")
    for tool in ("Xvfb", "openbox", "xdotool", "xwd", "xwininfo", "wmctrl", "xclip", "xprop"):
        if not shutil.which(tool):
            print("skip  %s is not installed" % tool)
            return SKIP
    names = args.cases or list(CASES)
    failed = skipped = 0
    for name in names:
        print("== %s: %s" % (name, CASES[name].__doc__.split("\n")[0]), flush=True)
        case = Case(os.path.abspath(args.program), os.path.abspath(args.project),
                    args.sanitized)
        try:
            CASES[name](case)
        except Skip as why:
            print("skip  %s" % why)
            skipped += 1
            continue
        except Exception as e:  # a broken step is a failure of the case
            case.failures.append("%s: %s" % (type(e).__name__, e))
            print("FAIL  %s: %s" % (type(e).__name__, e))
        failed += bool(case.failures)
    if failed:
        return 1
    return SKIP if skipped == len(names) else 0


if __name__ == "__main__":
    sys.exit(main())

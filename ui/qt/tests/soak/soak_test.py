#!/usr/bin/env python3
"""The real window for a long while under Xvfb and openbox, with menu
commands, clicks, resizes and maximise/restore at random times. Passes when
the program never ends, its ticks keep coming (the robot's area keeps
changing), its clock keeps going (the time box changes every second), and
its resident memory, read at one and the same window size, grows by at most
256 KB from the end of the first minute to the end of the run. The figure
checked is the anonymous part (the heap and the stacks): what a leak grows.
The rest is shared libraries, paged in as code paths are first used, and the
window's shared-memory picture, which keeps the size of the largest window
seen; both are printed. The commands make any size from 1 x 1 up; a window
too small to show the clock's text or the robot is first given a size that
shows them before its health is judged.

    soak_test.py --program PATH [--seconds N] [--seed S] [--no-memory-check]

N is 1800 (30 minutes) unless given, at most 86400 (24 hours).
"""

import argparse
import os
import random
import statistics
import sys
import time

import xharness as xh

GROWTH_LIMIT_KB = 256
WARM_UP = 60.0
HEALTH_EVERY = 20.0


def normal_rss(s, p):
    """Resident memory in kB at a fixed normal window size, after the
    window has settled: the median of five readings."""
    p.wm_state("remove", "maximized_vert", "maximized_horz")
    s.x("wmctrl", "-i", "-a", p.wid)
    p.resize(400, 520)
    time.sleep(2.0)
    values = []
    for _ in range(5):
        values.append(p.status()["VmRSS"])
        time.sleep(0.3)
    return statistics.median(values), p.status()


def make_roomy(p, rng):
    """Gives the window a random size that shows the whole clock panel
    below the menu bar and room beside and above it for the robot, unless
    it has one: a window a few pixels high shows the bottom of the time box
    only, without its text."""
    img = p.shot()
    client_height = img.height - xh.menu_height(img)
    if img.width >= 2 * xh.PANEL_WIDTH and client_height >= 2 * xh.PANEL_HEIGHT:
        return 0
    p.wm_state("remove", "maximized_vert", "maximized_horz")
    p.resize(rng.randint(400, 1200), rng.randint(300, 950))
    return 1


def act(s, p, rng, counts):
    what = rng.choice(["key", "key", "key", "click", "resize", "maximise", "restore"])
    counts[what] = counts.get(what, 0) + 1
    if what == "key":
        p.activate()
        p.key("alt+" + rng.choice("jklnm"))
    elif what == "click":
        # One of the five menu items along the menu bar.
        x = rng.choice([30, 130, 210, 272, 322])
        s.x("xdotool", "mousemove", "--window", p.wid, str(x), "9", "click", "1")
    elif what == "resize":
        p.resize(rng.randint(1, 1200), rng.randint(1, 950))
    elif what == "maximise":
        p.wm_state("add", "maximized_vert", "maximized_horz")
    else:
        p.wm_state("remove", "maximized_vert", "maximized_horz")
        s.x("wmctrl", "-i", "-a", p.wid)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", required=True)
    parser.add_argument("--seconds", type=float, default=1800)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--no-memory-check", action="store_true",
                        help="for sanitized builds, whose allocator keeps freed memory")
    args = parser.parse_args()
    seconds = max(WARM_UP + 20, min(args.seconds, 86400))
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    print("soak: %.0f s, seed %d" % (seconds, seed), flush=True)

    failures = []
    counts = {}
    with xh.XSession() as s:
        p = s.start([os.path.abspath(args.program)])
        p.activate()
        start = time.monotonic()
        next_health = start + HEALTH_EVERY
        baseline = None
        checks = 0
        resized = 0
        peak = 0
        while True:
            now = time.monotonic()
            if not p.alive():
                failures.append("the program ended after %.0f s (status %s): %s"
                                % (now - start, p.proc.returncode, p.stderr()[-500:]))
                break
            if baseline is None and now - start >= WARM_UP:
                baseline, status = normal_rss(s, p)
                baseline_anon = status["RssAnon"]
                print("soak: after %.0f s resident %d kB (anonymous %d kB)"
                      % (now - start, baseline, status["RssAnon"]), flush=True)
            if now >= next_health:
                resized += make_roomy(p, rng)
                problems = xh.check_shows(p, 2.5)
                checks += 1
                if problems:
                    failures.append("at %.0f s: %s" % (now - start, "; ".join(problems)))
                    break
                next_health = time.monotonic() + HEALTH_EVERY
            if now - start >= seconds:
                break
            peak = max(peak, p.status()["VmRSS"])
            act(s, p, rng, counts)
            time.sleep(rng.uniform(0.05, 1.5))

        if not failures:
            resized += make_roomy(p, rng)
            problems = xh.check_shows(p, 2.5)
            checks += 1
            if problems:
                failures.append("at the end: " + "; ".join(problems))
        if not failures:
            final, status = normal_rss(s, p)
            growth = status["RssAnon"] - baseline_anon
            print("soak: at the end resident %d kB (%+d kB; anonymous %d kB, %+d kB), "
                  "peak %d kB" % (final, final - baseline, status["RssAnon"], growth, peak),
                  flush=True)
            if growth > GROWTH_LIMIT_KB and not args.no_memory_check:
                failures.append("anonymous resident memory grew by %d kB after the first "
                                "minute (at most %d kB)" % (growth, GROWTH_LIMIT_KB))
        print("soak: %d actions %s, %d health checks (%d of them after a resize to show "
              "the panel)" % (sum(counts.values()), dict(sorted(counts.items())), checks,
                              resized), flush=True)
    for f in failures:
        print("FAIL  " + f)
    print("ok    soak" if not failures else "soak failed (seed %d)" % seed)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

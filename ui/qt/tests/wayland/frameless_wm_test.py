#!/usr/bin/env python3
"""The real window under a window manager that publishes no frame extents:
an X client of weston's Xwayland. Where the frame cannot be learnt, each
size level must give the same size every time, over any number of round
trips, and never a window too narrow for its menu bar.

    frameless_wm_test.py --probe PATH
"""

import argparse
import os
import shutil
import sys
import time

import wlharness
from probe_client import SKIP, Probe, check, run_failed, summary


# ＋ and － in turn, three round trips between levels 0 and 1, then one
# through the maximised level.
STEPS = (["mnu_Bigger", "mnu_Smaller"] * 3
         + ["mnu_Bigger", "mnu_Bigger", "mnu_Smaller", "mnu_Smaller"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--probe", required=True)
    args = parser.parse_args()
    if not shutil.which("weston") or not shutil.which("Xwayland"):
        print("skip  weston or Xwayland is not installed")
        return SKIP
    try:
        with wlharness.WestonSession(xwayland=True) as weston:
            probe = Probe(args.probe, weston.x_env())
            try:
                probe.expect("ready", 30)
                sizes = {"0": set(), "1": set()}
                level = 0
                for n, item in enumerate(STEPS):
                    probe.command("click " + item, "clicked")
                    level += 1 if item == "mnu_Bigger" else -1
                    want = str(level)
                    probe.until(lambda r: r["level"] == want and
                                (r["maximized"] == "1") == (want == "2"), 30)
                    # What the window manager makes of the size asked for.
                    time.sleep(0.5)
                    r = probe.report()
                    client_w = int(r["client"].split("x")[0])
                    check(client_w >= int(r["menuwidth"]),
                          "step %d (%s, level %s): client %s holds the menu bar's %s pixels"
                          % (n + 1, item, r["level"], r["client"], r["menuwidth"]))
                    if want in sizes:
                        sizes[want].add(r["client"])
                for level, seen in sizes.items():
                    check(len(seen) == 1, "level %s gives the same client size every time: %s"
                          % (level, sorted(seen)))
                probe.send("quit")
                check(probe.proc.wait(timeout=15) == 0, "the probe ends with status 0")
            finally:
                probe.stop()
    except Exception as error:
        run_failed(error)
    return summary()


if __name__ == "__main__":
    sys.exit(main())

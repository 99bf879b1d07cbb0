"""The high-dpi picture tests on a real Wayland compositor at output scale
2: weston's headless backend in a private runtime folder, started and
stopped by its process id. The window tests must run there, not skip.

    wayland_scale_test.py TESTS_BINARY
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


QT_WAYLAND_RACE = "wl_proxy_unref: Assertion `proxy->refcount > 0' failed"


def main():
    tests = sys.argv[1]
    runtime = tempfile.mkdtemp(prefix="mekkoro-wl-")
    os.chmod(runtime, 0o700)
    socket = "mekkoro-wayland"
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                        "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR")}
    env["XDG_RUNTIME_DIR"] = runtime
    log = open(os.path.join(runtime, "weston.log"), "w")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + socket,
                               "--scale=2", "--width=1600", "--height=1200", "--idle-time=0",
                               "--shell=desktop-shell.so"],
                              env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        end = time.monotonic() + 20
        while not os.path.exists(os.path.join(runtime, socket)):
            if weston.poll() is not None or time.monotonic() > end:
                log.flush()
                print(open(os.path.join(runtime, "weston.log")).read())
                print("weston did not start")
                return 1
            time.sleep(0.05)
        env["MEKKORO_TEST_WAYLAND_DISPLAY"] = socket
        # Qt's painting at this scale; the stage's own surfaces have a run
        # of their own (wayland/on_wayland.py --scale=2).
        env["MEKKORO_QT_PAINTS_STAGE"] = "1"
        # The Wayland client library and the graphics plugins Qt loads for
        # it keep memory for the life of the process; the offscreen runs of
        # the same tests check the program's own for leaks.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
        run = subprocess.run([tests, "--gtest_filter=HighDpi*"], env=env, capture_output=True,
                             text=True, timeout=120)
        if run.returncode == -signal.SIGABRT and QT_WAYLAND_RACE in run.stderr:
            # Qt 6.4's Wayland client now and then drops one of its own
            # objects twice between its event threads, and libwayland
            # aborts; that is not the window's doing, so once more.
            print(run.stderr, file=sys.stderr)
            print("Qt's Wayland client aborted in libwayland (%s): once more" % QT_WAYLAND_RACE)
            run = subprocess.run([tests, "--gtest_filter=HighDpi*"], env=env, capture_output=True,
                                 text=True, timeout=120)
        print(run.stdout)
        print(run.stderr, file=sys.stderr)
        if run.returncode != 0:
            return 1
        if "needs device pixel ratio" in run.stdout or "half pixels of a scale-2 output" in run.stdout:
            print("the picture tests skipped: the window's device pixel ratio is not 2")
            return 1
        return 0
    finally:
        if weston.poll() is None:
            weston.send_signal(signal.SIGTERM)
            try:
                weston.wait(10)
            except subprocess.TimeoutExpired:
                weston.kill()
                weston.wait()
        log.close()
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

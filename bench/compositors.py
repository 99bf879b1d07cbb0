"""The Wayland compositors the program is measured under, each started
fresh for one run and stopped by its process id: weston (headless, pixman),
mutter nested and kwin_wayland windowed (both on an Xvfb of their own,
whose CPU counts with theirs) and sway (headless, pixman, as an
unprivileged user). Python standard library only."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import wlharness
import xharness as xh

NAMES = ("weston", "mutter", "kwin", "sway")
# One output of this size everywhere.
WIDTH, HEIGHT = 1024, 768


def missing(name):
    """Why that compositor cannot run here, or None."""
    tools = {"weston": ["weston"], "mutter": ["mutter", "dbus-run-session", "Xvfb"],
             "kwin": ["kwin_wayland", "dbus-run-session", "Xvfb"], "sway": ["sway"]}[name]
    gone = [t for t in tools if not shutil.which(t)]
    if gone:
        return "%s missing (scripts/install-deps bench)" % ", ".join(gone)
    if name == "sway" and os.getuid() == 0 and wlharness.sway_user() is None:
        return "no unprivileged user to run sway as"
    return None


def _wait_for(path, proc, what, log, seconds=30):
    end = time.monotonic() + seconds
    while not os.path.exists(path):
        if proc.poll() is not None or time.monotonic() > end:
            raise RuntimeError("%s did not start: %s" % (what, _tail(log)))
        time.sleep(0.05)


def _tail(log):
    log.seek(0)
    return log.read()[-800:]


def _comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


class Session:
    """A compositor for the life of a with-block. `env` reaches it; the
    program runs with `preexec` (None, or a change of user); `server_pids()`
    are the processes whose CPU is the compositor's, `xvfb` the X server it
    draws into where it has one."""

    server = ""         # what the server column counts

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="mekkoro-comp-")
        os.chmod(self.tmp.name, 0o755)
        self.env = None
        self.preexec = None
        self.xvfb = None

    # Starts in _start, and whatever happens stops in close.
    __enter__ = xh.XSession.__enter__
    __exit__ = xh.XSession.__exit__

    def xvfb_pids(self):
        return [self.xvfb.pid] if self.xvfb is not None else []

    def close(self):
        self.tmp.cleanup()


class Weston(Session):
    server = "weston"

    def __init__(self, scale=1):
        super().__init__()
        self.scale = scale

    def _start(self):
        # The output keeps its size in surface pixels at any scale.
        self.w = wlharness.WestonSession(width=WIDTH * self.scale, height=HEIGHT * self.scale,
                                         pictures=True, scale=self.scale)
        self.w.__enter__()
        self.env = self.w.env

    def server_pids(self):
        return [self.w.proc.pid]

    def shot(self, path):
        # weston-screenshooter writes into the folder it runs in.
        where = tempfile.mkdtemp(dir=self.tmp.name)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=where, capture_output=True,
                       timeout=30)
        taken = [f for f in os.listdir(where) if f.endswith(".png")]
        if taken:
            shutil.copyfile(os.path.join(where, taken[0]), path)
        return bool(taken)

    def close(self):
        if getattr(self, "w", None) is not None:
            self.w.close()
        super().close()


class NestedOnX(Session):
    """A compositor that shows its output in a window on an Xvfb of its own,
    under a D-Bus session of its own (dbus-run-session), which ends with
    it. Its CPU is that of every process of the session and of the Xvfb."""

    comm = ""

    def __init__(self, scale=1):
        super().__init__()
        self.scale = scale

    def _start(self):
        self.xvfb, display = xh.start_xvfb("%dx%dx24" % ((WIDTH + 64) * self.scale,
                                                        (HEIGHT + 64) * self.scale))
        runtime = os.path.join(self.tmp.name, "runtime")
        os.makedirs(runtime, 0o700)
        self.env = dict(PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=self.tmp.name,
                        XDG_RUNTIME_DIR=runtime, LANG=os.environ.get("LANG", "C.UTF-8"))
        self.display = display
        self.log = open(os.path.join(self.tmp.name, "compositor.log"), "w+")
        self.proc = subprocess.Popen(["dbus-run-session", "--"] + self.argv(),
                                     env=dict(self.env, DISPLAY=display, **self.extra_env()),
                                     stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        _wait_for(os.path.join(runtime, self.socket), self.proc, self.comm, self.log)
        self.env.update(WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland")
        self.main = None
        end = time.monotonic() + 10
        while self.main is None:
            found = [p for p in xh.descendants(self.proc.pid) if _comm(p) == self.comm]
            if found:
                self.main = found[0]
            elif time.monotonic() > end:
                raise RuntimeError("no %s process under dbus-run-session" % self.comm)
            else:
                time.sleep(0.05)

    def extra_env(self):
        return {}

    def server_pids(self):
        return [self.proc.pid] + xh.descendants(self.proc.pid) + self.xvfb_pids()

    def shot(self, path):
        r = subprocess.run(["import", "-window", "root", path], env=dict(self.env, DISPLAY=self.display),
                           capture_output=True, timeout=60)
        return r.returncode == 0

    def close(self):
        proc = getattr(self, "proc", None)
        if proc is not None and proc.poll() is None:
            # The compositor first, so that dbus-run-session ends its bus
            # and itself; whatever is left after that by its id.
            if getattr(self, "main", None):
                try:
                    os.kill(self.main, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
            xh._kill(proc)
        if getattr(self, "log", None) is not None:
            self.log.close()
        xh._kill(self.xvfb)
        self.xvfb = None
        super().close()


class Mutter(NestedOnX):
    server = "mutter + Xvfb"
    comm = "mutter"
    socket = "mekkoro-mutter"

    def argv(self):
        return ["mutter", "--nested", "--wayland", "--no-x11", "--wayland-display=" + self.socket]

    def extra_env(self):
        return {"MUTTER_DEBUG_DUMMY_MODE_SPECS": "%dx%d" % (WIDTH * self.scale, HEIGHT * self.scale),
                "MUTTER_DEBUG_DUMMY_MONITOR_SCALES": str(self.scale)}


class Kwin(NestedOnX):
    server = "kwin + Xvfb"
    comm = "kwin_wayland"
    socket = "mekkoro-kwin"

    def argv(self):
        # The packaged binary carries a file capability, which a container
        # refuses to exec; a plain copy carries none.
        copy = os.path.join(self.tmp.name, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), copy)
        os.chmod(copy, 0o755)
        return [copy, "--x11-display", self.display, "--socket", self.socket,
                "--width", str(WIDTH), "--height", str(HEIGHT), "--scale", str(self.scale),
                "--no-lockscreen",
                "--no-global-shortcuts", "--no-kactivities"]

    def extra_env(self):
        # Its OpenGL compositing needs pixmaps bound to EGL images, which
        # Mesa's software driver on Xvfb lacks; it then draws with QPainter
        # anyway, and asking for that makes each run the same.
        return {"KWIN_COMPOSE": "Q"}


class Sway(Session):
    server = "sway"

    def __init__(self, scale=1):
        super().__init__()
        self.scale = scale

    def _start(self):
        self.uid = wlharness.sway_user()
        # Floating, as a dialog or a window the user floats is: the same
        # size as under the others instead of the whole output.
        self.s = wlharness.SwaySession(self.uid, WIDTH * self.scale, HEIGHT * self.scale, floating="メッコロ",
                                      scales=(self.scale,))
        self.s.__enter__()
        self.env = self.s.env
        self.preexec = self.s.demote

    def server_pids(self):
        return [self.s.proc.pid]

    def shot(self, path):
        data = subprocess.run(["grim", "-t", "ppm", "-o", "HEADLESS-1", "-"], env=self.env,
                              capture_output=True, timeout=30, preexec_fn=self.preexec).stdout
        if not data:
            return False
        return subprocess.run(["convert", "ppm:-", path], input=data,
                              capture_output=True).returncode == 0

    def close(self):
        if getattr(self, "s", None) is not None:
            self.s.close()
        super().close()


PACKAGES = {"weston": "weston", "mutter": "mutter", "kwin": "kwin-wayland", "sway": "sway"}


def version(name):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", PACKAGES[name]],
                          capture_output=True, text=True).stdout or "?"


SESSIONS = {"weston": Weston, "mutter": Mutter, "kwin": Kwin, "sway": Sway}

# What the stage and the window's frame look for, as the registry names them.
WANTED = ("wl_subcompositor", "wl_shm", "wp_viewporter", "wp_single_pixel_buffer_manager_v1",
          "zxdg_decoration_manager_v1")


def protocols(log):
    """From a WAYLAND_DEBUG=1 log of the program: the globals of WANTED the
    compositor offers, whether the stage made its subsurfaces and cut any
    with a viewport, and the decoration mode the compositor chose (None
    where it offers none)."""
    offered = set(re.findall(r'wl_registry@\d+\.global\(\d+, "(\w+)", \d+\)', log))
    modes = re.findall(r"zxdg_toplevel_decoration_v1@\d+\.configure\((\d)\)", log)
    mode = {"1": "client-side", "2": "server-side"}.get(modes[-1]) if modes else None
    stage = re.search(r"-> wl_subcompositor@\d+\.get_subsurface", log) is not None
    cut = re.search(r"-> wp_viewport@\d+\.set_source", log) is not None
    return {"offered": [w for w in WANTED if w in offered], "stage": stage, "cut": cut,
            "decoration": mode}

"""A private Wayland compositor for the scripts that drive the real window:
weston with its headless back end in a runtime folder of its own, sway
headless, or kwin_wayland shown on an Xvfb of its own, each stopped by its
process id. Python standard library only."""

import argparse
import contextlib
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time

import xharness

SOCKET = "mekkoro-wl"
# What a test that is skipped ends with (CTest's SKIP_RETURN_CODE).
SKIP_CODE = 77


class WestonSession:
    """weston for the life of a with-block; `env` reaches it."""

    def __init__(self, width=1024, height=768, xwayland=False, on_x=None, scale=1, pictures=False):
        """With xwayland, weston also runs an X server for X clients, whose
        window manager publishes no frame extents; `display` names it.
        With on_x (an X display name), weston shows its output in a window
        on that X server instead of headless, and takes its pointer and
        keys from there: what XTest sends it reaches its clients as real
        input, with the serials that moving and resizing need. With pictures,
        weston draws with pixman and lets any client take screenshots
        (weston-screenshooter), on a plain background without a panel."""
        self.width, self.height = width, height
        self.xwayland = xwayland
        self.on_x = on_x
        self.pictures = pictures
        self.scale = scale
        self.display = None
        self.tmp = tempfile.TemporaryDirectory(prefix="mekkoro-wl-")
        self.proc = None
        self.log = None
        self.env = None

    # Starts in _start, and whatever happens stops in close.
    __enter__ = xharness.XSession.__enter__
    __exit__ = xharness.XSession.__exit__

    def _start(self):
        runtime = os.path.join(self.tmp.name, "runtime")
        config = os.path.join(self.tmp.name, "config")
        os.makedirs(runtime, 0o700)
        os.makedirs(config)
        self.env = xharness.clean_env()
        self.env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config)
        self.log = open(os.path.join(self.tmp.name, "weston.log"), "w+")
        backend = ["--backend=headless-backend.so"]
        env = self.env
        if self.on_x:
            backend = ["--backend=x11-backend.so", "--use-pixman", "--scale=%d" % self.scale]
            env = dict(self.env, DISPLAY=self.on_x)
        elif self.scale != 1:
            backend.append("--scale=%d" % self.scale)
        if self.pictures:
            ini = os.path.join(self.tmp.name, "weston.ini")
            with open(ini, "w") as f:
                f.write("[shell]\npanel-position=none\nbackground-color=0xff406080\n"
                        "startup-animation=none\nanimation=none\nclose-animation=none\n"
                        "focus-animation=none\n")
            backend += ["--use-pixman", "--debug", "--config=" + ini]
        self.proc = subprocess.Popen(
            ["weston"] + backend + ["--socket=" + SOCKET,
             "--width=%d" % self.width, "--height=%d" % self.height, "--idle-time=0"]
            + (["--xwayland"] if self.xwayland else []),
            env=env, stdout=self.log, stderr=subprocess.STDOUT)
        socket = os.path.join(runtime, SOCKET)
        end = time.monotonic() + 20
        while not os.path.exists(socket):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise RuntimeError("weston did not start: %s" % self.said()[-600:])
            time.sleep(0.05)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        self.env["QT_QPA_PLATFORM"] = "wayland"
        while self.xwayland and self.display is None:
            m = re.search(r"xserver listening on display (:\d+)", self.said())
            if m:
                self.display = m.group(1)
            elif self.proc.poll() is not None or time.monotonic() > end:
                raise RuntimeError("weston's X server did not start: %s" % self.said()[-600:])
            else:
                time.sleep(0.05)

    def x_env(self):
        """The environment of an X client of weston's X server."""
        env = dict(self.env, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY")
        return env

    def said(self):
        if self.log is None:
            return ""
        self.log.seek(0)
        return self.log.read()

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def close(self):
        xharness._kill(self.proc)
        self.proc = None
        if self.log is not None:
            self.log.close()
            self.log = None
        if self.tmp is not None:
            self.tmp.cleanup()
            self.tmp = None


def sway_user():
    """The user to run sway as: this one, or `nobody` where this is root
    (sway will not run as root); None where there is no such user."""
    if os.getuid() != 0:
        return os.getuid()
    try:
        return pwd.getpwnam("nobody").pw_uid
    except KeyError:
        return None


@contextlib.contextmanager
def reachable_copy(path, prefix):
    """A copy of the program at `path`, for the life of a with-block, in a
    folder of its own that every user can reach (the build tree may lie
    where sway's user cannot); yields (copy, folder)."""
    with tempfile.TemporaryDirectory(prefix=prefix) as tmp:
        os.chmod(tmp, 0o755)
        copy = os.path.join(tmp, os.path.basename(path))
        shutil.copy(path, copy)
        os.chmod(copy, 0o755)
        yield copy, tmp


def run_under_sway(run, prefix, check):
    """The body of a test that runs the program (--program PATH) under
    sway: skipped (SKIP_CODE) where sway, swaymsg or grim is missing or
    there is no user to run sway as; else run(copy, uid) with a copy every
    user can reach, a step that raises counting as a failure through
    `check`. None once it has run."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    for tool in ("sway", "swaymsg", "grim"):
        if not shutil.which(tool):
            print("skip  %s is not installed" % tool)
            return SKIP_CODE
    uid = sway_user()
    if uid is None:
        print("skip  no unprivileged user to run sway as")
        return SKIP_CODE
    with reachable_copy(args.program, prefix) as (program, _):
        try:
            run(program, uid)
        except Exception as error:   # a broken step is a failure
            check(False, "%s: %s" % (type(error).__name__, error))
    return None


class SwaySession:
    """sway with its headless back end and pixman, for the life of a
    with-block, run as the unprivileged user `uid` (sway will not run as
    root), with a runtime folder that user owns. New windows captioned
    `floating` float, as a dialog or a window the user floats does. `env`
    reaches it; `demote` makes a child process that user too."""

    def __init__(self, uid, width=1280, height=800, floating=None, scales=(1,)):
        self.uid = uid
        self.width, self.height = width, height
        self.floating = floating
        # One output HEADLESS-1, HEADLESS-2, ... a scale, side by side.
        self.scales = scales
        self.tmp = tempfile.TemporaryDirectory(prefix="mekkoro-sway-")
        self.proc = None
        self.log = None
        self.env = None

    __enter__ = xharness.XSession.__enter__
    __exit__ = xharness.XSession.__exit__

    def demote(self):
        if os.getuid() == self.uid:
            return
        os.setgroups([])
        os.setgid(self.uid)
        os.setuid(self.uid)

    def _start(self):
        os.chmod(self.tmp.name, 0o755)
        runtime = os.path.join(self.tmp.name, "runtime")
        os.makedirs(runtime, 0o700)
        os.chown(runtime, self.uid, self.uid)
        config = os.path.join(self.tmp.name, "config")
        with open(config, "w") as f:
            x = 0
            for n, scale in enumerate(self.scales, 1):
                f.write("output HEADLESS-%d resolution %dx%d position %d 0 scale %s\n"
                        % (n, self.width, self.height, x, scale))
                x += int(self.width / scale)
            if self.floating:
                f.write('for_window [title="%s"] floating enable\n' % self.floating)
        self.env = dict(PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=self.tmp.name,
                        XDG_RUNTIME_DIR=runtime)
        self.log = open(os.path.join(self.tmp.name, "sway.log"), "w+")
        self.proc = subprocess.Popen(
            ["sway", "-c", config],
            env=dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                     WLR_LIBINPUT_NO_DEVICES="1", WLR_HEADLESS_OUTPUTS=str(len(self.scales))),
            stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=self.demote)
        end = time.monotonic() + 20
        while not any(name.startswith("wayland-") and not name.endswith(".lock")
                      for name in os.listdir(runtime)):
            if self.proc.poll() is not None or time.monotonic() > end:
                raise RuntimeError("sway did not start: %s" % self.said()[-600:])
            time.sleep(0.05)
        socket = [n for n in os.listdir(runtime) if n.startswith("wayland-")
                  and not n.endswith(".lock")][0]
        self.env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")

    def msg(self, *args):
        """swaymsg's answer to a command or a query, as text."""
        runtime = self.env["XDG_RUNTIME_DIR"]
        sockets = [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")]
        if not sockets:
            raise RuntimeError("sway has no IPC socket")
        return subprocess.run(["swaymsg", "-s", os.path.join(runtime, sockets[0])] + list(args),
                              capture_output=True, text=True, timeout=10).stdout

    def shot(self, output):
        """The output's picture in its device pixels, through grim."""
        data = subprocess.run(["grim", "-t", "ppm", "-o", output, "-"], env=self.env,
                              capture_output=True, timeout=30, preexec_fn=self.demote).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        if not header:
            raise RuntimeError("grim returned no picture of %s" % output)
        width, height = int(header.group(1)), int(header.group(2))
        return xharness.Image(width, height, data[header.end():header.end() + width * height * 3])

    def floating_size(self, title):
        """The size sway has given the floating window of that caption, or
        None while it has none: sway floats a window only once it is
        mapped, and then configures it again."""
        runtime = self.env["XDG_RUNTIME_DIR"]
        sockets = [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")]
        if not sockets:
            return None
        result = subprocess.run(["swaymsg", "-s", os.path.join(runtime, sockets[0]), "-r",
                                 "-t", "get_tree"], capture_output=True, text=True, timeout=10)
        try:
            tree = json.loads(result.stdout)
        except ValueError:
            return None
        todo = [tree]
        while todo:
            node = todo.pop()
            if node.get("type") == "floating_con" and node.get("name") == title:
                rect = node.get("window_rect", {})
                return rect.get("width"), rect.get("height")
            todo += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def client_env(self):
        """`env` with SWAYSOCK, as sway gives the programs it starts."""
        runtime = self.env["XDG_RUNTIME_DIR"]
        sockets = [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")]
        if not sockets:
            raise RuntimeError("sway has no IPC socket")
        return dict(self.env, SWAYSOCK=os.path.join(runtime, sockets[0]))

    def floating_boxes(self, title):
        """Of the floating window of that caption, as (x, y, width, height):
        its box with sway's frame and title bar, its own surface, and its
        workspace's usable area; or None while sway shows no such window."""
        tree = json.loads(self.msg("-r", "-t", "get_tree") or "{}")
        todo = [(tree, None)]
        while todo:
            node, area = todo.pop()
            if node.get("type") == "workspace":
                area = node["rect"]
            if node.get("type") == "floating_con" and node.get("name") == title:
                r, w, d = node["rect"], node["window_rect"], node["deco_rect"]
                box = lambda v: (v["x"], v["y"], v["width"], v["height"])
                outer = (r["x"], r["y"] - d["height"], r["width"], r["height"] + d["height"])
                inner = (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
                return outer, inner, box(area)
            todo += [(n, area) for n in node.get("nodes", []) + node.get("floating_nodes", [])]
        return None

    said = WestonSession.said
    alive = WestonSession.alive
    close = WestonSession.close


class KwinSession:
    """kwin_wayland for the life of a with-block, its one output of
    width x height shown in a window on an Xvfb of the same size, under a
    D-Bus session of its own (dbus-run-session), through which KWin's own
    scripts report where its windows are. `env` reaches it."""

    # KWin's scripts print to its log, with this in front.
    MARK = "mekkoro-window"

    def __init__(self, width=1024, height=768):
        self.width, self.height = width, height
        self.tmp = tempfile.TemporaryDirectory(prefix="mekkoro-kwin-")
        self.xvfb = None
        self.proc = None
        self.main = None
        self.log = None
        self.env = None
        self.asked = 0

    __enter__ = xharness.XSession.__enter__
    __exit__ = xharness.XSession.__exit__

    def _start(self):
        self.xvfb, self.display = xharness.start_xvfb("%dx%dx24" % (self.width, self.height))
        runtime = os.path.join(self.tmp.name, "runtime")
        os.makedirs(runtime, 0o700)
        self.env = dict(PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=self.tmp.name,
                        XDG_RUNTIME_DIR=runtime, LANG=os.environ.get("LANG", "C.UTF-8"))
        # The packaged binary carries a file capability, which a container
        # refuses to exec; a plain copy carries none.
        kwin = os.path.join(self.tmp.name, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        self.bus_file = os.path.join(self.tmp.name, "bus")
        self.log = open(os.path.join(self.tmp.name, "kwin.log"), "w+")
        # Its OpenGL compositing needs what Mesa's software driver on Xvfb
        # lacks; it then paints with QPainter anyway, and asking for that
        # makes each run the same.
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c",
             'echo "$DBUS_SESSION_BUS_ADDRESS" > "$0"; exec "$@"', self.bus_file,
             kwin, "--x11-display", self.display, "--socket", SOCKET,
             "--width", str(self.width), "--height", str(self.height), "--no-lockscreen",
             "--no-global-shortcuts", "--no-kactivities"],
            env=dict(self.env, DISPLAY=self.display, KWIN_COMPOSE="Q",
                     QT_LOGGING_RULES="kwin_scripting.debug=true"),
            stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        socket = os.path.join(runtime, SOCKET)
        end = time.monotonic() + 30
        while not os.path.exists(socket) or self.main is None:
            found = [p for p in xharness.descendants(self.proc.pid) if _comm(p) == "kwin_wayland"]
            self.main = found[0] if found else None
            if self.proc.poll() is not None or time.monotonic() > end:
                raise RuntimeError("kwin_wayland did not start: %s" % self.said()[-600:])
            time.sleep(0.05)
        self.env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")

    def _bus(self, *args):
        with open(self.bus_file) as f:
            address = f.read().strip()
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin"]
                              + list(args), env=dict(self.env, DBUS_SESSION_BUS_ADDRESS=address),
                              capture_output=True, text=True, timeout=20).stdout

    def _script(self, body):
        """Runs `body` as a KWin script and returns the lines it printed."""
        self.asked += 1
        name = "mekkoro%d" % self.asked
        script = os.path.join(self.tmp.name, name + ".js")
        mine = "%s %d " % (self.MARK, self.asked)
        with open(script, "w") as f:
            f.write("function say(text) { print(%s + text); }\n%s\nsay(\"end\");\n"
                    % (json.dumps(mine), body))
        loaded = re.search(r"int32 (-?\d+)", self._bus(
            "/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + script, "string:" + name))
        if not loaded or int(loaded.group(1)) < 0:
            raise RuntimeError("KWin did not load a script: %s" % self.said()[-600:])
        self._bus("/%s" % loaded.group(1), "org.kde.kwin.Script.run")
        end = time.monotonic() + 10
        try:
            while True:
                lines = [l.split(mine, 1)[1] for l in self.said().splitlines() if mine in l]
                if "end" in lines:
                    break
                if time.monotonic() > end:
                    raise RuntimeError("KWin's script did not report: %s" % self.said()[-600:])
                time.sleep(0.05)
        finally:
            self._bus("/Scripting", "org.kde.kwin.Scripting.unloadScript", "string:" + name)
        return [l for l in lines if l != "end"]

    def window(self, caption):
        """KWin's own report of the window of that caption, each as (x, y,
        width, height): its frame, KWin's title bar included; its own
        surface; the usable area it is placed in. None while KWin has no
        such window."""
        found = self._script("""
function box(r) { return [r.x, r.y, r.width, r.height].join(","); }
var all = workspace.clientList();
for (var i = 0; i < all.length; i++) {
    var w = all[i];
    if (w.caption != %s) continue;
    say(box(w.frameGeometry) + " " + box(w.bufferGeometry) + " "
        + box(workspace.clientArea(KWin.PlacementArea, w)));
}""" % json.dumps(caption))
        if not found:
            return None
        return tuple(tuple(int(float(v)) for v in part.split(",")) for part in found[0].split())

    def minimise(self, caption, minimised=True):
        """Minimises the window of that caption as KWin's title bar button
        does (or brings it back); whether KWin had such a window."""
        return bool(self._script("""
var all = workspace.clientList();
for (var i = 0; i < all.length; i++) {
    if (all[i].caption != %s) continue;
    all[i].minimized = %s;
    say("done");
}""" % (json.dumps(caption), "true" if minimised else "false")))

    def shot(self):
        """The output's picture, from the window KWin shows it in."""
        return xharness.screenshot(type("X", (), {"env": dict(self.env, DISPLAY=self.display)}))

    said = WestonSession.said

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            # KWin first, so that dbus-run-session ends its bus and itself;
            # whatever is left after that by its id.
            if self.main is not None:
                try:
                    os.kill(self.main, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        xharness._kill(self.proc)
        self.proc = None
        xharness._kill(self.xvfb)
        self.xvfb = None
        if self.log is not None:
            self.log.close()
            self.log = None
        if self.tmp is not None:
            self.tmp.cleanup()
            self.tmp = None


def _comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""

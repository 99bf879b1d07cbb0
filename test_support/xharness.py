"""A private X display for the scripts that drive the real window: Xvfb
(and openbox where a window manager matters) started on a free display
number and stopped by their process ids, the program started on it, its
window found, screenshots of it read from xwd, and pixel probes that tell
whether the window still shows what it should. Python standard library only.
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

def _design_place(name):
    """A control's design place in twips (left, top, width, height), read
    from the window's design, ui/design.h, where the program takes it."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "ui", "design.h")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    number = r"\s*(-?[\d.]+)\s*"
    found = re.search(r'"%s",\s*\{%s,%s,%s,%s\}' % ((re.escape(name),) + (number,) * 4), text)
    if not found:
        raise RuntimeError("%s: no design place for %s" % (path, name))
    return tuple(float(v) for v in found.groups())


# What the window shows, in pixels of its client area; the displays here
# have 96 dpi, 15 twips a pixel.
_TWIPS_PER_PIXEL = 15
PANEL_WIDTH = round(_design_place("txt_Date")[2] / _TWIPS_PER_PIXEL)  # both clock boxes
DATE_HEIGHT = round(_design_place("txt_Date")[3] / _TWIPS_PER_PIXEL)
TIME_HEIGHT = round(_design_place("txt_Time")[3] / _TWIPS_PER_PIXEL)
PANEL_HEIGHT = DATE_HEIGHT + TIME_HEIGHT
PANEL_BLUE = (0, 0, 192)
CAPTION = "メッコロ"

# How long a step waits on the display, the window manager or the program
# before it counts as failed: a loaded machine can keep each of them from
# running for seconds. A working step ends its wait as soon as it is done.
PATIENCE = 30.0

# Variables of the developer's session that must not reach a test.
_DROPPED = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
            "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "XAUTHORITY",
            "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XDG_SESSION_TYPE",
            "QT_STYLE_OVERRIDE", "QT_FONT_DPI", "FAKETIME", "LD_PRELOAD")


def clean_env():
    return {k: v for k, v in os.environ.items() if k not in _DROPPED}


def _kill(proc):
    # A wrapper's children (strace's tracee) first, each by its id.
    if proc is not None and proc.poll() is None:
        for pid in reversed(descendants(proc.pid)):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    if proc is not None and proc.poll() is None:
        try:
            proc.send_signal(signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def start_xvfb(screen="1280x1024x24"):
    """Starts Xvfb on a display of its own and waits until it takes clients;
    returns the process and the display name. Each try takes a random
    display number: servers that parallel tests start at the same moment
    with -displayfd can collide on one, and a client may then reach the
    other test's server."""
    rng = random.SystemRandom()
    for _ in range(20):
        number = rng.randrange(200, 30000)
        if os.path.exists("/tmp/.X%d-lock" % number) or \
                os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        display = ":%d" % number
        proc = subprocess.Popen(["Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp",
                                 "-dpi", "96", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = clean_env()
        env["DISPLAY"] = display
        end = time.monotonic() + PATIENCE
        while proc.poll() is None and time.monotonic() < end:
            if subprocess.run(["xprop", "-root", "-len", "1"], env=env,
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.05)
        # Still ours: a server that lost the number to another has ended.
        time.sleep(0.1)
        if proc.poll() is None and subprocess.run(
                ["xprop", "-root", "-len", "1"], env=env, capture_output=True).returncode == 0:
            return proc, display
        _kill(proc)
    raise RuntimeError("Xvfb did not start")


def start_openbox(env, log=subprocess.DEVNULL):
    """Starts openbox on env's display and returns it once it answers
    requests. openbox names its check window early in its start-up, and what
    reaches it before its event loop runs can lie unread until some later
    event comes; a window mapped then would stay unmapped. So it is asked to
    show the desktop and to stop, again and again, until it says it has."""
    proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log,
                            stderr=subprocess.STDOUT)

    def root(prop):
        return subprocess.run(["xprop", "-root", prop], env=env, capture_output=True,
                              text=True).stdout

    def until(done, ask=None):
        end = time.monotonic() + PATIENCE
        while not done():
            if time.monotonic() > end or proc.poll() is not None:
                _kill(proc)
                raise RuntimeError("openbox did not start")
            if ask:
                subprocess.run(ask, env=env, capture_output=True)
            time.sleep(0.05)

    until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in root("_NET_SUPPORTING_WM_CHECK"))
    for state, value in (("on", "= 1"), ("off", "= 0")):
        until(lambda: root("_NET_SHOWING_DESKTOP").strip().endswith(value),
              ["wmctrl", "-k", state])
    return proc


def changed_env(base, changes):
    """A copy of the environment `base` with `changes` made: a value of None
    removes that variable."""
    env = dict(base)
    for k, v in (changes or {}).items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


class XSession:
    """Xvfb, and openbox when wm is true, for the life of a with-block."""

    def __init__(self, wm=True, screen="1280x1024x24"):
        self.wm = wm
        self.screen = screen
        self.xvfb = None
        self.openbox = None
        self.openbox_log = None
        self.env = None
        self.display = None
        self.tmp = tempfile.TemporaryDirectory(prefix="mekkoro-x-")
        self._children = []

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        self.xvfb, self.display = start_xvfb(self.screen)
        self.env = clean_env()
        self.env["DISPLAY"] = self.display
        runtime = os.path.join(self.tmp.name, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self._start_wm()

    def _start_wm(self):
        if self.wm:
            self.openbox_log = open(os.path.join(self.tmp.name, "openbox.log"), "w+b")
            self.openbox = start_openbox(self.env, self.openbox_log)

    def close(self):
        for proc in reversed(self._children):
            _kill(proc)
        _kill(self.openbox)
        _kill(self.xvfb)
        self.openbox = self.xvfb = None
        if self.openbox_log is not None:
            self.openbox_log.close()
        self.tmp.cleanup()

    def x(self, *args, timeout=30, check=False, input=None):
        """Runs an X client on this display and returns its stdout."""
        result = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                timeout=timeout, input=input)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (args[0], result.stderr.strip()))
        return result.stdout

    def spawn(self, argv, env=None, **kw):
        """Starts a helper process that close() kills by its id."""
        proc = subprocess.Popen(argv, env=env or self.env, **kw)
        self._children.append(proc)
        return proc

    def start(self, argv, env_extra=None, env=None, wait_window=True, timeout=60,
              preexec_fn=None):
        """Starts the program on this display; returns a Program."""
        prog = Program(self, argv, changed_env(env or self.env, env_extra), preexec_fn)
        self._children.append(prog.proc)
        if wait_window:
            prog.wait_window(timeout)
        return prog


class Program:
    def __init__(self, session, argv, env, preexec_fn=None):
        self.session = session
        self.out = tempfile.TemporaryFile()
        self.err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.out, stderr=self.err, preexec_fn=preexec_fn)
        self.pid = self.proc.pid
        self.window_pid = None
        self.wid = None

    def alive(self):
        return self.proc.poll() is None

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")

    def stdout(self):
        self.out.seek(0)
        return self.out.read().decode(errors="replace")

    def wait_window(self, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.alive():
                raise RuntimeError("the program ended (status %s): %s"
                                   % (self.proc.returncode, self.stderr().strip()))
            # The program itself or, under a wrapper such as strace, a
            # process it started.
            for pid in [self.pid] + descendants(self.pid):
                ids = self.session.x("xdotool", "search", "--all", "--onlyvisible",
                                     "--pid", str(pid)).split()
                wid = top_level(self.session.x, ids, strict=True)
                if wid:
                    self.wid = wid
                    self.window_pid = pid
                    return self.wid
            time.sleep(0.05)
        raise RuntimeError("no window of the program appeared within %.0f s\n%s"
                           % (timeout, self.why_no_window()))

    def why_no_window(self):
        """What the program, the window manager and the display are doing,
        for a window that does not come."""
        lines = []
        try:
            for what, proc in (("program", self.proc), ("window manager", self.session.openbox)):
                if proc is not None and proc.poll() is None:
                    lines.append("%s %d:" % (what, proc.pid))
                    lines += waits(proc.pid)
                elif proc is not None:
                    lines.append("%s ended with status %s" % (what, proc.returncode))
            tree = self.session.x("xwininfo", "-root", "-children", timeout=10).splitlines()
            lines += [l.strip() for l in tree if l.strip().startswith("0x")]
            ours = [l.split()[0] for l in tree if CAPTION in l]
            for wid in ours:
                lines.append("window %s: %s" % (wid, map_state(self.session, wid)))
                lines += self.session.x("xprop", "-id", wid, timeout=10).splitlines()
            if self.session.openbox is not None:
                # A window manager that sat on the window's requests takes
                # them up when any event reaches it.
                self.session.x("xprop", "-root", "-f", "_MEKKORO_NUDGE", "32c", "-set",
                               "_MEKKORO_NUDGE", "1")
                time.sleep(2)
                lines += ["window %s after an event for the window manager: %s"
                          % (wid, map_state(self.session, wid)) for wid in ours]
                self.session.openbox_log.seek(0)
                lines.append("openbox said: %r" % self.session.openbox_log.read()[-800:])
            lines.append("the program said: %r" % self.stderr()[-500:])
        except (OSError, subprocess.SubprocessError) as e:
            lines.append("(looking further failed: %s)" % e)
        return "\n".join(lines)

    def stop(self):
        _kill(self.proc)

    # /proc figures
    def status(self):
        """VmRSS and RssAnon in kB."""
        values = {}
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                    values[key] = int(rest.split()[0])
        return values

    def cpu_ticks(self):
        return cpu_ticks(self.pid)

    # the window
    def geometry(self):
        return geometry(self.session, self.wid)

    def shot(self):
        return screenshot(self.session, self.wid)

    def activate(self):
        self.session.x("xdotool", "windowactivate", "--sync", self.wid, timeout=60)

    def key(self, *keys, delay=12):
        self.session.x("xdotool", "key", "--clearmodifiers", "--delay", str(delay), *keys,
                       timeout=120)

    def resize(self, w, h):
        self.session.x("xdotool", "windowsize", self.wid, str(w), str(h))

    def wm_state(self, action, *props):
        self.session.x("wmctrl", "-i", "-r", self.wid, "-b", ",".join((action,) + props))


def top_level(run, ids, strict=False):
    """Of the X windows `ids` of one program, its top-level window: the
    one captioned. The program's native child windows (the clock boxes in
    front of the stage on X) carry the same process id but another name.
    `run` runs an X client and returns its output."""
    for wid in ids:
        if run("xdotool", "getwindowname", wid).strip() == CAPTION:
            return wid
    return None if strict or not ids else ids[0]


def map_state(session, wid):
    info = session.x("xwininfo", "-id", wid, timeout=10)
    return " ".join(l.strip() for l in info.splitlines() if "Map State" in l)


def waits(pid):
    """Where each thread of a process waits: its kernel wait and, where gdb
    is at hand, its backtrace."""
    lines = []
    for tid in sorted(os.listdir("/proc/%d/task" % pid)):
        base = "/proc/%d/task/%s/" % (pid, tid)
        try:
            with open(base + "comm") as f, open(base + "wchan") as g:
                lines.append("  thread %s %s waits in %s" % (tid, f.read().strip(), g.read()))
        except OSError:
            pass
    if shutil.which("gdb"):
        r = subprocess.run(["gdb", "-batch", "-p", str(pid), "-ex", "thread apply all bt 25"],
                           capture_output=True, text=True, timeout=60)
        lines += ["  " + l for l in r.stdout.splitlines()
                  if l.startswith(("#", "Thread")) and " in ?? ()" not in l]
    return lines


def descendants(pid):
    found = []
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, tid)) as f:
                for child in f.read().split():
                    found.append(int(child))
                    found.extend(descendants(int(child)))
    except OSError:
        pass
    return found


def cpu_ticks(pid):
    """utime + stime of a process, in clock ticks."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def geometry(session, wid):
    # On a loaded machine a query can come back empty while the server is
    # busy with the window; ask again before giving up.
    end = time.monotonic() + PATIENCE
    while True:
        info = session.x("xwininfo", "-id", wid)
        if "Absolute upper-left X" in info:
            break
        if time.monotonic() > end:
            raise RuntimeError("xwininfo cannot read window %s" % wid)
        time.sleep(0.1)
    get = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
    return {"x": get("Absolute upper-left X"), "y": get("Absolute upper-left Y"),
            "width": get("Width"), "height": get("Height"),
            "mapped": "IsViewable" in info}


class Image:
    """An RGB screenshot: width, height and a bytes object of 3 bytes a pixel."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """The bytes of a rectangle, clipped to the image."""
        x0, y0 = max(0, x0), max(0, y0)
        x1, y1 = min(self.width, x1), min(self.height, y1)
        if x1 <= x0 or y1 <= y0:
            return b""
        return b"".join(self.rgb[3 * (y * self.width + x0):3 * (y * self.width + x1)]
                        for y in range(y0, y1))

    def count(self, x0, y0, x1, y1, predicate):
        data = self.region(x0, y0, x1, y1)
        return sum(1 for i in range(0, len(data), 3)
                   if predicate(data[i], data[i + 1], data[i + 2]))


def parse_xwd(data):
    h = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bpp, bpl, ncolors = h[7], h[11], h[12], h[19]
    start = header_size + 12 * ncolors
    if bpp == 16:
        return _parse_xwd16(data, start, width, height, bpl, byte_order, tuple(h[14:17]))
    if bpp != 32:
        raise RuntimeError("xwd: %d bits per pixel is not handled" % bpp)
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = data[start + y * bpl:start + y * bpl + 4 * width]
        out = rgb[3 * width * y:3 * width * (y + 1)]
        if byte_order == 0:   # B G R x
            out[0::3], out[1::3], out[2::3] = row[2::4], row[1::4], row[0::4]
        else:                 # x R G B
            out[0::3], out[1::3], out[2::3] = row[1::4], row[2::4], row[3::4]
        rgb[3 * width * y:3 * width * (y + 1)] = out
    return Image(width, height, bytes(rgb))


_WIDE = {}


def _parse_xwd16(data, start, width, height, bpl, byte_order, masks):
    """A 16-bit TrueColor picture (depth 15 or 16), each channel widened to
    8 bits the way the server's colours are."""
    import array
    if masks not in _WIDE:
        def channel(v, mask):
            shift = (mask & -mask).bit_length() - 1
            top = mask >> shift
            return ((v & mask) >> shift) * 255 // top
        _WIDE[masks] = [bytes((channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2])))
                        for v in range(65536)]
    wide = _WIDE[masks]
    rows = []
    for y in range(height):
        row = array.array("H", data[start + y * bpl:start + y * bpl + 2 * width])
        if (byte_order == 0) != (sys.byteorder == "little"):
            row.byteswap()
        rows.append(b"".join(wide[v] for v in row))
    return Image(width, height, b"".join(rows))


def screenshot(session, wid="root"):
    # While the window manager is busy with the window (a burst of size
    # changes, say) xwd can fail or return an odd picture; ask again.
    args = ["xwd", "-silent"] + (["-root"] if wid == "root" else ["-id", wid])
    end = time.monotonic() + PATIENCE
    while True:
        data = subprocess.run(args, env=session.env, capture_output=True, timeout=60).stdout
        try:
            if len(data) < 100:
                raise RuntimeError("xwd returned no image")
            return parse_xwd(data)
        except RuntimeError:
            if time.monotonic() > end:
                raise
            time.sleep(0.2)


# Pixel probes of the window's own picture.

def is_blue(r, g, b):
    return r < 40 and g < 40 and 150 <= b <= 230


def is_yellow(r, g, b):
    return r > 150 and g > 150 and b < 110


def panel_ok(img, client_top=0):
    """The clock panel fills the lower right corner: mostly blue with some
    yellow text in each box. Returns (ok, why)."""
    w, h = img.width, img.height
    x0 = w - PANEL_WIDTH
    date = (x0, h - PANEL_HEIGHT, w, h - TIME_HEIGHT)
    time_ = (x0, h - TIME_HEIGHT, w, h)
    for name, box in (("date", date), ("time", time_)):
        if box[1] < client_top:
            continue   # a window too low for the panel puts it under the menu bar
        n = (box[2] - box[0]) * (box[3] - box[1])
        blue = img.count(*box, is_blue)
        yellow = img.count(*box, is_yellow)
        if blue < 0.4 * n:
            return False, "%s box: only %d of %d pixels blue" % (name, blue, n)
        if yellow < 3:
            return False, "%s box: no yellow text" % name
    # Just left of and above the panel the window is not blue.
    if x0 - 3 >= 0 and is_blue(*img.pixel(x0 - 3, h - 5)):
        return False, "blue left of the panel: the panel is not at the right edge"
    if h - PANEL_HEIGHT - 3 >= client_top and is_blue(*img.pixel(w - 5, h - PANEL_HEIGHT - 3)):
        return False, "blue above the panel: the panel is not at the bottom edge"
    return True, "clock panel in the lower right corner"


def time_box(img):
    return img.region(img.width - PANEL_WIDTH, img.height - TIME_HEIGHT, img.width, img.height)


def date_box(img):
    return img.region(img.width - PANEL_WIDTH, img.height - PANEL_HEIGHT, img.width,
                      img.height - TIME_HEIGHT)


def menu_height(img):
    """Rows at the top that belong to the menu bar: the first row, from the
    top, that is black at the left end of the window and black or the
    panel's blue at the right end (in a window too low for the panel, the
    panel reaches up to the menu bar)."""
    for y in range(min(img.height, 80)):
        right = img.pixel(img.width - 1, y)
        if img.pixel(0, y) == (0, 0, 0) and (right == (0, 0, 0) or is_blue(*right)):
            return y
    return 0


def scene(img, top):
    """The client area without the clock panel: the robot's part."""
    w, h = img.width, img.height
    upper = img.region(0, top, w, h - PANEL_HEIGHT)
    lower = img.region(0, h - PANEL_HEIGHT, w - PANEL_WIDTH, h)
    return upper + lower


_LIT = bytes(0 if v <= 24 else 1 for v in range(256))


def lit(data):
    """Pixels brighter than the black ground."""
    ones = data.translate(_LIT)
    # Each byte is 0 or 1, so or-ing the three channels as big integers
    # marks each lit pixel with one bit.
    mask = (int.from_bytes(ones[0::3], "big") | int.from_bytes(ones[1::3], "big")
            | int.from_bytes(ones[2::3], "big"))
    return mask.bit_count()


class _Look:
    """What check_shows keeps of one screenshot: when it was taken, at which
    size, and what its parts showed (a digest of the robot's area, not the
    picture: a long look at a maximised window would hold gigabytes)."""

    def __init__(self, taken, img):
        self.taken = taken
        self.size = (img.width, img.height)
        self.top = menu_height(img)
        self.panel = panel_ok(img, self.top)
        self.time = time_box(img)
        robot = scene(img, self.top)
        self.scene = hash(robot)
        self.lit = lit(robot)


# A healthy clock writes a new time every second; a timer that fires a
# little early can read one second twice, and a repaint comes a little
# later, so the time box may show one text for up to about two seconds.
CLOCK_STILL = 3.0


def _clock_still_while_drawing(looks):
    """The longest spell, in seconds, in which the time box kept one
    picture although the robot's area showed new pictures at least twice
    more than CLOCK_STILL seconds into it: the program was drawing, its
    one-second timer was due, yet the time did not move."""
    worst = 0.0
    i = 0
    while i < len(looks):
        j = i
        while j + 1 < len(looks) and looks[j + 1].time == looks[i].time:
            j += 1
        late = [k for k in range(i, j) if looks[k].taken >= looks[i].taken + CLOCK_STILL
                and looks[k + 1].scene != looks[k].scene]
        if len(late) >= 2:
            worst = max(worst, looks[j].taken - looks[i].taken)
        i = j + 1
    return worst


def _judge(looks):
    """Complaints about shots at one size, oldest first."""
    problems = []
    span = looks[-1].taken - looks[0].taken
    at = "%d shots at %d x %d over %.1f s" % ((len(looks),) + looks[0].size + (span,))
    if not any(ok for ok, _ in (l.panel for l in looks)):
        # A busy machine can take a shot between the server's resize and
        # the program's repaint; the panel must show in one of the shots.
        problems.append(looks[-1].panel[1])
    changes = sum(1 for a, b in zip(looks, looks[1:]) if a.time != b.time)
    if changes == 0:
        problems.append("the time box did not change (%s)" % at)
    elif changes == 1:
        # One change may be a clock that writes now and then: a second one
        # shows its pace.
        problems.append("the time box changed only once (%s)" % at)
    else:
        still = _clock_still_while_drawing(looks)
        if still:
            problems.append("the time box stood still for %.1f s while the picture beside it "
                            "changed (%s)" % (still, at))
    if len({l.scene for l in looks}) < 2:
        problems.append("the robot's area did not change (%s)" % at)
    if not any(l.lit >= 200 for l in looks):
        problems.append("no robot on screen (%s)" % at)
    return problems


def check_shows(prog, seconds=3.0, patience=25.0):
    """The window still shows what it should: the clock panel in the lower
    right corner, the time text changing, the robot on screen and moving.
    Only the shots at the window's latest size are judged (one taken while
    a resize was still under way has another), and only once they span
    `seconds`. What is not seen by then (the robot out of view in an idle
    spell or a fall, or shots and repaints slowed by a loaded machine) it
    looks for up to `patience` seconds more; a clock that stands still while
    the robot's area keeps changing is a complaint however long it looks.
    Returns a list of complaints (empty when all is well)."""
    if not prog.alive():
        return ["the program ended (status %s)" % prog.proc.returncode]
    looks = []
    start = time.monotonic()
    while True:
        before = time.monotonic()
        img = prog.shot()
        # xwd reads the picture somewhere between its start and its end.
        looks.append(_Look((before + time.monotonic()) / 2 - start, img))
        same = [l for l in looks if l.size == looks[-1].size]
        elapsed = time.monotonic() - start
        if elapsed >= seconds + patience:
            break
        if len(same) >= 4 and same[-1].taken - same[0].taken >= seconds and not _judge(same):
            break
        time.sleep(0.15)
    if len(same) < 4:
        return ["the window's size kept changing (%d of %d shots at %d x %d in %.1f s)"
                % ((len(same), len(looks)) + same[0].size + (elapsed,))]
    problems = _judge(same)
    if not prog.alive():
        problems.append("the program ended (status %s)" % prog.proc.returncode)
    return problems


class FastKeys:
    """Key presses through the XTEST extension by way of ctypes, for rates
    that xdotool (one round trip a key) cannot reach."""

    def __init__(self, session):
        import ctypes
        import ctypes.util
        self.ct = ctypes
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(session.display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open %s" % session.display)

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))

    def chords(self, chords, per_second):
        """Presses each chord ("alt+j") in turn, paced to per_second."""
        start = time.monotonic()
        for n, chord in enumerate(chords):
            codes = [self.code({"alt": "Alt_L", "ctrl": "Control_L"}.get(k, k))
                     for k in chord.split("+")]
            for c in codes:
                self.xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
            for c in reversed(codes):
                self.xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
            self.x11.XFlush(self.dpy)
            ahead = start + (n + 1) / per_second - time.monotonic()
            if ahead > 0:
                time.sleep(ahead)
        self.x11.XSync(self.dpy, 0)
        return time.monotonic() - start

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

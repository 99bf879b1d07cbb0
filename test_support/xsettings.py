"""An XSETTINGS manager of the tests' own, through libX11 by way of ctypes:
it owns _XSETTINGS_S0 on a display and publishes Xft/DPI, which Qt reads
at start and follows while it runs. Python standard library only."""

import ctypes
import ctypes.util
import struct


class XSettings:
    def __init__(self, display):
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XCreateSimpleWindow.restype = ctypes.c_ulong
        x.XCreateSimpleWindow.argtypes = ([ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2
                                          + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2)
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                         ctypes.c_ulong]
        x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                      ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_char_p, ctypes.c_int]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open %s" % display)
        root = x.XDefaultRootWindow(self.dpy)
        self.window = x.XCreateSimpleWindow(self.dpy, root, 0, 0, 1, 1, 0, 0, 0)
        self.settings = x.XInternAtom(self.dpy, b"_XSETTINGS_SETTINGS", 0)
        self.serial = 0
        x.XSetSelectionOwner(self.dpy, x.XInternAtom(self.dpy, b"_XSETTINGS_S0", 0),
                             self.window, 0)
        x.XSync(self.dpy, 0)

    def set_dpi(self, dpi):
        """Publishes Xft/DPI (an integer setting in 1/1024 dots per inch)."""
        name = b"Xft/DPI"
        setting = (struct.pack("<BxH", 0, len(name)) + name + b"\0" * (-len(name) % 4)
                   + struct.pack("<Ii", self.serial, int(dpi * 1024)))
        data = struct.pack("<B3xII", 0, self.serial, 1) + setting
        self.serial += 1
        self.x.XChangeProperty(self.dpy, self.window, self.settings, self.settings, 8, 0,
                               data, len(data))
        self.x.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

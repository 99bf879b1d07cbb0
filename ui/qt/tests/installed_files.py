"""What an installation of the program holds, below its prefix (/usr for
the package), shared by the install and the package tests."""

import struct

ICON_SIZES = (16, 32, 48, 64, 128, 256)
APPSTREAM_ID = "org.example.mekkoro"
PROGRAM = "games/mekkoro"
DESKTOP_ENTRY = "share/applications/mekkoro.desktop"
METAINFO = "share/metainfo/%s.metainfo.xml" % APPSTREAM_ID


def icon_path(size):
    return "share/icons/hicolor/%dx%d/apps/mekkoro.png" % (size, size)


def expected_files():
    files = {PROGRAM, DESKTOP_ENTRY, METAINFO,
             "share/doc/mekkoro/copyright", "share/doc/mekkoro/changelog.gz",
             "share/man/man6/mekkoro.6.gz"}
    files.update(icon_path(size) for size in ICON_SIZES)
    return files


def png_header(path):
    """(width, height, bit depth, colour type) of a PNG file, or None."""
    with open(path, "rb") as f:
        head = f.read(29)
    if len(head) < 29 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
    return width, height, depth, colour


def desktop_fields(path):
    """The keys of the [Desktop Entry] group, or {} when it does not start the file."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    if not lines or lines[0] != "[Desktop Entry]":
        return {}
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line and not line.startswith("#"))

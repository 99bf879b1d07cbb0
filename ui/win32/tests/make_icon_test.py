#!/usr/bin/env python3
"""Checks the Windows program's icon file as make_icon.py assembles it.

Usage: make_icon_test.py ASSETS SIZE...

From the committed pictures: the directory lists SIZE... in order, the
16-pixel image is the design icon's own bytes, each bitmap holds its PNG's
pixels (as ImageMagick decodes the PNG) with the mask set where they are
clear, and the largest is the PNG itself. From small fixtures: every PNG
row filter is undone, and a picture of the wrong kind or size stops the
assembly with the file's name and leaves no icon behind. Exits 77 when
ImageMagick's convert is missing.
"""

import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
MAKE_ICON = HERE.parent / "make_icon.py"

passed = failed = 0


def check(ok, name, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
    print("%s %s%s" % ("PASS" if ok else "FAIL", name, ": " + detail if detail else ""), flush=True)
    return ok


def make_icon(design, icons, out, sizes):
    return subprocess.run([sys.executable, str(MAKE_ICON), str(design), str(icons), str(out),
                           *map(str, sizes)], capture_output=True, text=True)


def directory(data):
    """The icon file's entries: width, height, colours, planes, bits and
    the image's bytes."""
    reserved, kind, count = struct.unpack_from("<HHH", data)
    assert (reserved, kind) == (0, 1), "not an icon file"
    entries = []
    for i in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        entries.append((w or 256, h or 256, colours, planes, bits, data[offset:offset + size], offset))
    return entries


def decoded(png):
    """RGBA rows of a PNG as ImageMagick decodes it, top row first."""
    w, h = struct.unpack(">II", png.read_bytes()[16:24])
    raw = subprocess.run(["convert", str(png), "-depth", "8", "rgba:-"], capture_output=True,
                         check=True).stdout
    return [raw[y * w * 4:(y + 1) * w * 4] for y in range(h)]


def bitmap_rows(image, size):
    """The RGBA rows and the mask rows of a 32-bit icon bitmap, top first."""
    colours = image[40:40 + size * size * 4]
    rows = []
    for y in reversed(range(size)):
        line = colours[y * size * 4:(y + 1) * size * 4]
        rows.append(b"".join(bytes((line[i + 2], line[i + 1], line[i], line[i + 3]))
                             for i in range(0, len(line), 4)))
    stride = (size + 31) // 32 * 4
    mask = image[40 + size * size * 4:]
    masks = [[bool(mask[y * stride + x // 8] & (0x80 >> (x % 8))) for x in range(size)]
             for y in reversed(range(size))]
    return rows, masks, len(mask) == stride * size


def check_committed(assets, sizes, work):
    out = work / "mekkoro.ico"
    result = make_icon(assets / "icon.ico", assets / "icons", out, sizes)
    if not check(result.returncode == 0 and out.exists(), "the committed pictures assemble",
                 result.stderr.strip()):
        return
    data = out.read_bytes()
    entries = directory(data)
    check([e[0] for e in entries] == sizes and all(e[0] == e[1] for e in entries),
          "the directory lists the sizes in order, each square",
          ", ".join("%dx%d" % e[:2] for e in entries))
    spans = sorted((e[6], len(e[5])) for e in entries)
    check(spans[0][0] == 6 + 16 * len(entries) and
          all(a + n == b for (a, n), (b, _) in zip(spans, spans[1:])) and
          spans[-1][0] + spans[-1][1] == len(data),
          "the images follow the directory back to back to the end of the file")

    design = (assets / "icon.ico").read_bytes()
    by_size = {e[0]: e for e in entries}
    if 16 in by_size:
        _, _, colours, planes, bits, image, _ = by_size[16]
        check(image == design[22:] and (colours, planes, bits) == (16, 1, 4),
              "the 16-pixel image is the design icon's, byte for byte, in 16 colours",
              "%d bytes, %d colours, %d bpp" % (len(image), colours, bits))

    for size in sizes:
        if size == 16 or size not in by_size:
            continue
        _, _, colours, planes, bits, image, _ = by_size[size]
        png = assets / "icons" / ("mekkoro-%d.png" % size)
        name = "%dx%d" % (size, size)
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            check(size > 64 and image == png.read_bytes() and bits == 32,
                  name + ": the committed PNG as it is")
            continue
        header = struct.unpack_from("<IiiHHI", image)
        check(size <= 64 and header == (40, size, 2 * size, 1, 32, 0) and (colours, planes, bits) == (0, 1, 32),
              name + ": a 32-bit bitmap, twice as high for its mask", repr(header))
        rows, masks, mask_size_ok = bitmap_rows(image, size)
        expected = decoded(png)
        check(rows == expected, name + ": the bitmap holds the PNG's pixels")
        clear = [[row[4 * x + 3] == 0 for x in range(size)] for row in expected]
        check(mask_size_ok and masks == clear, name + ": the mask is set exactly where the PNG is clear")


def png_file(width, height, rows, colour_type=6, filters=None):
    """A PNG of the given rows, row y written with filter filters[y]."""
    channels = 4 if colour_type == 6 else 3
    stride = width * channels
    raw, previous = b"", bytes(stride)
    for y, row in enumerate(rows):
        kind = filters[y] if filters else 0
        out = bytearray()
        for i, value in enumerate(row):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            p = a + b - c
            paeth = a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else \
                b if abs(p - b) <= abs(p - c) else c
            out.append((value - (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF)
        raw += bytes((kind,)) + bytes(out)
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def check_filters(assets, work):
    # Every filter on every row kind of neighbour: random pixels, with a
    # clear corner for the mask.
    size = 20
    rng = random.Random(30)
    rows = [bytes(rng.randrange(256) for _ in range(size * 4)) for _ in range(size)]
    rows[0] = bytes(4) + rows[0][4:]
    icons = work / "filters"
    icons.mkdir()
    (icons / "mekkoro-20.png").write_bytes(png_file(size, size, rows, filters=[y % 5 for y in range(size)]))
    out = work / "filters.ico"
    result = make_icon(assets / "icon.ico", icons, out, [16, 20])
    ok = result.returncode == 0 and out.exists()
    got = bitmap_rows(directory(out.read_bytes())[1][5], size) if ok else ([], [], False)
    check(ok and got[0] == rows, "every PNG row filter (none, sub, up, average, Paeth) is undone",
          result.stderr.strip())
    check(ok and got[1][0][0] and not got[1][0][1], "a clear pixel is masked, a coloured one not")


def check_refusals(assets, work):
    good = assets / "icons" / "mekkoro-20.png"
    rgb = png_file(20, 20, [bytes(60)] * 20, colour_type=2)
    two_images = bytearray((assets / "icon.ico").read_bytes())
    two_images[4] = 2
    cases = [
        # name, design icon, {file: bytes or None for absent}, sizes, what the message names
        ("a picture of another size", None, {"mekkoro-24.png": good.read_bytes()}, [16, 24], "mekkoro-24.png"),
        ("a missing picture", None, {}, [16, 20], "mekkoro-20.png"),
        ("an RGB picture without alpha", None, {"mekkoro-20.png": rgb}, [16, 20], "mekkoro-20.png"),
        ("a file that is no PNG", None, {"mekkoro-20.png": b"GIF89a" + bytes(40)}, [16, 20], "mekkoro-20.png"),
        ("a design icon of two images", bytes(two_images), {}, [16], "design.ico"),
    ]
    for name, design_bytes, files, sizes, named in cases:
        case = work / ("refuse-%d" % len(list(work.glob("refuse-*"))))
        case.mkdir()
        design = case / "design.ico"
        if design_bytes is not None:
            design.write_bytes(design_bytes)
        else:
            shutil.copy(assets / "icon.ico", design)
        for file, data in files.items():
            (case / file).write_bytes(data)
        out = case / "out.ico"
        result = make_icon(design, case, out, sizes)
        check(result.returncode == 1 and named in result.stderr and not out.exists() and
              not list(case.glob("*.part")),
              "refused, naming the file, with no icon left: " + name,
              "exit %d: %s" % (result.returncode, result.stderr.strip()))


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2])
        return 2
    if shutil.which("convert") is None:
        print("skipped: ImageMagick's convert is missing (scripts/install-deps test)")
        return 77
    assets = Path(sys.argv[1])
    sizes = [int(s) for s in sys.argv[2:]]
    with tempfile.TemporaryDirectory(prefix="make-icon-") as tmp:
        work = Path(tmp)
        check_committed(assets, sizes, work)
        check_filters(assets, work)
        check_refusals(assets, work)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

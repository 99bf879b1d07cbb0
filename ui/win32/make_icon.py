#!/usr/bin/env python3
"""Assembles the Windows program's icon file from the committed pictures.

Usage: make_icon.py ICON_ICO ICONS_DIR OUT_ICO SIZE...

The 16-pixel image is the one of ICON_ICO (the design icon, 16 colours) as
it stands; every other SIZE comes from ICONS_DIR/mekkoro-SIZE.png, an 8-bit
RGBA PNG: up to 64 pixels as a 32-bit bitmap with its mask, as every
Windows version reads it, and larger ones as the PNG itself. Windows picks
the image of the size it shows, so the design picture stays where 16 pixels
are shown and the larger screens get pictures of their own.
"""

import struct
import sys
import zlib
from pathlib import Path

# Above this, images stay PNG-compressed: Windows reads PNG images in icons
# since Vista, and a 256-pixel bitmap would be a quarter of a megabyte.
LARGEST_BITMAP = 64


class IconError(Exception):
    pass


def design_image(path):
    """The directory entry (without its offset) and the image of a
    one-image icon file."""
    data = Path(path).read_bytes()
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if (reserved, kind, count) != (0, 1, 1):
        raise IconError("%s is not an icon file of one image" % path)
    width, height, colours, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6)
    if (width, height) != (16, 16) or offset + size != len(data):
        raise IconError("%s does not hold one 16x16 image" % path)
    return (width, height, colours, planes, bits), data[offset:offset + size]


def read_rgba_png(path, with_rows=True):
    """Width, height and the rows of an 8-bit RGBA PNG, top row first (no
    rows without with_rows)."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise IconError("%s is not a PNG file" % path)
    pos, header, packed = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise IconError("%s has no header" % path)
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise IconError("%s is not an 8-bit RGBA PNG without interlacing" % path)
    if not with_rows:
        return width, height, None
    raw = zlib.decompress(packed)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            elif kind != 0:
                raise IconError("%s: unknown row filter %d" % (path, kind))
        rows.append(bytes(row))
        previous = row
    return width, height, rows


def bitmap_image(width, height, rows):
    """A 32-bit icon bitmap: the header (twice the height, for the colour
    bits and the mask), the colours bottom row first as blue, green, red,
    alpha, then the mask, set where a pixel is fully clear."""
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = bytearray()
    mask = bytearray()
    mask_stride = (width + 31) // 32 * 4
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[4 * x:4 * x + 4]
            colours += bytes((b, g, r, a))
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(colours) + bytes(mask)


def assemble(design_ico, icons_dir, sizes):
    entries = []   # (width, height, colours, planes, bits), image
    for size in sizes:
        if size == 16:
            entries.append(design_image(design_ico))
            continue
        path = Path(icons_dir) / ("mekkoro-%d.png" % size)
        as_bitmap = size <= LARGEST_BITMAP
        width, height, rows = read_rgba_png(path, with_rows=as_bitmap)
        if (width, height) != (size, size):
            raise IconError("%s is %dx%d, not %dx%d" % (path, width, height, size, size))
        image = bitmap_image(width, height, rows) if as_bitmap else path.read_bytes()
        # The directory writes 256 as 0.
        entries.append(((size % 256, size % 256, 0, 1, 32), image))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for (width, height, colours, planes, bits), image in entries:
        out += struct.pack("<BBBBHHII", width, height, colours, 0, planes, bits, len(image), offset)
        offset += len(image)
    return out + b"".join(image for _, image in entries)


def main(argv):
    if len(argv) < 5:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    design_ico, icons_dir, out = argv[1:4]
    try:
        sizes = [int(s) for s in argv[4:]]
        data = assemble(design_ico, icons_dir, sizes)
    except (IconError, OSError, ValueError, zlib.error) as e:
        print("make_icon: %s" % e, file=sys.stderr)
        return 1
    part = Path(out + ".part")
    part.write_bytes(data)
    part.replace(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a desktop
needs to list the program: the executable, the desktop entry named メッコロ
and the 16 x 16 PNG icon in the hicolor theme."""

import os
import struct
import subprocess
import sys
import tempfile


def main():
    build = sys.argv[1]
    failures = []

    def check(ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as prefix:
        run = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                             capture_output=True, text=True)
        check(run.returncode == 0, "cmake --install succeeds " + run.stderr.strip())
        program = os.path.join(prefix, "bin", "mekkoro")
        check(os.access(program, os.X_OK), "bin/mekkoro is installed and executable")

        entry = os.path.join(prefix, "share", "applications", "mekkoro.desktop")
        fields = {}
        if os.path.exists(entry):
            with open(entry, encoding="utf-8") as f:
                lines = f.read().splitlines()
            check(lines[0] == "[Desktop Entry]", "the entry starts with its group")
            fields = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        check(fields.get("Name") == "メッコロ", "the entry is named メッコロ")
        check(fields.get("Type") == "Application", "it is an application")
        check(fields.get("Exec") == "mekkoro", "it runs mekkoro without arguments")
        check(fields.get("Icon") == "mekkoro", "it names the icon")
        check(fields.get("Terminal") == "false", "it needs no terminal")

        icon = os.path.join(prefix, "share", "icons", "hicolor", "16x16", "apps", "mekkoro.png")
        size = None
        if os.path.exists(icon):
            with open(icon, "rb") as f:
                head = f.read(24)
            if head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR":
                size = struct.unpack(">II", head[16:24])
        check(size == (16, 16), "the icon is a 16 x 16 PNG (got %s)" % (size,))

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

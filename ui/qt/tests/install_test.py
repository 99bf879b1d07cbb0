#!/usr/bin/env python3
"""Installs the build into a temporary prefix and checks what a desktop
needs to list the program: the executable, the desktop entry named メッコロ
with its comments, the AppStream metadata, the icons at every size in the
hicolor theme, and the documents; and nothing else."""

import os
import subprocess
import sys
import tempfile

import installed_files as inst

RGBA = 6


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
        found = set()
        for top, _, names in os.walk(prefix):
            found.update(os.path.relpath(os.path.join(top, n), prefix) for n in names)
        expected = inst.expected_files()
        check(found == expected, "exactly the expected files; missing %s, extra %s"
              % (sorted(expected - found), sorted(found - expected)))
        check(os.access(os.path.join(prefix, inst.PROGRAM), os.X_OK),
              inst.PROGRAM + " is installed and executable")

        entry = os.path.join(prefix, inst.DESKTOP_ENTRY)
        fields = inst.desktop_fields(entry) if os.path.exists(entry) else {}
        for key, want in (("Name", "メッコロ"), ("Type", "Application"), ("Exec", "mekkoro"),
                          ("Icon", "mekkoro"), ("Terminal", "false")):
            check(fields.get(key) == want, "the entry's %s is %r (got %r)" % (key, want, fields.get(key)))
        for key in ("Comment", "Comment[en]", "Comment[ja]"):
            check(bool(fields.get(key)), "the entry has a %s" % key)
        check(any("\u3040" <= ch <= "\u30ff" for ch in fields.get("Comment[ja]", "")),
              "the Japanese comment is in Japanese")
        check("Game" in fields.get("Categories", "").split(";"), "it is listed among the games")

        for size in inst.ICON_SIZES:
            icon = os.path.join(prefix, inst.icon_path(size))
            header = inst.png_header(icon) if os.path.exists(icon) else None
            check(header == (size, size, 8, RGBA),
                  "the %d px icon is an 8-bit RGBA PNG of that size (got %s)" % (size, header))

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

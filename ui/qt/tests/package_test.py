#!/usr/bin/env python3
"""Makes the Debian package from an already built tree with cpack and checks
it the way a user's machine would meet it: its name and control fields, its
files, the desktop entry and AppStream checkers, lintian (errors fail), and
the program unpacked into a scratch root (dpkg -x, never installed) started
once under Xvfb by the desktop entry's command, showing its window with
every icon size. Leaves the machine as it found it."""

import argparse
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys

import installed_files as inst
import xharness


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


def icon_sizes(session, wid):
    """The sizes in the window's _NET_WM_ICON: width, height, pixels, ..."""
    out = session.x("xprop", "-id", wid, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+",
                    "_NET_WM_ICON", timeout=20)
    _, _, values = out.partition("=")
    numbers = [int(v) for v in values.replace("\n", "").split(",") if v.strip()]
    sizes, i = [], 0
    while i + 1 < len(numbers):
        w, h = numbers[i], numbers[i + 1]
        sizes.append((w, h))
        i += 2 + w * h
    return sizes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True, help="the built tree with CPackConfig.cmake")
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True, help="scratch folder, emptied first")
    args = ap.parse_args()
    failures = []

    def check(ok, what, detail=""):
        print(("ok    " if ok else "FAIL  ") + what + ("" if ok or not detail else ": " + detail), flush=True)
        if not ok:
            failures.append(what)
        return ok

    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    made = run(["cpack", "--config", os.path.join(args.build, "CPackConfig.cmake"),
                "-B", os.path.join(args.out, "package")])
    if not check(made.returncode == 0, "cpack makes the package", made.stdout[-1000:] + made.stderr[-2000:]):
        return 1
    arch = run(["dpkg", "--print-architecture"]).stdout.strip()
    name = "mekkoro_%s_%s.deb" % (args.version, arch)
    debs = [os.path.basename(p) for p in glob.glob(os.path.join(args.out, "package", "*.deb"))]
    if not check(debs == [name], "one package named %s (got %s)" % (name, debs)):
        return 1
    deb = os.path.join(args.out, "package", name)

    # Control fields.
    fields = {}
    key = None
    for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    check(fields.get("Package") == "mekkoro", "Package: mekkoro")
    check(fields.get("Version") == args.version, "Version: %s (got %s)" % (args.version, fields.get("Version")))
    check(fields.get("Architecture") == arch, "Architecture: " + arch)
    check(fields.get("Section") == "games", "Section: games")
    depends = {d.split()[0] for d in fields.get("Depends", "").split(",") if d.strip()}
    for pkg in ("fonts-ipafont-gothic", "fonts-bebas-neue", "libqt6widgets6", "libqt6gui6",
                "libqt6core6", "libc6", "libstdc++6"):
        check(pkg in depends, "it depends on " + pkg)

    # Files: exactly the expected ones, all below /usr.
    files = set()
    contents = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    for line in contents:
        parts = line.split(None, 5)
        if len(parts) == 6 and parts[0].startswith("-"):
            files.add(parts[5])
    expected = {"./usr/" + f for f in inst.expected_files()}
    check(files == expected,
          "exactly the expected files; missing %s, extra %s" % (sorted(expected - files), sorted(files - expected)))
    owners = {line.split()[1] for line in contents if line.strip()}
    check(owners == {"root/root"}, "everything belongs to root (got %s)" % sorted(owners))

    root = os.path.join(args.out, "root")
    unpacked = run(["dpkg", "-x", deb, root])
    check(unpacked.returncode == 0, "dpkg -x unpacks it", unpacked.stderr.strip())
    usr = os.path.join(root, "usr")
    program = os.path.join(usr, inst.PROGRAM)
    sections = run(["readelf", "-S", "-W", program]).stdout
    check(".text" in sections and ".symtab" not in sections and ".debug_info" not in sections,
          "the program is stripped")

    # The documents name the program's own version, so a new version
    # cannot ship with an old changelog, release list or manual page.
    with gzip.open(os.path.join(usr, "share/doc/mekkoro/changelog.gz"), "rt", encoding="utf-8") as f:
        top = f.readline().strip()
    check(top.startswith("mekkoro (%s) " % args.version), "the changelog's latest entry is %s (got %r)"
          % (args.version, top))
    with open(os.path.join(usr, inst.METAINFO), encoding="utf-8") as f:
        releases = re.findall(r'<release\s+version="([^"]+)"', f.read())
    check(releases[:1] == [args.version], "the metainfo's newest release is %s (got %s)" % (args.version, releases))
    with gzip.open(os.path.join(usr, "share/man/man6/mekkoro.6.gz"), "rt", encoding="utf-8") as f:
        heading = f.readline().strip()
    check('"mekkoro %s"' % args.version in heading, "the manual page is for %s (got %r)" % (args.version, heading))

    desktop = run(["desktop-file-validate", os.path.join(usr, inst.DESKTOP_ENTRY)])
    check(desktop.returncode == 0 and not desktop.stdout.strip(),
          "desktop-file-validate passes", desktop.stdout.strip())
    appstream = run(["appstreamcli", "validate", "--no-net", "--pedantic", os.path.join(usr, inst.METAINFO)])
    check(appstream.returncode == 0, "appstreamcli validate passes", appstream.stdout.strip())

    # lintian refuses nothing as root but says so; only its errors count.
    lint = run(["lintian", "--fail-on", "error", "--no-cfg", deb])
    errors = [l for l in lint.stdout.splitlines() if l.startswith("E:")]
    check(lint.returncode == 0 and not errors, "lintian reports no error",
          "; ".join(errors) or lint.stderr.strip()[-1000:])
    print(lint.stdout.strip())

    # The menu's command, found on a PATH that has the unpacked games folder.
    exec_line = inst.desktop_fields(os.path.join(usr, inst.DESKTOP_ENTRY)).get("Exec", "")
    argv = exec_line.split()
    found = shutil.which(argv[0], path=os.path.join(usr, "games")) if argv else None
    if check(found == program, "the entry's command %r is the unpacked program" % exec_line):
        with xharness.XSession(wm=False) as session:
            try:
                prog = session.start([found] + argv[1:], timeout=30)
                title = session.x("xdotool", "getwindowname", prog.wid).strip()
                check(title == xharness.CAPTION, "its window is captioned %s (got %r)" % (xharness.CAPTION, title))
                sizes = icon_sizes(session, prog.wid)
                check(sorted(set(sizes)) == [(s, s) for s in inst.ICON_SIZES],
                      "the window carries its icon at every size (got %s)" % sizes)
                check(prog.alive(), "it is still running")
                prog.stop()
            except RuntimeError as e:
                check(False, "the unpacked program shows its window: %s" % e)

    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

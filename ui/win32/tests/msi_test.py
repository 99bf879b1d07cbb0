#!/usr/bin/env python3
"""Installs the Windows packages under Wine and checks what they leave behind.

Usage: msi_test.py BUILD        (BUILD as made by scripts/build-windows)

Makes the installer and the zip with scripts/package-windows into
BUILD/msi-test/, with two more installers labelled one revision older and one
newer, then, in one fresh Wine prefix on a private headless display: installs
the package and looks for the program in its folder, the Start-menu shortcut
and the installed-programs entry; opens the shortcut and waits for the
window; runs each window check of mekkoro-driver.exe against the program the
shortcut points at; installs the same package again;
removes it and looks for anything left; installs it over the older package,
the newer one over it, and it over the newer one (which must be refused).
Prints a line per check and ends with "N passed, N failed".
"""

import os
import re
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "test_support"))
import xharness  # noqa: E402

NAME = "メッコロ"
SHORTCUT = NAME + ".lnk"
# The installer's upgrade code, which every version of the package carries.
UPGRADE_CODE = "{%s}" % re.search(
    r'UpgradeCode="([0-9A-Fa-f-]{36})"',
    (ROOT / "packaging" / "mekkoro.wxs").read_text(encoding="utf-8")).group(1).upper()
INSTALLED_EXE = r"C:\Program Files\Mekkoro\mekkoro.exe"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCTS_KEY = r"HKLM\Software\Classes\Installer\Products"
UPGRADE_CODES_KEY = r"HKLM\Software\Classes\Installer\UpgradeCodes"
# A newer version already installed ends the installation in a fatal error,
# 1603, of which Wine's exit status keeps the low byte.
FATAL_ERROR = 1603 & 0xFF

passed = failed = 0


def check(ok, name, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
    print("%s %s%s" % ("PASS" if ok else "FAIL", name, ": " + detail if detail else ""),
          flush=True)
    return ok


def packed_guid(guid):
    """The form in which the installer names a product or upgrade code in
    its registry keys: the first three groups reversed, the rest with the
    two digits of each byte swapped."""
    h = guid.strip("{}").replace("-", "").upper()
    return h[7::-1] + h[11:7:-1] + h[15:11:-1] + "".join(
        h[i + 1] + h[i] for i in range(16, 32, 2))


def publisher():
    for line in (ROOT / "packaging" / "copyright").read_text(encoding="utf-8").splitlines():
        m = re.match(r"Copyright: *[0-9][0-9, -]* (.+)", line)
        if m:
            return m.group(1)
    raise RuntimeError("no copyright holder in packaging/copyright")


def msi_version(version):
    major, minor, _, revision = version.split(".")
    return "%s.%s.%s" % (major, minor, revision)


def read_reg(path):
    """The string values of a .reg file that reg.exe exported, by key."""
    if not path.exists():
        return {}
    keys, values = {}, None
    unescape = lambda s: re.sub(r"\\(.)", r"\1", s)  # noqa: E731
    for line in path.read_bytes().decode("utf-16").splitlines():
        if line.startswith("[") and line.endswith("]"):
            values = keys.setdefault(line[1:-1], {})
            continue
        m = re.match(r'^(?:@|"((?:[^"\\]|\\.)*)")="((?:[^"\\]|\\.)*)"$', line)
        if m and values is not None:
            values[unescape(m.group(1) or "")] = unescape(m.group(2))
    return keys


def read_shortcut(path):
    """The target and icon file of a shell link, from its link info and its
    string data."""
    data = path.read_bytes()
    u32 = lambda at: int.from_bytes(data[at:at + 4], "little")  # noqa: E731
    u16 = lambda at: int.from_bytes(data[at:at + 2], "little")  # noqa: E731
    flags, at = u32(0x14), 0x4C
    if flags & 0x1:                       # an item id list
        at += 2 + u16(at)
    target = None
    if flags & 0x2:                       # link info with the local path
        start = at + u32(at + 16)
        target = data[start:data.index(b"\0", start)].decode("latin-1")
        at += u32(at)
    strings = {}
    width = 2 if flags & 0x80 else 1
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = u16(at)
            raw = data[at + 2:at + 2 + count * width]
            strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0 ")
            at += 2 + count * width
    return target, strings.get("icon")


class Wine:
    def __init__(self, env, prefix):
        self.env = dict(env, WINEPREFIX=str(prefix), WINEARCH="win64", WINEDEBUG="-all",
                        # No browser or .NET set-up, and no desktop entries
                        # in the developer's own menu for what gets installed.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.prefix = prefix
        self.drive_c = prefix / "drive_c"

    def run(self, *args, out=None, timeout=300):
        # Into a file, not a pipe: the processes Wine starts beside the
        # command keep its output open long after the command has ended.
        with open(out or os.devnull, "wb") as sink:
            return subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=sink, stderr=subprocess.STDOUT, timeout=timeout)

    def host(self, windows_path):
        """The file behind a path on the prefix's drive C."""
        drive, _, rest = windows_path.partition(":\\")
        if drive.upper() != "C":
            return None
        return self.drive_c.joinpath(*rest.split("\\"))

    @staticmethod
    def windows(path):
        return "Z:" + str(path).replace("/", "\\")

    def msiexec(self, action, msi, log):
        return self.run("msiexec", action, self.windows(msi), "/qn", "/l*v", self.windows(log),
                        out=log.with_suffix(".out")).returncode

    def export(self, key, out):
        out.unlink(missing_ok=True)
        self.run("reg", "export", key, self.windows(out), "/y")
        return read_reg(out)

    def shortcuts(self):
        """Every shell link in the Start menu, the machine's and the user's:
        Wine puts a per-machine package's shortcuts into the user's."""
        roots = [self.drive_c / "ProgramData/Microsoft/Windows/Start Menu"]
        roots += (self.drive_c / "users").glob("*/AppData/Roaming/Microsoft/Windows/Start Menu")
        return sorted(p for r in roots for p in r.rglob("*.lnk"))


class Packages:
    def __init__(self, build, out):
        self.build = build
        self.out = out
        self.warnings = ""   # what the last package-windows said on its error output

    def make(self, version=None):
        out = self.out / (version or "project")
        env = dict(os.environ, MEKKORO_WIN32_BUILD=str(self.build), MEKKORO_PACKAGE_DIR=str(out))
        if version:
            env["MEKKORO_PACKAGE_VERSION"] = version
        result = subprocess.run([str(ROOT / "scripts" / "package-windows")], env=env,
                                capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            raise RuntimeError("package-windows failed:\n" + result.stdout + result.stderr)
        self.warnings = result.stderr
        msi, = out.glob("*.msi")
        zips = list(out.glob("*.zip"))
        return msi, zips[0] if zips else None


# Versions the installer cannot carry without two of them looking alike to
# Windows Installer, or at all.
UNCARRIED_VERSIONS = ("0.0.1.3", "0.0.3", "0.0.0.3.1", "256.0.0.1", "0.0.0.65536", "0.0.0.x")


def check_refused_versions(packages):
    made = []
    for version in UNCARRIED_VERSIONS:
        try:
            packages.make(version)
            made.append(version)
        except RuntimeError:
            pass
    check(not made, "package-windows refuses versions the installer cannot carry",
          "made " + ", ".join(made) if made else "")


def project_version(build):
    cache = (build / "CMakeCache.txt").read_text()
    return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache, re.M).group(1)


def neighbours(version):
    """A version one revision before and one after, as far as one before
    exists (the third number stays 0, as the installer needs)."""
    major, minor, _, revision = (int(n) for n in version.split("."))
    if revision > 0:
        older = (major, minor, 0, revision - 1)
    elif minor > 0:
        older = (major, minor - 1, 0, 0)
    else:
        older = (major - 1, 0, 0, 0)
    newer = (major, minor, 0, revision + 1)
    return [".".join(map(str, v)) for v in (older, newer)]


def check_zip(path, exe, version):
    with zipfile.ZipFile(path) as z:
        names = sorted(z.namelist())
        check(names == ["README.txt", "mekkoro.exe"], "the zip holds mekkoro.exe and README.txt only",
              ", ".join(names))
        if "mekkoro.exe" in names:
            check(z.read("mekkoro.exe") == exe.read_bytes(), "the zip's mekkoro.exe is the build's")
        if "README.txt" in names:
            text = z.read("README.txt").decode("utf-8")
            check("mekkoro.exe" in text and version in text and "\r\n" in text,
                  "the zip's README.txt says how to start mekkoro.exe, with the version, "
                  "in Windows' line ends")


# Tables through which a package changes a machine beyond copying its files
# and making its shortcuts.
SIDE_EFFECT_TABLES = ("Registry", "RemoveRegistry", "ServiceInstall", "ServiceControl",
                      "Environment", "IniFile", "RemoveIniFile", "CreateFolder", "RemoveFile",
                      "DuplicateFile", "MoveFile", "CustomAction", "SelfReg", "Class", "ProgId",
                      "Extension", "Verb", "MIME", "TypeLib", "AppId", "Font", "ODBCDataSource",
                      "PublishComponent")


def check_tables(msi):
    def rows(table):
        out = subprocess.run(["msiinfo", "export", str(msi), table], capture_output=True,
                             text=True).stdout.splitlines()
        return out[3:]   # after the names, the types and the keys
    tables = subprocess.run(["msiinfo", "tables", str(msi)], capture_output=True,
                            text=True).stdout.split()
    busy = [t for t in tables if t in SIDE_EFFECT_TABLES and rows(t)]
    check(not busy, "the installer writes no registry values, services, settings or actions "
          "of its own", ", ".join(busy))
    files = [row.split("\t")[2] for row in rows("File")]
    check(files == ["mekkoro.exe"], "the installer carries mekkoro.exe alone", ", ".join(files))
    summary = dict(line.split(": ", 1) for line in subprocess.run(
        ["msiinfo", "suminfo", str(msi)], capture_output=True, text=True).stdout.splitlines()
        if ": " in line)
    check(summary.get("Template") == "x64;1041" and summary.get("Subject") == NAME and
          summary.get("Author") == publisher(),
          "the installer's summary: for x64 in Japanese, about %s by its publisher" % NAME,
          "template %s, subject %s, author %s" % (summary.get("Template"), summary.get("Subject"),
                                                 summary.get("Author")))


class Installation:
    """What one prefix holds of the package, and the checks on it."""

    def __init__(self, wine, work, exe, icon):
        self.wine = wine
        self.work = work
        self.exe = exe
        self.icon = icon
        self.publisher = publisher()
        self.folder = wine.host(INSTALLED_EXE).parent
        self.base_shortcuts = wine.shortcuts()
        self.base_installer = self.installer_files()
        self.base_files = self.files()

    def files(self):
        return {p.relative_to(self.wine.drive_c) for p in self.wine.drive_c.rglob("*")
                if p.is_file()}

    def installer_files(self):
        root = self.wine.drive_c / "windows" / "Installer"
        return sorted(p.relative_to(root) for p in root.rglob("*")) if root.exists() else []

    def entries(self):
        """The installed-programs entries named like the program, by product code."""
        keys = self.wine.export(UNINSTALL_KEY, self.work / "uninstall.reg")
        return {k.rsplit("\\", 1)[-1]: v for k, v in keys.items()
                if v.get("DisplayName") == NAME}

    def related_products(self):
        keys = self.wine.export(UPGRADE_CODES_KEY, self.work / "upgrade.reg")
        for key, values in keys.items():
            if key.rsplit("\\", 1)[-1] == packed_guid(UPGRADE_CODE):
                return sorted(values)
        return []

    def same_as_icon(self, windows_path):
        host = self.wine.host(windows_path or "")
        return host is not None and host.is_file() and host.read_bytes() == self.icon.read_bytes()

    def check_installed(self, label, version):
        files = sorted(p.name for p in self.folder.iterdir()) if self.folder.is_dir() else []
        check(files == ["mekkoro.exe"] and (self.folder / "mekkoro.exe").read_bytes() ==
              self.exe.read_bytes(), label + ": the program alone in Program Files\\Mekkoro",
              ", ".join(files) or "no folder")
        # Whatever else turned up on drive C: the installer's own cache of
        # the package and its icon may, and Wine's scratch files.
        expected = {self.folder / "mekkoro.exe"}
        expected |= {p for p in self.wine.shortcuts() if p.name == SHORTCUT}
        others = sorted(str(p) for p in self.files() - self.base_files
                        if self.wine.drive_c / p not in expected and
                        p.parts[:2] != ("windows", "Installer") and
                        not any(part.lower() == "temp" for part in p.parts))
        check(not others, label + ": no other files", ", ".join(others[:5]))

        links = [p for p in self.wine.shortcuts() if p not in self.base_shortcuts]
        target = icon = None
        if len(links) == 1:
            target, icon = read_shortcut(links[0])
        check([p.name for p in links] == [SHORTCUT] and target == INSTALLED_EXE and
              self.same_as_icon(icon),
              label + ": one Start-menu shortcut \"%s\" to the program, with its icon" % NAME,
              "; ".join("%s -> %s (icon %s)" % ((p.name,) + read_shortcut(p)) for p in links)
              or "none")

        entries = self.entries()
        code, values = next(iter(entries.items())) if len(entries) == 1 else (None, {})
        products = self.wine.export(PRODUCTS_KEY, self.work / "products.reg")
        product = next((v for k, v in products.items()
                        if code and k.rsplit("\\", 1)[-1] == packed_guid(code)), {})
        found = ["%s: version %s, publisher %s" % (k, v.get("DisplayVersion"), v.get("Publisher"))
                 for k, v in entries.items()]
        check(len(entries) == 1 and values.get("DisplayVersion") == msi_version(version) and
              values.get("Publisher") == self.publisher and
              self.same_as_icon(product.get("ProductIcon")),
              label + ": one installed-programs entry with name, version %s, publisher and icon"
              % msi_version(version),
              "; ".join(found) + "; icon %s" % product.get("ProductIcon") if found else "none")
        check(len(self.related_products()) == 1, label + ": one product under the upgrade code",
              ", ".join(self.related_products()))
        return code

    def check_removed(self, label):
        check(not self.folder.exists(), label + ": no Program Files\\Mekkoro folder")
        links = [p.name for p in self.wine.shortcuts() if p not in self.base_shortcuts]
        check(not links, label + ": no shortcut", ", ".join(links))
        check(not self.entries() and not self.related_products(),
              label + ": no installed-programs entry")
        left = [p for p in self.installer_files() if p not in self.base_installer]
        check(not left, label + ": nothing left in the installer's cache",
              ", ".join(map(str, left)))
        traces = []
        for hive in ("HKLM", "HKCU"):
            out = self.work / ("%s.reg" % hive)
            self.wine.run("reg", "export", hive, self.wine.windows(out), "/y")
            text = out.read_bytes().decode("utf-16") if out.exists() else ""
            traces += [line for line in text.splitlines()
                       if "mekkoro" in line.lower() or NAME in line or
                       packed_guid(UPGRADE_CODE) in line]
        check(not traces, label + ": no trace in the registry", " | ".join(traces[:5]))


def check_shortcut_starts(session, wine, link):
    """Opens the shortcut as the shell does, waits for the program's window
    and closes it again."""
    def windows_shown():
        return session.x("xdotool", "search", "--onlyvisible", "--name",
                         "^%s$" % NAME).split()

    def waited(done, seconds):
        end = time.monotonic() + seconds
        while not done() and time.monotonic() < end:
            time.sleep(0.1)
        return done()

    wine.run("start", "C:\\" + str(link.relative_to(wine.drive_c)).replace("/", "\\"))
    shown = waited(windows_shown, 60)
    check(shown, "the Start-menu shortcut starts the program: its window \"%s\" shows" % NAME)
    # Asked to close, as the user would; forced only if it does not.
    wine.run("taskkill", "/im", "mekkoro.exe")
    if not waited(lambda: not windows_shown(), 20):
        wine.run("taskkill", "/f", "/im", "mekkoro.exe")


def run_driver(wine, build, work, exe):
    """Each of the driver's window checks, against the given program."""
    driver = str(build / "ui" / "win32" / "mekkoro-driver.exe")

    def driver_run(*args, name):
        out = work / ("driver-%s.out" % name)
        with open(out, "wb") as sink:
            status = subprocess.run(["wine", driver, *args], env=wine.env,
                                    stdin=subprocess.DEVNULL, stdout=sink,
                                    stderr=subprocess.STDOUT, timeout=300).returncode
        return status, out.read_bytes().decode("utf-8", "replace").replace("\r", "").split("\n")

    def failure(name):
        status, lines = driver_run("--exe", exe, name, name=name)
        lines = [line for line in lines if line.strip()]
        if status == 0 and lines and re.match(r"^\d+ passed, 0 failed$", lines[-1]):
            return None
        # A failed run may leave its program over the next one's window.
        wine.run("taskkill", "/f", "/im", "mekkoro.exe")
        return "; ".join([line for line in lines if line.startswith("FAIL")][:3] or lines[-1:])

    status, names = driver_run("--list", name="list")
    names = [n for n in names if n.strip()]
    failures, second = [], []
    for name in names if status == 0 else []:
        first = failure(name)
        # These checks are the window tests' own, which track their timing
        # on a loaded machine; here a fault of the installed copy is one
        # that a second run shows again.
        if first and failure(name):
            failures.append("%s: %s" % (name, first))
        elif first:
            second.append("%s passed on a second run after: %s" % (name, first))
    check(names and not failures,
          "the installed program passes the window checks (%s)" % ", ".join(names),
          " | ".join(failures or second))


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2])
        return 2
    build = Path(sys.argv[1]).resolve()
    work = build / "msi-test"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    exe = build / "ui" / "win32" / "mekkoro.exe"
    # The program's icon group as the build assembled it: the shortcut and
    # the installed-programs entry carry the same.
    icon = build / "ui" / "win32" / "mekkoro.ico"

    version = project_version(build)
    older_version, newer_version = neighbours(version)
    packages = Packages(build, work / "packages")
    try:
        msi, zip_path = packages.make()
        warnings = packages.warnings.strip().splitlines()
        older, _ = packages.make(older_version)
        newer, _ = packages.make(newer_version)
    except (RuntimeError, ValueError, subprocess.TimeoutExpired) as e:
        check(False, "the packages are made", str(e))
        print("%d passed, %d failed" % (passed, failed))
        return 1
    check(not warnings, "package-windows says nothing on its error output where nothing is wrong",
          " | ".join(warnings[:3]))
    check(msi.name == "mekkoro-%s-x64.msi" % version and zip_path is not None and
          zip_path.name == "mekkoro-%s-x64.zip" % version,
          "the packages are named after the version", "%s, %s" % (msi.name, zip_path))
    if zip_path:
        check_zip(zip_path, exe, version)
    check_tables(msi)
    check_refused_versions(packages)

    with xharness.XSession(wm=True) as session:
        wine = Wine(session.env, work / "prefix")
        try:
            if wine.run("wineboot", "--init", out=work / "wineboot.log").returncode != 0:
                check(False, "the Wine prefix is set up")
                return 1
            # One server for the whole run: each command then starts at once.
            subprocess.run(["wineserver", "-p"], env=wine.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            state = Installation(wine, work, exe, icon)

            check(wine.msiexec("/i", msi, work / "install.log") == 0, "msiexec /i /qn succeeds")
            state.check_installed("installed", version)
            links = [p for p in wine.shortcuts() if p not in state.base_shortcuts]
            target = read_shortcut(links[0])[0] if len(links) == 1 else INSTALLED_EXE
            if len(links) == 1:
                check_shortcut_starts(session, wine, links[0])
            run_driver(wine, build, work, target)

            check(wine.msiexec("/i", msi, work / "again.log") == 0,
                  "installing the same package again succeeds")
            state.check_installed("installed twice", version)

            check(wine.msiexec("/x", msi, work / "remove.log") == 0, "msiexec /x /qn succeeds")
            state.check_removed("removed")

            status = wine.msiexec("/i", older, work / "older.log")
            check(status == 0, "the older package (%s) installs" % older_version,
                  "exit status %d" % status)
            old_code = next(iter(state.entries()), None)
            check(wine.msiexec("/i", msi, work / "upgrade.log") == 0,
                  "the package installs over the older one")
            code = state.check_installed("over the older package", version)
            check(old_code is not None and code != old_code, "the older package's entry is gone",
                  "older %s, now %s" % (old_code, code))

            check(wine.msiexec("/i", newer, work / "newer.log") == 0,
                  "a package one revision newer (%s) installs over it" % newer_version)
            state.check_installed("one revision newer", newer_version)
            status = wine.msiexec("/i", msi, work / "downgrade.log")
            check(status == FATAL_ERROR, "the package refuses to replace the newer one",
                  "exit status %d" % status)
            state.check_installed("after the refused downgrade", newer_version)

            check(wine.msiexec("/x", newer, work / "remove-newer.log") == 0,
                  "the newer package is removed")
            state.check_removed("removed after the upgrades")
        finally:
            subprocess.run(["wineserver", "-k"], env=wine.env, check=False)
            subprocess.run(["wineserver", "-w"], env=wine.env, check=False)

    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

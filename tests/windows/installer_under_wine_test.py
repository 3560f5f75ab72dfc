#!/usr/bin/env python3
"""The Windows installer under wine, in a new wine prefix, as a designer would use it.

    installer_under_wine_test.py --wine WINE --setup SETUP.EXE --zip ZIP --product NAME
                                 --version V --work FOLDER

Installs silently (/S) into a new wine prefix in FOLDER, and checks what it installed: the
zip archive's files in %LOCALAPPDATA%\\Programs\\zovazedador with the uninstaller, the
Start-menu entry and the desktop shortcut, the entry of the user's installed programs
(HKCU ...\\Uninstall\\zovazedador). Starts the program through its Start-menu entry, finds its
window by its title on the X display and closes it with Alt+F4. Places the designer's own
files in the program's per-user folder (%LOCALAPPDATA%\\zovazedador: the dialogs' settings,
a recent carousel, the recovery file), uninstalls silently, and checks that nothing the
installer made is left (files, folders, shortcuts, the registry entry), that the runtime
files the program unpacked into %TEMP% are gone, and that the designer's files are still
there as they were. Needs an X server (DISPLAY) and xdotool. The wine prefix is removed
when every check passed. Exit status 0 when every check passed.
"""

import argparse
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import check, failed, wait_for, xdotool  # noqa: E402

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\zovazedador"
WAIT_S = 120  # for a step under a cold wine; polled or waited for, never slept through

class Wine:
    """Runs programs in one wine prefix. Their output goes to files, never to this process's
    own pipes: wine's background services would hold them open after the program ends."""

    def __init__(self, wine, work):
        self.wine = wine
        self.server = os.path.join(os.path.dirname(os.path.realpath(wine)), "wineserver")
        if not os.access(self.server, os.X_OK):
            self.server = shutil.which("wineserver") or "wineserver"
        self.work = work
        self.prefix = os.path.join(work, "prefix")
        home = os.path.join(work, "home")
        os.makedirs(home, exist_ok=True)
        # A home of its own, so that the prefix's shell folders do not lead into the real
        # one; no menu entries or desktop files written for the build machine's desktop
        # (winemenubuilder); no download dialogs for wine's .NET and browser parts.
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all", HOME=home,
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.output = os.path.join(work, "wine-output.txt")

    def run(self, *arguments, timeout=WAIT_S):
        with open(self.output, "wb") as out:
            try:
                status = subprocess.run([self.wine, *arguments], env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=subprocess.STDOUT, timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                status = None
        with open(self.output, "rb") as f:
            return status, f.read()

    def start(self, *arguments):
        return subprocess.Popen([self.wine, *arguments], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait_for_all(self):
        """Waits until every program of the prefix has ended (and with them the server)."""
        try:
            subprocess.run([self.server, "-w"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=WAIT_S)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        subprocess.run([self.server, "-k"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=WAIT_S)

    def registry_keys(self):
        """The names of every key of the user's registry, in lower case."""
        with open(os.path.join(self.prefix, "user.reg"), "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        return {line[1:].split("] ", 1)[0].lower() for line in lines if line.startswith("[")}

    def registry_key(self, key):
        """The values of a key of the user's registry ({name: text}), or None when it is not
        there, as wine keeps them on disk (user.reg, written when the server ends; `reg query`
        would print the values in the console's code page, which cannot show Chinese)."""
        with open(os.path.join(self.prefix, "user.reg"), "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        wanted = "[" + key.split("\\", 1)[1].replace("\\", "\\\\").lower() + "]"
        values = None
        for line in lines:
            if line.startswith("["):
                if values is not None:
                    break
                if line.lower().split("] ", 1)[0] + "]" == wanted:
                    values = {}
            elif values is not None and line.startswith('"') and "=" in line:
                name, _, data = line.partition('"=')
                values[unescape(name[1:])] = unescape(data[1:-1]) if data.startswith('"') else data
        return values


def unescape(text):
    """A string of wine's registry files: backslash escapes, \\xNNNN for UTF-16 units."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            if text[i + 1] == "x":
                digits = ""
                while len(digits) < 4 and i + 2 + len(digits) < len(text) and \
                        text[i + 2 + len(digits)] in "0123456789abcdefABCDEF":
                    digits += text[i + 2 + len(digits)]
                out.append(chr(int(digits, 16)))
                i += 2 + len(digits)
                continue
            out.append({"n": "\n", "t": "\t", "r": "\r", "0": "\0"}.get(text[i + 1], text[i + 1]))
            i += 2
            continue
        out.append(text[i])
        i += 1
    return "".join(out)


def tree(folder):
    """Every file and folder under `folder`, as paths relative to it (links not followed)."""
    found = set()
    for parent, dirs, names in os.walk(folder):
        for name in dirs + names:
            found.add(os.path.relpath(os.path.join(parent, name), folder))
    return found


def main():
    parser = argparse.ArgumentParser()
    for name in ("--wine", "--setup", "--zip", "--product", "--version", "--work"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wine = Wine(args.wine, work)
    top = "zovazedador-%s/" % args.version
    with zipfile.ZipFile(args.zip) as archive:
        packed = {info.filename[len(top):]: archive.read(info) for info in archive.infolist()
                  if info.filename.startswith(top) and not info.is_dir()}

    try:
        status, _ = wine.run("wineboot", "--init")
        wine.wait_for_all()
        drive = os.path.join(wine.prefix, "drive_c")
        users = [u for u in os.listdir(os.path.join(drive, "users")) if u != "Public"]
        if not check(status == 0 and len(users) == 1, "a new wine prefix with one user (%s, %s)" % (status, users)):
            return 1
        profile = os.path.join(drive, "users", users[0])
        local = os.path.join(profile, "AppData", "Local")
        folder = os.path.join(local, "Programs", "zovazedador")
        start_menu = os.path.join(profile, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                  args.product + ".lnk")
        desktop = os.path.join(profile, "Desktop", args.product + ".lnk")
        before = tree(drive)
        keys_before = wine.registry_keys()

        status, out = wine.run(args.setup, "/S")
        wine.wait_for_all()
        check(status == 0, "the silent install ends with status 0 (%s: %s)" % (status, out[-300:]))
        installed = tree(drive) - before
        files = {os.path.relpath(os.path.join(p, n), folder).replace(os.sep, "/")
                 for p, _, names in os.walk(folder) for n in names}
        check(files == set(packed) | {"uninstall.exe"},
              "the zip archive's files and the uninstaller are installed (%s)" %
              sorted(files ^ (set(packed) | {"uninstall.exe"})))
        same = bool(packed) and set(packed) <= files and all(
            open(os.path.join(folder, name), "rb").read() == data for name, data in packed.items())
        check(same, "every installed file has the zip archive's content")
        check(os.path.isfile(start_menu), "a Start-menu entry %s" % os.path.basename(start_menu))
        check(os.path.isfile(desktop), "a desktop shortcut %s" % os.path.basename(desktop))
        values = wine.registry_key(UNINSTALL_KEY) or {}
        windows_folder = r"C:\users\%s\AppData\Local\Programs\zovazedador" % users[0]
        check(values.get("DisplayName") == args.product and values.get("DisplayVersion") == args.version,
              "listed in the installed programs as %s %s (%s)" % (args.product, args.version, values))
        check(values.get("UninstallString", "").strip('"').lower() == (windows_folder + r"\uninstall.exe").lower(),
              "the entry names the installed uninstaller (%s)" % values.get("UninstallString"))
        check(values.get("InstallLocation", "").lower() == windows_folder.lower(),
              "the entry names the installation folder (%s)" % values.get("InstallLocation"))

        # The program, started as the designer starts it: through the Start-menu entry.
        starter = wine.start("start", "/unix", start_menu)
        found = wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^%s$" % args.product),
                         "the installed program's window appears", WAIT_S)
        try:
            starter.wait(timeout=WAIT_S)
        except subprocess.TimeoutExpired:
            check(False, "wine's start ends once the program runs")
            starter.kill()
        if found:
            window = found.split()[0].decode()
            title = xdotool("getwindowname", window)
            check(title is not None and title.decode().strip() == args.product, "its title is " + args.product)
            check(xdotool("windowfocus", "--sync", window) is not None and xdotool("key", "alt+F4") is not None,
                  "closed it with Alt+F4")
            wait_for(lambda: not xdotool("search", "--onlyvisible", "--name", "^%s$" % args.product),
                     "the window goes", WAIT_S)
        check(wine.wait_for_all(), "the program ends")
        # The launcher's extraction folder, in the user's %TEMP% (where wine keeps it).
        def unpacked():
            return sorted(p for p in tree(profile) if os.path.basename(p).startswith("zovazedador-")
                          and os.path.isfile(os.path.join(profile, p, "krnln.fnr")))
        check(unpacked() != [], "the program unpacked its runtime files into %%TEMP%% (%s)" % unpacked())

        # The designer's own files in the program's per-user folder.
        own = {
            "zovazedador.ini": b"[dialogs]\r\nlastFolder=C:/Users/designer/Documents\r\n",
            "最近生成的轮播/20270104-120000.json": b'{"formatVersion": 1, "moduleWidth": "1920"}\n',
            "recovery.json": b'{"formatVersion": 1, "moduleHeight": "500"}\n',
        }
        data_folder = os.path.join(local, "zovazedador")
        for name, data in own.items():
            path = os.path.join(data_folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

        status, out = wine.run(os.path.join(folder, "uninstall.exe"), "/S")
        # The uninstaller runs on from a copy of itself in %TEMP%, and ends after the rest.
        check(wine.wait_for_all(), "the uninstaller ends")
        check(status == 0, "the silent uninstall starts with status 0 (%s: %s)" % (status, out[-300:]))
        after = tree(drive)
        left = sorted(installed & after)
        check(left == [], "nothing the installer made is left (%s)" % left[:20])
        check(not os.path.exists(folder), "the installation folder is gone")
        check(unpacked() == [], "the unpacked runtime files are gone (%s)" % unpacked())
        kept = {name: open(os.path.join(data_folder, name), "rb").read() == data
                for name, data in own.items() if os.path.isfile(os.path.join(data_folder, name))}
        check(kept == {name: True for name in own}, "the designer's files are kept as they were (%s)" % kept)
        check(wine.registry_key(UNINSTALL_KEY) is None, "the installed programs' entry is gone")
        with open(os.path.join(wine.prefix, "user.reg"), "rb") as f:
            registry = f.read().decode("utf-8", "replace").lower()
        check("programs\\\\zovazedador" not in registry, "the user's registry does not name the installation folder")
        new_keys = sorted(k for k in wine.registry_keys() - keys_before if "zovazedador" in k)
        check(new_keys == [], "no registry key of ours is left (%s)" % new_keys)
    finally:
        wine.stop()
    if failed("; the wine prefix is kept in %s" % wine.prefix):
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Makes what a designer downloads from the Windows build: a zip archive and an installer.

    package_windows.py --version V --product NAME --copyright TEXT --program EXE --icon ICO
                       --readme TXT --license-index TXT --license NAME=FILE ... --qt-version V
                       --nsis-script NSI --makensis PROGRAM --runtime-file NAME ... --out FOLDER

Gathers the program (as zovazedador.exe), 使用说明.txt and the folder 许可证 (the licence
index and every NAME=FILE as NAME) in FOLDER/stage/zovazedador-V, with Windows line ends (and
a byte-order mark on the Chinese texts, which older Notepads need to read them as UTF-8),
then writes FOLDER/zovazedador-V-windows-x64.zip (the folder zovazedador-V, names in UTF-8
and marked so) and FOLDER/zovazedador-V-setup.exe (makensis on NSI, with the list of files
to install and to remove; --runtime-file names the runtime files that the program unpacks
into %TEMP%\\zovazedador-V, which the uninstaller removes too).
"""

import argparse
import os
import shutil
import subprocess
import sys
import zipfile

PROGRAM = "zovazedador.exe"
README = "使用说明.txt"
LICENSES = "许可证"
LICENSE_INDEX = "许可证说明.txt"


def windows_text(text, bom):
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return ("\ufeff" if bom else "") + text


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")


def nsis_string(text):
    # Inside "..." of an NSIS script: $ and " are special.
    return text.replace("$", "$$").replace('"', '$\\"')


def main():
    parser = argparse.ArgumentParser()
    for name in ("--version", "--product", "--copyright", "--program", "--icon", "--readme", "--license-index",
                 "--qt-version", "--nsis-script", "--makensis", "--out"):
        parser.add_argument(name, required=True)
    parser.add_argument("--license", action="append", default=[], help="NAME=FILE")
    parser.add_argument("--qt-recipe", default="", help="the script that built Qt, shipped beside its licence")
    parser.add_argument("--runtime-file", action="append", default=[])
    args = parser.parse_args()

    base = "zovazedador-" + args.version
    out = os.path.abspath(args.out)
    stage_root = os.path.join(out, "stage")
    stage = os.path.join(stage_root, base)
    shutil.rmtree(stage_root, ignore_errors=True)
    os.makedirs(os.path.join(stage, LICENSES))

    shutil.copyfile(args.program, os.path.join(stage, PROGRAM))
    qt_minor = ".".join(args.qt_version.split(".")[:2])
    licenses = []
    for entry in args.license:
        name, _, path = entry.partition("=")
        if not name or not os.path.isfile(path):
            sys.exit("package_windows: licence %r: no such file" % entry)
        licenses.append((name, path))
    if args.qt_recipe:
        licenses.append(("Qt-build-script.sh", args.qt_recipe))
    recipe_note = "; the script that built it, with that change: Qt-build-script.sh" if args.qt_recipe else ""

    def substitute(text):
        return (text.replace("@VERSION@", args.version).replace("@QT_VERSION@", args.qt_version)
                .replace("@QT_VERSION_MINOR@", qt_minor).replace("@QT_RECIPE_NOTE@", recipe_note))

    with open(os.path.join(stage, README), "w", encoding="utf-8", newline="") as f:
        f.write(windows_text(substitute(read_text(args.readme)), True))
    with open(os.path.join(stage, LICENSES, LICENSE_INDEX), "w", encoding="utf-8", newline="") as f:
        f.write(windows_text(substitute(read_text(args.license_index)), True))
    for name, path in licenses:
        with open(os.path.join(stage, LICENSES, name), "w", encoding="utf-8", newline="") as f:
            f.write(windows_text(read_text(path), False))

    files = []  # paths relative to the stage, "/"-separated, folders before their files
    for folder, dirs, names in os.walk(stage):
        dirs.sort()
        for name in sorted(names):
            files.append(os.path.relpath(os.path.join(folder, name), stage).replace(os.sep, "/"))

    zip_path = os.path.join(out, base + "-windows-x64.zip")
    partial = zip_path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for relative in files:
            # Non-ASCII names are stored in UTF-8 with the flag that says so.
            archive.write(os.path.join(stage, relative), base + "/" + relative)
    os.replace(partial, zip_path)

    # What the installer installs and the uninstaller removes, file by file: the uninstaller
    # never removes a folder with what else it holds.
    lines = ["!ifdef INSTALL"]
    folders = []
    for relative in files:
        folder = os.path.dirname(relative)
        target = "$INSTDIR" + ("\\" + nsis_string(folder.replace("/", "\\")) if folder else "")
        lines.append('  SetOutPath "%s"' % target)
        lines.append('  File "%s"' % nsis_string(os.path.join(stage, relative)))
        if folder and folder not in folders:
            folders.append(folder)
    lines.append('  SetOutPath "$INSTDIR"')
    lines.append("!endif")
    lines.append("!ifdef UNINSTALL")
    for relative in files:
        lines.append('  Delete "$INSTDIR\\%s"' % nsis_string(relative.replace("/", "\\")))
    for folder in sorted(folders, key=len, reverse=True):
        lines.append('  RMDir "$INSTDIR\\%s"' % nsis_string(folder.replace("/", "\\")))
    # The runtime files the program unpacked at its starts, by name, and their folder if
    # nothing else is left in it.
    runtime = "$TEMP\\" + nsis_string(base)
    for name in args.runtime_file:
        lines.append('  Delete "%s\\%s"' % (runtime, nsis_string(name)))
    lines.append('  RMDir "%s"' % runtime)
    lines.append("!endif")
    files_nsh = os.path.join(stage_root, "files.nsh")
    with open(files_nsh, "w", encoding="utf-8") as f:
        f.write("\ufeff" + "\n".join(lines) + "\n")

    size_kb = sum(os.path.getsize(os.path.join(stage, r)) for r in files) // 1024
    parts = (args.version.split(".") + ["0", "0", "0", "0"])[:4]
    setup = os.path.join(out, base + "-setup.exe")
    partial = setup + ".part"
    defines = {
        "VERSION": args.version,
        "VERSION4": ".".join(parts),
        "PRODUCT": args.product,
        "COPYRIGHT": args.copyright,
        "STAGE": stage,
        "FILES": files_nsh,
        "ICON": os.path.abspath(args.icon),
        "SIZE_KB": str(size_kb),
        "OUTFILE": partial,
    }
    # The definitions in a UTF-8 file of their own, not on makensis's command line, which
    # it reads in the locale's character set.
    defines_nsh = os.path.join(stage_root, "defines.nsh")
    with open(defines_nsh, "w", encoding="utf-8") as f:
        f.write("\ufeff" + "".join('!define %s "%s"\n' % (k, nsis_string(v)) for k, v in defines.items()))
    command = [args.makensis, "-V2", "-INPUTCHARSET", "UTF8", "-DDEFINES=" + defines_nsh, args.nsis_script]
    result = subprocess.run(command)
    if result.returncode != 0:
        sys.exit("package_windows: makensis failed (%d)" % result.returncode)
    os.replace(partial, setup)
    for made in (zip_path, setup):
        print("package_windows: made %s (%.1f MB)" % (made, os.path.getsize(made) / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The Windows zip archive a designer downloads, read back.

    zip_package_test.py --zip ZIP --program EXE --version V --qt-version V

Checks that everything is in one folder zovazedador-V; that names outside ASCII are marked as
UTF-8 (Windows' own zip reader takes unmarked names in the system's code page); that the
program is the built product, byte for byte; that 使用说明.txt and the licence index are
UTF-8 with a byte-order mark and Windows line ends, and name the version; that the licence
folder holds each licence the product's parts need (found by a phrase of the licence's own
text), that the index names every file of the folder and names no file that is not there,
and that it says where Qt's source is for the Qt version carried.
Exit status 0 when every check passed.
"""

import os
import argparse
import re
import sys
import zipfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_checks import check, failed  # noqa: E402

LICENSES = "许可证/"
INDEX = LICENSES + "许可证说明.txt"
# Each licence file and a phrase of the text it must hold.
REQUIRED = [
    ("Qt-LGPL-3.txt", "GNU LESSER GENERAL PUBLIC LICENSE"),
    ("Qt-GPL-3.txt", "GNU GENERAL PUBLIC LICENSE"),
    ("Qt-copyright.txt", "qtbase"),
    ("Qt-build.txt", "Configure line"),
    ("fonts-OFL.txt", "SIL OPEN FONT LICENSE"),
    ("zlib.txt", "Jean-loup Gailly"),
    ("gcc-runtime.txt", "GCC RUNTIME LIBRARY EXCEPTION"),
    ("mingw-w64-runtime.txt", "winpthreads"),
]

def windows_text(data, what):
    check(data.startswith(b"\xef\xbb\xbf"), "%s starts with a UTF-8 byte-order mark" % what)
    check(b"\n" in data and data.count(b"\n") == data.count(b"\r\n"), "%s has Windows line ends only" % what)
    try:
        return data.decode("utf-8-sig")
    except UnicodeDecodeError:
        check(False, "%s is UTF-8" % what)
        return ""


def main():
    parser = argparse.ArgumentParser()
    for name in ("--zip", "--program", "--version", "--qt-version"):
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    top = "zovazedador-%s/" % args.version
    with zipfile.ZipFile(args.zip) as archive:
        infos = [i for i in archive.infolist() if not i.is_dir()]
        outside = [i.filename for i in infos if not i.filename.startswith(top)]
        check(outside == [], "every file is in the folder %s (%s)" % (top, outside))
        unmarked = [i.filename for i in infos if not i.filename.isascii() and not i.flag_bits & 0x800]
        check(unmarked == [], "names outside ASCII are marked as UTF-8 (%s)" % unmarked)
        files = {i.filename[len(top):]: archive.read(i) for i in infos if i.filename.startswith(top)}

    with open(args.program, "rb") as f:
        check(files.get("zovazedador.exe") == f.read(), "zovazedador.exe is the built product")
    readme = windows_text(files.get("使用说明.txt", b""), "使用说明.txt")
    check(args.version in readme and "卸载" in readme, "使用说明.txt names the version and says how to uninstall")

    for name, phrase in REQUIRED:
        text = files.get(LICENSES + name, b"").decode("utf-8", "replace")
        check(phrase.lower() in text.lower(), "%s%s holds %r" % (LICENSES, name, phrase))
    index = windows_text(files.get(INDEX, b""), INDEX)
    folder = {n[len(LICENSES):] for n in files if n.startswith(LICENSES) and n != INDEX}
    unnamed = sorted(n for n in folder if n not in index)
    check(unnamed == [], "the licence index names every licence file (%s)" % unnamed)
    named = set(re.findall(r"[A-Za-z0-9_.-]+\.(?:txt|sh)\b", index))
    missing = sorted(named - folder)
    check(missing == [], "every file the index names is there (%s)" % missing)
    check("qt6-base_%s+dfsg.orig.tar.xz" % args.qt_version in index
          and "qtbase-everywhere-src-%s.tar.xz" % args.qt_version in index,
          "the index says where the source of Qt %s is" % args.qt_version)
    return 1 if failed() else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the folders under src/ include and link each other only downward.

Lists, for each folder under src/, the other src/ folders its files include, and fails
(exit status 1) when an include, or a library that the folder's CMakeLists.txt links,
goes against the layers below. A folder under src/ that the table does not name fails
too, so that a new folder gets its place in the layers. It also fails on a system header
(POSIX, X11, Win32 ...) included anywhere in src/ but src/platform, or in tools/, and on
an include written with "../".

Usage: check_layers.py <source root>
       check_layers.py --self-test   (the check on small trees made up for the purpose)
"""

import os
import re
import sys
import tempfile

# The layers from the bottom up; each may include the ones below it. src/platform holds
# every call into the operating system.
LAYERS = ["platform", "text", "http", "generator", "document", "editor", "preview", "shell"]

# Folders below that a layer must not include all the same: the preview (the engine's
# loader, the shop page, the browser window) knows nothing of the main window or of the
# carousel document it shows; the commands that work on both are in src/shell.
BESIDE = {"preview": {"editor", "document"}}

# Single headers a folder may include outside its layers: the launcher stands apart (its
# own code and zlib) but shares the header-only ASCII helpers and has its own interface
# to the system; the program, as the kernel library the launcher loads, includes the
# block the two exchange.
EXTRA = {
    "launcher": {"text/ascii.h", "platform/launcher_platform.h"},
    "shell": {"launcher/program_block.h"},
}
# Likewise for the libraries a folder links outside its layers.
EXTRA_LIBRARIES = {
    "launcher": {"zova_launcher_platform"},
}

# System headers: only src/platform includes them. The C and C++ standard headers are not
# among them.
SYSTEM_HEADER = re.compile(
    r"^(?:sys/|linux/|netinet/|arpa/|xcb/|X11/|fontconfig/|curl/|"
    r"(?:unistd|iconv|dlfcn|spawn|poll|fcntl|dirent|pwd|grp|signal|pthread|netdb|termios|"
    r"link|elf|sched|semaphore|syslog|libgen|utime|ftw|glob|"
    r"windows|winbase|winhttp|wininet|winsock2|ws2tcpip|shlobj|shellapi|aclapi|sddl|"
    r"tlhelp32|psapi|userenv|winternl|ntdef|process|io|direct|share|conio)\.h$)",
    re.IGNORECASE)
# Files that still call the system directly, to be moved under src/platform; a file listed
# here that no longer includes a system header fails the check, so the list only shrinks.
NOT_YET_MOVED = {
}

SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.MULTILINE)
DEFINE_TARGET = re.compile(r"\badd_(?:library|executable)\(\s*([\w.+-]+)")
LINK = re.compile(r"\btarget_link_libraries\(\s*([\w.+-]+)([^)]*)\)", re.DOTALL)


def allowed(folder, header):
    target = header.split("/", 1)[0]
    if target == folder or header in EXTRA.get(folder, set()):
        return True
    if folder not in LAYERS or target not in LAYERS:
        return False
    return LAYERS.index(target) < LAYERS.index(folder) and target not in BESIDE.get(folder, set())


def source_files(top):
    for here, _, files in os.walk(top):
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                path = os.path.join(here, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield path, f.read()


def check_system_headers(root):
    """System headers outside src/platform, and includes written with "../"."""
    problems = []
    for top in ("src", "tools"):
        for path, text in source_files(os.path.join(root, top)):
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            headers = INCLUDE.findall(text)
            problems += [f"{rel} includes {h}: write the path from src/, without \"..\""
                         for h in headers if ".." in h.split("/")]
            if rel.startswith("src/platform/"):
                continue
            system = [h for h in headers if SYSTEM_HEADER.match(h)]
            if rel in NOT_YET_MOVED:
                if not system:
                    problems.append(f"{rel} includes no system header any more: take it off NOT_YET_MOVED")
                continue
            problems += [f"{rel} includes the system header {h}: only src/platform may" for h in system]
    return problems


def scan(root):
    """Returns ({folder: {included folder: [(file, header)]}}, [problems])."""
    src = os.path.join(root, "src")
    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    known = set(LAYERS) | set(EXTRA)
    problems = [f"src/{d} has no place in the layers: add it to {os.path.basename(__file__)}"
                for d in folders if d not in known]
    uses = {}
    for folder in folders:
        uses[folder] = {}
        for here, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(here, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    target = header.split("/", 1)[0]
                    if "/" not in header or target == folder or target not in folders:
                        continue  # the folder's own files, system and resource headers
                    rel = os.path.relpath(path, root)
                    uses[folder].setdefault(target, []).append((rel, header))
                    if not allowed(folder, header):
                        problems.append(f"{rel} includes {header}: src/{folder} must not include src/{target}")
    problems += check_links(src, folders)
    problems += check_system_headers(root)
    return uses, problems


def read_cmake(src, folder):
    path = os.path.join(src, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as f:
        return re.sub(r"#.*", "", f.read())


def check_links(src, folders):
    """The libraries each folder's targets link, against the same layers."""
    home = {}
    for folder in folders:
        for target in DEFINE_TARGET.findall(read_cmake(src, folder)):
            home[target] = folder
    problems = []
    for folder in folders:
        for target, linked in LINK.findall(read_cmake(src, folder)):
            # Names inside generator expressions ($<$<BOOL:x>:library>) count as well.
            for library in re.findall(r"[A-Za-z_][\w.+-]*", linked):
                there = home.get(library)
                if (there and there != folder and not allowed(folder, there + "/")
                        and library not in EXTRA_LIBRARIES.get(folder, set())):
                    problems.append(f"src/{folder}/CMakeLists.txt: {target} links {library} of src/{there}")
    return problems


def check(root, out=sys.stdout):
    uses, problems = scan(root)
    for folder, targets in uses.items():
        listed = ", ".join(sorted(targets)) if targets else "-"
        print(f"src/{folder}: {listed}", file=out)
    for problem in problems:
        print(f"upward dependency: {problem}", file=out)
    return not problems


def self_test():
    """The check on made-up trees: one that keeps the rules, and one breach of each kind."""
    good = {
        "platform/p.h": "#include <string>\n",
        "platform/posix/p.cpp": '#include "platform/p.h"\n#include <unistd.h>\n#include <sys/stat.h>\n',
        "platform/windows/p.cpp": '#include "platform/p.h"\n#include <windows.h>\n',
        "platform/CMakeLists.txt": "add_library(plat STATIC p.cpp)\nadd_library(zova_launcher_platform STATIC q.cpp)\n",
        "text/a.h": '#include "platform/p.h"\n#include <csignal>\n#include <cstdio>\n',
        "http/b.cpp": '#include "text/a.h"\n',
        "generator/c.cpp": '#include "http/b.h"\n#include "templates/index.h"\n',
        "editor/d.cpp": '#include "generator/c.h"\n',
        "preview/e.cpp": '#include "generator/c.h"\n#include <QString>\n',
        "shell/f.cpp": '#include "editor/d.h"\n#include "preview/e.h"\n#include "launcher/program_block.h"\n',
        "launcher/g.cpp": '#include "launcher/h.h"\n#include "text/ascii.h"\n#include "platform/launcher_platform.h"\n',
        "launcher/CMakeLists.txt": "add_library(lau STATIC g.cpp)\ntarget_link_libraries(lau PUBLIC zova_launcher_platform)\n",
        "text/CMakeLists.txt": "add_library(txt STATIC a.cpp)\ntarget_link_libraries(txt PRIVATE plat)\n",
        "generator/CMakeLists.txt": "add_library(gen STATIC c.cpp)  # not ed\ntarget_link_libraries(gen PUBLIC Qt6::Core)\n",
        "editor/CMakeLists.txt": "add_library(ed STATIC d.cpp)\ntarget_link_libraries(ed PUBLIC gen)\n",
        "shell/CMakeLists.txt": "add_library(sh STATIC f.cpp)\ntarget_link_libraries(sh PUBLIC ed gen)\n",
    }
    breaches = {
        "generator/x.cpp": '#include "editor/d.h"\n',  # a lower layer including a higher one
        "preview/x.cpp": '#  include "editor/d.h"\n',  # beside, not below
        "text/x.h": "#include <http/b.h>\n",
        "launcher/x.cpp": '#include "shell/f.h"\n',  # the launcher stands apart
        "shell/x.cpp": '#include "launcher/launcher.h"\n',  # only the program block
        "newfolder/x.cpp": "",  # a folder without a place
        # A library of a higher layer linked, and one of a layer beside.
        "generator/CMakeLists.txt": "add_library(gen STATIC c.cpp)\ntarget_link_libraries(gen PUBLIC ed)\n",
        "preview/CMakeLists.txt": "add_library(pre STATIC e.cpp)\ntarget_link_libraries(pre\n  PUBLIC gen ed)\n",
        # ... and one written through a generator expression.
        "shell/CMakeLists.txt": "add_library(sh STATIC f.cpp)\ntarget_link_libraries(sh PUBLIC $<$<BOOL:ON>:ed> gen)\n"
                                "add_executable(sh2 f.cpp)\ntarget_link_libraries(sh2 PRIVATE $<TARGET_NAME:lau>)\n",
        "platform/x.cpp": '#include "text/a.h"\n',  # the bottom layer includes nothing above
        "launcher/y.cpp": '#include "platform/p.h"\n',  # the launcher: its own interface only
        # System headers outside src/platform, in src/ and in tools/.
        "shell/y.cpp": "#include <QWidget>\n#include <unistd.h>\n",
        "editor/y.cpp": "#include <xcb/xcb.h>\n",
        "http/y.cpp": "# include <Windows.h>\n",
        "generator/y.cpp": "#include <sys/stat.h>\n",
        "../tools/t.cpp": "#include <dlfcn.h>\n",
        # An include that climbs out of its folder.
        "generator/z.cpp": '#include "../editor/d.h"\n',
        "../tools/u.cpp": '#include "../src/text/a.h"\n',
    }

    def make(files):
        root = tempfile.mkdtemp()
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    failures = []
    _, problems = scan(make(good))
    if problems:
        failures.append(f"a tree that keeps the rules was refused: {problems}")
    for path, text in breaches.items():
        _, problems = scan(make({**good, path: text}))
        where = os.path.normpath("src/" + path).replace(os.sep, "/")
        if len(problems) != 1 or not problems[0].startswith((where, "src/newfolder")):
            failures.append(f"{path} ({text.strip() or 'new folder'}) gave {problems}")
    for failure in failures:
        print("self-test: " + failure)
    print("self-test: " + ("passed" if not failures else "FAILED"))
    return not failures


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(0 if self_test() else 1)
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(0 if check(sys.argv[1]) else 1)

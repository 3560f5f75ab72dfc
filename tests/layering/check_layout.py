#!/usr/bin/env python3
"""The C++ sources stand as their .clang-format files lay them out.

    check_layout.py <source root>

Lists the tracked .cpp and .h files (git ls-files) and runs clang-format on them without
changing them; names every file whose layout differs. Exit status 0 when none does, 1 when
some do, 77 (skipped) outside a git checkout.
"""

import shutil
import subprocess
import sys


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    root = sys.argv[1]
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", "*.cpp", "*.h"], capture_output=True)
    if listed.returncode != 0:
        print("check-layout: not a git checkout, the layout is not checked")
        return 77
    files = [name for name in listed.stdout.decode().split("\0") if name]
    formatter = shutil.which("clang-format-14") or shutil.which("clang-format")
    if not formatter:
        print("check-layout: clang-format is not installed (scripts/install-deps.sh installs it)")
        return 1
    differing = []
    for start in range(0, len(files), 100):
        batch = files[start:start + 100]
        result = subprocess.run([formatter, "--dry-run", "--Werror", *batch], cwd=root, capture_output=True,
                                text=True)
        if result.returncode != 0:
            for line in result.stderr.splitlines():
                if ": error: code should be clang-formatted" in line:
                    differing.append(line.split(":", 1)[0])
            if not differing:
                print(result.stderr)
                return 1
    for name in sorted(set(differing)):
        print("check-layout: %s is not laid out as .clang-format says (clang-format -i %s)" % (name, name))
    print("check-layout: %d of %d files differ" % (len(set(differing)), len(files)))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Makes what a designer downloads from the Windows build: zovazedador-VERSION-windows-x64.zip
# (the program, 使用说明.txt and the licences of everything it carries) and
# zovazedador-VERSION-setup.exe (an installer for the current user, made with NSIS), in
# BUILD_DIR/gui/packages.
# Usage: scripts/package-windows.sh [BUILD_DIR]   (default build/windows)
# Builds the Windows program first when BUILD_DIR/gui has not been built yet
# (scripts/build-windows-gui.sh, without its tests). Installs the Debian packages it needs
# when they are missing (as root).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

"$here/scripts/install-deps.sh" nsis python3
if [ ! -f "$build/gui/build.ninja" ]; then
  ZOVA_WINDOWS_TESTS=0 "$here/scripts/build-windows-gui.sh" "$build"
fi
cmake --build "$build/gui" --target zova_windows_packages

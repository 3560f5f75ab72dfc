#!/usr/bin/env bash
# Cross-builds the whole program for 64-bit Windows with Qt for Windows (the window, the
# kernel DLL, the packed product zovazedador.exe) and runs the window's tests under wine
# with Xvfb. scripts/build-windows.sh runs it after the build without the window.
# Usage: scripts/build-windows-gui.sh [BUILD_DIR]   (default build/windows; this stage builds
# in BUILD_DIR/gui and unpacks Qt into BUILD_DIR)
# Qt for Windows: ZOVA_QT_WINDOWS names the unpacked Qt or its archive
# (qt-6.4.2-mingw-w64-x86_64.tar.xz); without it the archive is looked for in a folder
# shared/windows beside the source tree or above it. ZOVA_WINDOWS_TESTS=0 builds without
# running the tests. Installs the Debian packages it needs when they are missing (as root).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)
qt_name=qt-6.4.2-mingw-w64-x86_64

packages=(
  cmake ninja-build python3 python3-fonttools
  g++-mingw-w64-x86-64-posix wine wine64 googletest nlohmann-json3-dev
  qt6-base-dev-tools qt6-translations-l10n fonts-noto-cjk
  xvfb xauth xdotool xclip imagemagick dpkg-dev libcpp-httplib-dev
  chromium python3-websockets
  # The installer (scripts/package-windows.sh and its test).
  nsis
)
"$here/scripts/install-deps.sh" "${packages[@]}"

# Qt for Windows: named, or the archive in shared/windows beside or above the source tree.
qt_source=${ZOVA_QT_WINDOWS:-}
if [ -z "$qt_source" ]; then
  dir=$here
  while [ "$dir" != / ]; do
    if [ -f "$dir/shared/windows/$qt_name.tar.xz" ]; then
      qt_source=$dir/shared/windows/$qt_name.tar.xz
      break
    fi
    dir=$(dirname "$dir")
  done
fi
if [ -z "$qt_source" ] || [ ! -e "$qt_source" ]; then
  echo "build-windows-gui: Qt for Windows not found: set ZOVA_QT_WINDOWS to $qt_name.tar.xz" \
       "or to the folder it unpacks to" >&2
  exit 1
fi
if [ -d "$qt_source" ]; then
  qt=$(cd "$qt_source" && pwd)
else
  qt=$build/$qt_name
  if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || [ "$qt_source" -nt "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    echo "build-windows-gui: unpacking $qt_source"
    rm -rf "$qt"
    tar -xJf "$qt_source" -C "$build"
  fi
fi
# Qt's Chinese translations beside the Qt libraries, where an installation of Qt keeps
# them (the tests load them from there; the product carries its own copy).
mkdir -p "$qt/translations"
cp -u /usr/share/qt6/translations/qtbase_zh_CN.qm "$qt/translations/"

# The script that built Qt for Windows, beside its archive: the packages carry it with Qt's
# licence, as the record of how the Qt they carry was made from its source.
qt_recipe=
if [ -f "$(dirname "$qt_source")/build-qt-mingw.sh" ]; then
  qt_recipe=$(cd "$(dirname "$qt_source")" && pwd)/build-qt-mingw.sh
fi

launcher=()
if command -v ccache >/dev/null && [ -n "${CCACHE_DIR:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
gui=$build/gui
# -O2 as the Linux build: GCC 12's -O3 warns falsely (-Wrestrict) inside libstdc++'s strings.
cmake -S "$here" -B "$gui" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOVA_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DZOVA_GUI=ON -DZOVA_BENCH=OFF -DZOVA_TOOLS=OFF -DZOVA_QT_BUILD_SCRIPT="$qt_recipe" "${launcher[@]}"
cmake --build "$gui" -j "$(nproc)"
for made in "$gui/src/launcher/zovazedador.exe" "$gui/windows-runtime/zovazedador-direct.exe"; do
  [ -f "$made" ] && echo "build-windows-gui: built $made"
done

[ "${ZOVA_WINDOWS_TESTS:-1}" = 0 ] && exit 0

# The window tests share one X server, one clipboard and the program's per-user folders,
# so they run one after another, as on Linux.
# One X server and one wine server for the whole run, and one program started first:
# otherwise every test waits for the server to exit, and wine's background services hold
# ctest's output open. Wine now and then ends a program before it runs
# (cmake/wine-start.sh): the first one is started again until it has run.
# A new prefix is made inside the X server too: wine's desktop, which every window needs,
# starts with the prefix, and started without a display it has no windows to give.
export WINEPREFIX="$gui/wineprefix" WINEDEBUG=-all
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" bash -c '
  if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
  wineserver -p
  for attempt in 1 2 3; do
    wine cmd /c exit </dev/null >/dev/null 2>&1 && break
  done
  ctest --test-dir "$1" --output-on-failure -j 1 --timeout 600
  status=$?
  wineserver -k || true
  exit $status' _ "$gui" || status=$?
exit $status

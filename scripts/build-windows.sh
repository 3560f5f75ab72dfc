#!/usr/bin/env bash
# Cross-builds the parts without Qt for 64-bit Windows (mingw-w64) and runs their tests
# under wine: the libraries, zova-assemble.exe, zova-pack.exe, the launcher and the tests;
# then the whole program with Qt for Windows (scripts/build-windows-gui.sh).
# Usage: scripts/build-windows.sh [BUILD_DIR]   (default build/windows)
# Installs the Debian packages it needs when they are missing (as root). ZOVA_WINDOWS_TESTS=0
# builds without running the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
mkdir -p "$build"
build=$(cd "$build" && pwd)

packages=(
  cmake ninja-build python3 pkg-config
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
  googletest nlohmann-json3-dev openssl
  # The programs' icon, made from the installed PNG icons.
  imagemagick
  # The Linux build of zova-assemble that the Windows one is compared with.
  g++ libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev
)
"$here/scripts/install-deps.sh" "${packages[@]}"

launcher=()
if command -v ccache >/dev/null && [ -n "${CCACHE_DIR:-}" ]; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# zova-assemble built for Linux, beside: the tests compare the Windows one's output with it.
reference="$build/linux-reference"
cmake -S "$here" -B "$reference" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVA_GUI=OFF -DZOVA_TESTS=OFF \
  -DZOVA_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$reference" -j "$(nproc)" --target zova-assemble

# -O2 as the Linux build: GCC 12's -O3 warns falsely (-Wrestrict) inside libstdc++'s strings.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOVA_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DZOVA_GUI=OFF -DZOVA_BENCH=OFF -DZOVA_REFERENCE_ASSEMBLE="$reference/tools/zova-assemble" "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

# The window, the kernel DLL and the packed product zovazedador.exe, with Qt for Windows,
# and the window's tests (scripts/build-windows-gui.sh, in BUILD_DIR/gui).
gui_stage=("$here/scripts/build-windows-gui.sh" "$build")
if [ "${ZOVA_WINDOWS_TESTS:-1}" = 0 ]; then exec "${gui_stage[@]}"; fi

# One wine server for the whole run, and one program started first: otherwise every test
# waits for the server to exit, and wine's background services hold ctest's output open.
# Wine now and then ends a program before it runs (cmake/wine-start.sh): the first one is
# started again until it has run, or the services would start with a test.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
[ -d "$WINEPREFIX/drive_c/windows" ] || wineboot --init >/dev/null 2>&1 || true
wineserver -p || true  # (one may be running already)
for attempt in 1 2 3; do
  wine cmd /c exit </dev/null >/dev/null 2>&1 && break
done
status=0
# Without a display the launcher's message boxes return at once (the tests read the
# messages from standard error); with one, each would wait for a click.
unset DISPLAY WAYLAND_DISPLAY
ctest --test-dir "$build" --output-on-failure -j 2 --timeout 600 || status=$?
wineserver -k || true
"${gui_stage[@]}" || status=$?
exit $status

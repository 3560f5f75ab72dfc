#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#  1. the whole project (warnings as errors) with CTest, GUI tests under Xvfb;
#  2. the program built without the browser engine (its preview is the live preview in the
#     system's browser, as on Windows): only the program and that preview's tests;
#  3. the libraries without Qt, built with AddressSanitizer and UBSan, and their tests;
#  4. the parts without Qt cross-built for Windows, their tests run under wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

jobs=$(nproc)
status=0

echo "== Build (warnings as errors) =="
cmake -S "$here" -B "$here/build/test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVA_WERROR=ON
cmake --build "$here/build/test" -j "$jobs"

echo "== Tests =="
# Browser tests run Chromium as root: no sandbox, and no background traffic. They draw
# with the software compositor: under Xvfb on a busy machine the GPU thread's command
# buffers can fail to come up, and the page stops answering (programs started by the
# tests inherit this too).
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --no-first-run --disable-gpu"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/zova-runtime.XXXXXX)}
chmod 700 "$XDG_RUNTIME_DIR"
# Tests without a display run two at a time; GUI tests (label "gui") share one X server
# and one clipboard, so they run one after another.
ctest --test-dir "$here/build/test" --output-on-failure -j 2 --timeout 600 -LE gui || status=1
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --test-dir "$here/build/test" --output-on-failure -j 1 --timeout 600 -L gui || status=1

echo "== Build without the browser engine, the preview's tests =="
cmake -S "$here" -B "$here/build/browser" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOVA_WERROR=ON \
  -DZOVA_WEBENGINE=OFF -DZOVA_BENCH=OFF -DZOVA_TOOLS=OFF
cmake --build "$here/build/browser" -j "$jobs" --target zovazedador-direct zova_preview_in_browser_test zova_window_places
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --test-dir "$here/build/browser" --output-on-failure -j 1 --timeout 600 \
        -R '^(zova_live_preview_in_chromium|PreviewInBrowser)' || status=1

echo "== Sanitizer build of the libraries without Qt =="
cmake -S "$here" -B "$here/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOVA_GUI=OFF -DZOVA_BENCH=OFF \
  -DZOVA_SANITIZE=ON -DZOVA_WERROR=ON
cmake --build "$here/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$here/build/asan" --output-on-failure -j 2 --timeout 600 || status=1

"$here/scripts/fuzz.sh" || status=1

echo "== Windows build (mingw-w64), tests under wine =="
"$here/scripts/build-windows.sh" "$here/build/windows" || status=1

exit $status

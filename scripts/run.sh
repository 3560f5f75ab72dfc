#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOVA_TESTS=OFF -DZOVA_BENCH=OFF
cmake --build "$here/build/release"
if [ "$(id -u)" = 0 ]; then
  # Chromium's sandbox refuses to run as root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# The packed program: the launcher unpacks its runtime archive and starts the program.
exec "$here/build/release/src/launcher/zovazedador"

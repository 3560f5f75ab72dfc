#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need (as root), or the
# packages named as arguments. Does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl-dev
  libcurl4-openssl-dev libcpp-httplib-dev dpkg-dev libssl-dev openssl ca-certificates
  nlohmann-json3-dev zlib1g-dev libpng-dev libfontconfig-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-translations-l10n
  xvfb xauth xclip xdotool x11-utils imagemagick fonts-noto-cjk
  clang libclang-rt-14-dev clang-format
  appstream desktop-file-utils
  python3 python3-fonttools
  chromium python3-websockets
)
if [ "$#" -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "install-deps: missing packages (${missing[*]}); run this script as root" >&2
    exit 1
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Unpacks cpp-httplib's whole header (httplib.h and its LICENSE) into DEST, from Debian's
# source package of the version that the system's libcpp-httplib-dev has (the newest when
# it is not installed), with Debian's patches applied. Debian's binary package has the
# header split, its other half compiled for Linux with OpenSSL; the program compiles the
# whole header itself, without TLS, for Linux and for Windows.
# The source package comes through a private list of the system's own archives as source
# archives: the system's apt configuration is left alone. Needs dpkg-dev (dpkg-source).
# Usage: scripts/cpp-httplib-header.sh DEST
set -euo pipefail
dest=${1:?usage: cpp-httplib-header.sh DEST}
[ -f "$dest/httplib.h" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/sources.list.d"
: > "$work/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$work/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  case $f in
    *.sources) sed 's/^Types:.*/Types: deb-src/' "$f" > "$work/sources.list.d/$(basename "$f")" ;;
    *.list) sed -n 's/^deb /deb-src /p' "$f" > "$work/sources.list.d/$(basename "$f")" ;;
  esac
done
apt_private=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/sources.list.d"
             -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1
             -o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" -qq update
version=$(dpkg-query -W -f='${source:Version}' libcpp-httplib-dev 2>/dev/null || true)
(cd "$work" && apt-get "${apt_private[@]}" -qq source --download-only "cpp-httplib${version:+=$version}")
# (apt has checked the files against the archive's signed index.)
dpkg-source --no-check -x "$work"/cpp-httplib_*.dsc "$work/source" >/dev/null
mkdir -p "$dest"
cp "$work/source/LICENSE" "$dest/"
cp "$work/source/httplib.h" "$dest/httplib.h.part"
mv "$dest/httplib.h.part" "$dest/httplib.h"
echo "cpp-httplib-header: $(grep -m1 -o 'CPPHTTPLIB_VERSION "[^"]*"' "$dest/httplib.h") in $dest"

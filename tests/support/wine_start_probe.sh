#!/bin/sh
# Shows wine ending a program it never started: builds a small Windows program whose first
# line makes a file and prints "ran", starts it COUNT times under wine (three at a time, as
# a busy test run does), and reports every start that made no file and printed nothing.
# Not a test of ours: it is how the fault that cmake/wine-start.sh tells apart was found.
# Usage: wine_start_probe.sh [COUNT]   (default 3000 starts; about one in a few thousand
# fails with both cores busy, exit status 1, no output)
set -u
count=${1:-3000}
work=$(mktemp -d "${TMPDIR:-/tmp}/zova-wine-probe.XXXXXX") || exit 1
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/probe.c" <<'PROGRAM'
#include <stdio.h>
#include <windows.h>
int main(int argc, char **argv)
{
    HANDLE mark = CreateFileA(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    puts("ran");
    return 7;
}
PROGRAM
x86_64-w64-mingw32-gcc-posix -O2 -static -o "$work/probe.exe" "$work/probe.c" || exit 1
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wineboot --init >/dev/null 2>&1
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

starts() {
  i=1
  while [ "$i" -le "$2" ]; do
    rm -f "$work/mark.$1"
    out=$(wine "$work/probe.exe" "Z:$work/mark.$1" 2>"$work/err.$1")
    status=$?
    if [ "$status" != 7 ]; then
      made=no; [ -e "$work/mark.$1" ] && made=yes
      echo "start $1.$i: exit status $status, output '$(echo "$out" | tr -d '\r')', file made: $made," \
           "standard error: '$(cat "$work/err.$1")'"
    fi
    i=$((i + 1))
  done
}
third=$(( (count + 2) / 3 ))
starts a "$third" > "$work/a.log" &
starts b "$third" > "$work/b.log" &
starts c "$third" > "$work/c.log"
wait
cat "$work/a.log" "$work/b.log" "$work/c.log"
failed=$(cat "$work/a.log" "$work/b.log" "$work/c.log" | wc -l)
echo "$failed of $((third * 3)) starts did not run the program"
[ "$failed" = 0 ]

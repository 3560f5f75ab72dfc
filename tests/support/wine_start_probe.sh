#!/bin/sh
# Shows wine ending a program it never started: builds a small Windows program whose first
# line makes a file and prints "ran", starts it COUNT times under wine (three at a time, as
# a busy test run does), and reports every start that made no file and printed nothing.
# Not a test of ours: it is how the fault that cmake/wine-start.sh tells apart was found.
# With --children the starts are made by a Windows program, eight at a time with
# CreateProcessW (as the network helper and the launcher tests are started): there a start
# that never ran shows as CreateProcessW failing with ERROR_INTERNAL_ERROR (1359).
# Usage: wine_start_probe.sh [--children] [COUNT]   (default 3000 starts; about one in a few
# thousand fails with both cores busy: exit status 1 and no output, or error 1359)
set -u
children=no
if [ "${1:-}" = --children ]; then children=yes; shift; fi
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
cat > "$work/starter.c" <<'PROGRAM'
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>
/* starter PROBE ROUNDS: starts PROBE eight at a time; prints each start that failed or did not run */
int main(int argc, char **argv)
{
    wchar_t probe[MAX_PATH];
    MultiByteToWideChar(CP_UTF8, 0, argv[1], -1, probe, MAX_PATH);
    const int rounds = atoi(argv[2]);
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        HANDLE running[8];
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            wchar_t line[2 * MAX_PATH];
            swprintf(line, 2 * MAX_PATH, L"\"%ls\" NUL", probe);
            STARTUPINFOW startup = {sizeof startup};
            PROCESS_INFORMATION info;
            if (!CreateProcessW(NULL, line, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &startup, &info)) {
                printf("start %d.%d: CreateProcessW failed, error %lu\n", r, i, GetLastError());
                ++failed;
                continue;
            }
            CloseHandle(info.hThread);
            running[n++] = info.hProcess;
        }
        WaitForMultipleObjects(n, running, TRUE, INFINITE);
        for (int i = 0; i < n; ++i) {
            DWORD status = 0;
            GetExitCodeProcess(running[i], &status);
            if (status != 7) { printf("start %d: exit status %lu\n", r, status); ++failed; }
            CloseHandle(running[i]);
        }
        fflush(stdout);
    }
    return failed != 0;
}
PROGRAM
x86_64-w64-mingw32-gcc-posix -O2 -static -o "$work/probe.exe" "$work/probe.c" || exit 1
x86_64-w64-mingw32-gcc-posix -O2 -static -o "$work/starter.exe" "$work/starter.c" || exit 1
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wineboot --init >/dev/null 2>&1
wineserver -w
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

if [ "$children" = yes ]; then
  rounds=$(( (count + 7) / 8 ))
  wine "$work/starter.exe" "Z:$work/probe.exe" "$rounds" | grep -v '^ran' > "$work/children.log"
  cat "$work/children.log"
  failed=$(wc -l < "$work/children.log")
  echo "$failed of $((rounds * 8)) starts did not run the program"
  [ "$failed" = 0 ]
  exit
fi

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

#!/bin/sh
# Runs a Windows program of the build under wine: the runner of the cross builds' tests and
# build steps (cmake/mingw-w64-x86_64.cmake, cmake/WineRun.cmake).
# Usage: wine-start.sh WINE PROGRAM [ARGUMENT...]
#
# Now and then wine ends a program it has not started at all: exit status 1, no output,
# none of the program run (about one start in a few thousand with both cores busy). The
# programs the build runs this way make, before anything else of theirs runs, the file
# named by ZOVA_STARTED_MARK (tests/support/emulator_start_mark.cpp). A program that
# carries that mark, failed and did not make the file never ran: it is started once more,
# and this says so on standard error. A program that ran keeps its exit status, whatever
# it is. A program without the mark (the product, say) is simply run: wine takes the
# place of this script.
wine=$1
shift
program=$1
# Wine names the build machine's files in the locale's character set: in one that is not
# UTF-8 (the POSIX locale of a login without LANG, say) a Windows program can make no file
# with a Chinese name.
case $(locale charmap 2>/dev/null) in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

if ! { [ -f "$program" ] && LC_ALL=C grep -q -a -F zova-started-mark-v1 "$program"; }; then
  exec "$wine" "$@"
fi

marks=$(mktemp -d "${TMPDIR:-/tmp}/zova-wine-start.XXXXXX") || exit 125
child=
# Ended from outside, the program under wine ends too.
stop() {
  [ -n "$child" ] && kill -"$1" "$child" 2>/dev/null && wait "$child"
  rm -rf "$marks"
  exit "$2"
}
trap 'stop HUP 129' HUP
trap 'stop INT 130' INT
trap 'stop TERM 143' TERM

exec 3<&0
attempt=1
while :; do
  rm -f "$marks/started"
  # Wine's drive Z: is the build machine's root. Started in the background to be waited
  # for, with the standard input kept aside first (the shell gives a program started so
  # /dev/null for its own).
  ZOVA_STARTED_MARK="Z:$marks/started" "$wine" "$@" 0<&3 3<&- &
  child=$!
  wait "$child"
  status=$?
  child=
  if [ "$status" = 0 ] || [ -e "$marks/started" ]; then
    break
  fi
  if [ "$attempt" = 2 ]; then
    echo "wine-start: wine did not start $program again (exit status $status)" >&2
    break
  fi
  echo "wine-start: wine did not start $program (exit status $status, none of it ran): starting it once more" >&2
  attempt=2
done
rm -rf "$marks"
exit "$status"

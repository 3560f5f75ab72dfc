#!/bin/sh
# The runner of the cross builds (cmake/wine-start.sh): a program that wine did not start
# is started once more and the runner says so; a program that ran keeps its exit status.
# Usage: wine_start_test.sh RUNNER MARKED_PROGRAM EMULATOR...
#   first RUNNER against a stand-in for wine that follows a plan, then the build's own
#   EMULATOR (the runner with wine) with MARKED_PROGRAM, a program of the build that fails
#   with exit status 2 when given no arguments.
set -u
runner=$1 marked=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/zova-wine-start-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# The stand-in: attempt N does step N of PLAN, "ran:S" (the program runs, makes the mark
# file, exits with S) or "silent:S" (exits with S, nothing of the program run).
cat > "$work/wine" <<'STANDIN'
#!/bin/sh
count=$(($(cat "$PLAN_DIR/attempts" 2>/dev/null || echo 0) + 1))
echo "$count" > "$PLAN_DIR/attempts"
step=$(echo "$PLAN" | cut -d' ' -f"$count")
mark=${ZOVA_STARTED_MARK#Z:}
case $step in
  ran:*) : > "$mark"; exit "${step#ran:}" ;;
  silent:*) exit "${step#silent:}" ;;
  *) echo "stand-in: no step $count in '$PLAN'" >&2; exit 99 ;;
esac
STANDIN
chmod +x "$work/wine"
printf 'MZ... zova-started-mark-v1 ...' > "$work/marked.exe"
printf 'MZ... a program of someone else ...' > "$work/unmarked.exe"

# plan | program | exit status | attempts | what standard error says ("" nothing)
while IFS='|' read -r plan program status attempts says; do
  rm -f "$work/attempts"
  PLAN=$plan PLAN_DIR=$work "$runner" "$work/wine" "$work/$program" --an-argument 2> "$work/err"
  got=$?
  got_attempts=$(cat "$work/attempts")
  [ "$got" = "$status" ] || fail "$plan ($program): exit status $got, expected $status"
  [ "$got_attempts" = "$attempts" ] || fail "$plan ($program): started $got_attempts times, expected $attempts"
  if [ -z "$says" ]; then
    [ ! -s "$work/err" ] || fail "$plan ($program): said '$(cat "$work/err")', expected nothing"
  else
    grep -q -- "$says" "$work/err" || fail "$plan ($program): said '$(cat "$work/err")', expected '$says'"
  fi
done <<'CASES'
ran:0|marked.exe|0|1|
ran:1|marked.exe|1|1|
ran:2 ran:0|marked.exe|2|1|
silent:1 ran:0|marked.exe|0|2|wine did not start .*marked.exe (exit status 1, none of it ran): starting it once more
silent:1 ran:5|marked.exe|5|2|starting it once more
silent:1 silent:1|marked.exe|1|2|did not start .*marked.exe again
silent:1|unmarked.exe|1|1|
silent:0|marked.exe|0|1|
CASES

# The arguments reach the program as they were given, and the mark's variable is set.
cat > "$work/echo-wine" <<'STANDIN'
#!/bin/sh
[ -n "${ZOVA_STARTED_MARK:-}" ] || exit 98
for argument in "$@"; do printf '[%s]' "$argument"; done
STANDIN
chmod +x "$work/echo-wine"
out=$("$runner" "$work/echo-wine" "$work/marked.exe" "two words" "" '$HOME')
[ "$out" = "[$work/marked.exe][two words][][\$HOME]" ] || fail "arguments arrived as '$out'"

# The standard input reaches the program, with the mark and without.
cat > "$work/stdin-wine" <<'STANDIN'
#!/bin/sh
cat
STANDIN
chmod +x "$work/stdin-wine"
for program in marked.exe unmarked.exe; do
  out=$(echo "typed input" | "$runner" "$work/stdin-wine" "$work/$program")
  [ "$out" = "typed input" ] || fail "$program: the standard input arrived as '$out'"
done

# A program without the mark gets wine in the runner's place (the same process: tests that
# look for a program's windows by the id of the process they started rely on it). One with
# the mark that is ended from outside ends with the runner.
cat > "$work/pid-wine" <<'STANDIN'
#!/bin/sh
echo $$ > "$PID_FILE.new" && mv "$PID_FILE.new" "$PID_FILE"
exec sleep 60
STANDIN
chmod +x "$work/pid-wine"
wait_for_file() {
  tries=0
  while [ ! -s "$1" ] && [ "$tries" -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); done
  [ -s "$1" ]
}
for program in unmarked.exe marked.exe; do
  rm -f "$work/pid"
  PID_FILE=$work/pid "$runner" "$work/pid-wine" "$work/$program" &
  runner_pid=$!
  if wait_for_file "$work/pid"; then
    wine_pid=$(cat "$work/pid")
    if [ "$program" = unmarked.exe ]; then
      [ "$wine_pid" = "$runner_pid" ] || fail "$program: wine runs as process $wine_pid, the runner was $runner_pid"
    fi
    kill -TERM "$runner_pid"
    wait "$runner_pid"
    if kill -0 "$wine_pid" 2>/dev/null; then
      fail "$program: wine still runs after the runner was ended"
      kill -KILL "$wine_pid"
    fi
  else
    fail "$program: the stand-in never started"
    kill -KILL "$runner_pid"
  fi
done

# Wine gets a UTF-8 locale whatever the caller's, so that Windows programs can name files
# in Chinese on the build machine.
cat > "$work/charmap-wine" <<'STANDIN'
#!/bin/sh
locale charmap
STANDIN
chmod +x "$work/charmap-wine"
for locale in C POSIX C.UTF-8; do
  out=$(env -u LANG -u LC_CTYPE LC_ALL=$locale "$runner" "$work/charmap-wine" "$work/marked.exe")
  [ "$out" = UTF-8 ] || fail "with LC_ALL=$locale wine ran in the character set '$out'"
done

# Wine itself: a program of the build carries the mark and makes the mark file before
# anything else, so that its own failure stands (without the file it would be started
# again, and the runner would say so).
LC_ALL=C grep -q -a -F zova-started-mark-v1 "$marked" || fail "$marked does not carry the mark"
"$@" "$marked" > "$work/out" 2> "$work/err"
got=$?
[ "$got" = 2 ] || fail "$marked under wine: exit status $got, expected 2"
if grep -q "wine-start" "$work/err"; then fail "$marked under wine was started again: $(cat "$work/err")"; fi

[ "$failures" = 0 ] && echo "all cases passed"
exit $((failures != 0))

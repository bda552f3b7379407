#!/usr/bin/env bash
# The real program under a virtual display: two executable names run side by side, a second copy
# under the same name shows its warning (answered with xdotool) and exits 0, one whose warning is up
# ends on SIGTERM, and SIGTERM ends the first copy in order, saving the window layout. SIGTERM also
# ends a copy whose box comes before any window: the one-instance check's error, and as root the box
# about the engine's sandbox.
set -euo pipefail
binary=$1

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    { kill -KILL "$pid" && wait "$pid"; } 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A display of our own; Xvfb picks a free number and writes it to the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '\n' <"$work/display")"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset http_proxy
# Under the sanitizers: the X11 platform's own libraries (D-Bus, the GL driver) keep allocations to the
# end, and the web engine frees some of its objects through a base of another size; the program's own
# leaks and frees are checked by the offscreen tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:new_delete_type_mismatch=0"

install_copy() {  # folder, executable name
  mkdir -p "$work/$1"
  cp "$binary" "$work/$1/$2"
  cp "$(dirname "$binary")"/*.gif "$work/$1/"
}
install_copy a wendrel
install_copy b wendrel-copy

# The first visible window of a process, waited for.
window_of() {
  for _ in $(seq 300); do
    local window
    window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then echo "$window"; return 0; fi
    sleep 0.1
  done
  return 1
}
# Waits at most 30 seconds (a loaded machine runs the sanitized program slowly) for a process to end and
# sets status to its exit status.
await() {
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "process $1 did not end"
  status=0
  wait "$1" || status=$?
}

# The first copy polls right after its start; its caption is then exactly the reader's own.
printf '[Articles]\nOnStartup=1\n' >"$work/a/wendrel.ini"
"$work/a/wendrel" &
first=$!
pids+=($first)
main=$(window_of "$first") || fail "the first copy shows no window"
[ "$(xdotool getwindowname "$main")" = "Wendrel" ] || fail "the title at start is $(xdotool getwindowname "$main")"
for _ in $(seq 300); do [ "$(xdotool getwindowname "$main")" = "Wendrel " ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$main")" = "Wendrel " ] || fail "the title after a poll is '$(xdotool getwindowname "$main")'"

"$work/b/wendrel-copy" &
renamed=$!
pids+=($renamed)
window_of "$renamed" >/dev/null || fail "a copy under another name shows no window"
kill -0 "$first" || fail "the first copy ended when another name started"

"$work/a/wendrel" &
second=$!
pids+=($second)
box=$(window_of "$second") || fail "the second copy shows no warning"
[ "$(xdotool getwindowname "$box")" = "Wendrel" ] || fail "the warning's title is $(xdotool getwindowname "$box")"
kill -0 "$second" || fail "the second copy ended before its warning was answered"
xdotool windowfocus --sync "$box" key Return
await "$second"
[ "$status" = 0 ] || fail "the second copy exited with $status"
kill -0 "$first" || fail "the first copy ended with the second"

# SIGTERM ends a copy whose warning is still up.
"$work/a/wendrel" &
third=$!
pids+=($third)
window_of "$third" >/dev/null || fail "the third copy shows no warning"
kill -TERM "$third"
await "$third"
[ "$status" = 0 ] || fail "SIGTERM ended the waiting copy with $status"
kill -0 "$first" || fail "the first copy ended with the third"

kill -TERM "$first"
await "$first"
[ "$status" = 0 ] || fail "SIGTERM ended the first copy with $status"
grep -q '^\[Form\]' "$work/a/wendrel.ini" || fail "SIGTERM did not save [Form]: $(cat "$work/a/wendrel.ini")"
grep -q '^NavWidth=185' "$work/a/wendrel.ini" || fail "SIGTERM did not save the panels"

kill -TERM "$renamed"
await "$renamed"
[ "$status" = 0 ] || fail "SIGTERM ended the renamed copy with $status"
[ -e "$work/b/wendrel-copy.error.log" ] && fail "errors logged: $(cat "$work/b/wendrel-copy.error.log")"

# A lock file that cannot be opened (a folder stands in its place): the check fails with a box, which
# SIGTERM ends like an answer.
mkdir -p -m 700 "$work/run-broken/wendrel.lock"
XDG_RUNTIME_DIR="$work/run-broken" "$work/a/wendrel" &
broken=$!
pids+=($broken)
window_of "$broken" >/dev/null || fail "a failed one-instance check shows no box"
kill -TERM "$broken"
await "$broken"
[ "$status" = 1 ] || fail "SIGTERM ended the one-instance error box with $status"
# As root without the sandbox switch the web engine would end the program silently: it says why on
# standard error and in a box, and exits 1 once the box is answered.
if [ "$(id -u)" = 0 ]; then
  env -u QTWEBENGINE_DISABLE_SANDBOX "$work/a/wendrel" 2>"$work/root.err" &
  root=$!
  pids+=($root)
  box=$(window_of "$root") || fail "a start as root shows no box"
  grep -q "cannot start as root" "$work/root.err" || fail "a start as root says nothing on stderr: $(cat "$work/root.err")"
  grep -q "QTWEBENGINE_DISABLE_SANDBOX=1" "$work/root.err" || fail "the root message does not say how to run"
  xdotool windowfocus --sync "$box" key Return
  await "$root"
  [ "$status" = 1 ] || fail "a start as root exited with $status"

  env -u QTWEBENGINE_DISABLE_SANDBOX "$work/a/wendrel" 2>/dev/null &
  root=$!
  pids+=($root)
  window_of "$root" >/dev/null || fail "a second start as root shows no box"
  kill -TERM "$root"
  await "$root"
  [ "$status" = 1 ] || fail "SIGTERM ended the root box with $status"
fi
echo "passed"

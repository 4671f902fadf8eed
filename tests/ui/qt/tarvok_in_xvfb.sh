#!/usr/bin/env bash
# Starts the built tarvok in an X server of its own, as a user would, with a
# packed file to show; double-clicks an entry, then presses Cut all, answers
# each message with Enter, checks the files written and closes the window.
# Usage: tarvok_in_xvfb.sh TARVOK TVK X11_CLOSE_WINDOW
set -euo pipefail
tarvok=$(realpath "$1") tvk=$(realpath "$2") close_window=$(realpath "$3")

work=$(mktemp -d /tmp/tarvok-xvfb.XXXXXX)
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits up to thirty seconds for the command to succeed.
wait_for() {
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A display number of the server's own choosing, so that parallel runs never
# meet.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
wait_for test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

mkdir "$work/src" "$work/run"
printf 'first file\n' >"$work/src/notes.txt"
head -c 300000 /dev/urandom >"$work/src/photo.jpg"
"$tvk" create "$work/src/trip.tvk" "$work/src/notes.txt" "$work/src/photo.jpg"

# Started from its own folder: unpacked files go there.
(cd "$work/run" && exec "$tarvok" "$work/src/trip.tvk") >"$work/tarvok.log" 2>&1 &
app_pid=$!

windows() { xdotool search --onlyvisible --name '^Tarvok$' 2>/dev/null || true; }
count_is() { [ "$(windows | wc -l)" -eq "$1" ]; }
wait_for count_is 1 || fail "the window did not come up: $(cat "$work/tarvok.log")"
main=$(windows)
geometry=$(xdotool getwindowgeometry "$main")
grep -q 'Position: 452,355' <<<"$geometry" || fail "window not at 452,355: $geometry"
grep -q 'Geometry: 469x300' <<<"$geometry" || fail "window not 469x300: $geometry"

# Answers the message dialog that comes up with Enter.
answer_message() {
  wait_for count_is 2 || fail "no message dialog came up"
  local dialog
  dialog=$(windows | grep -vx "$main")
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers Return
  wait_for count_is 1 || fail "Enter did not close the message dialog"
}

# A double-click on the second line (13 pixels each, below the list's frame)
# unpacks that entry alone.
xdotool mousemove --sync $((452 + 8 + 60)) $((355 + 39 + 2 + 13 + 6))
xdotool click --repeat 2 --delay 80 1
answer_message
cmp "$work/src/photo.jpg" "$work/run/photo.jpg" || fail "photo.jpg not unpacked"
[ ! -e "$work/run/notes.txt" ] || fail "the double-click unpacked more than its entry"

# Cut all unpacks every entry.
rm "$work/run/photo.jpg"
xdotool mousemove --sync $((452 + 305 + 37)) $((355 + 267 + 12))
xdotool click 1
answer_message
cmp "$work/src/notes.txt" "$work/run/notes.txt" || fail "notes.txt not unpacked"
cmp "$work/src/photo.jpg" "$work/run/photo.jpg" || fail "photo.jpg not unpacked"

# Closing the window ends the program with code 0.
"$close_window" "$main"
for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/tarvok.log")"
echo "tarvok in Xvfb: all checks passed"

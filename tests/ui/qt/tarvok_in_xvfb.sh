#!/usr/bin/env bash
# Starts the built tarvok in an X server of its own, as a user would, with a
# packed file to show; double-clicks an entry, then presses Cut all, answers
# each message with Enter, checks the files written and closes the window.
# Usage: tarvok_in_xvfb.sh TARVOK TVK X11_CLOSE_WINDOW
set -euo pipefail
tarvok=$(realpath "$1") tvk=$(realpath "$2") close_window=$(realpath "$3")

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh" tarvok-xvfb
app_pid=""
stop_at_exit=(app_pid)

mkdir "$work/src" "$work/run"
printf 'first file\n' >"$work/src/notes.txt"
head -c 300000 /dev/urandom >"$work/src/photo.jpg"
"$tvk" create "$work/src/trip.tvk" "$work/src/notes.txt" "$work/src/photo.jpg"

# Started from its own folder: unpacked files go there.
(cd "$work/run" && exec "$tarvok" "$work/src/trip.tvk") >"$work/tarvok.log" 2>&1 &
app_pid=$!

windows() { xdotool search --onlyvisible --name 'Tarvok$' 2>/dev/null || true; }
count_is() { [ "$(windows | wc -l)" -eq "$1" ]; }
wait_for count_is 1 || fail "the window did not come up: $(cat "$work/tarvok.log")"
main=$(windows)
geometry=$(xdotool getwindowgeometry "$main")
grep -q 'Position: 452,355' <<<"$geometry" || fail "window not at 452,355: $geometry"
grep -q 'Geometry: 469x300' <<<"$geometry" || fail "window not 469x300: $geometry"
# The title names the packed file shown.
title=$(xdotool getwindowname "$main")
[ "$title" = "trip.tvk — Tarvok" ] || fail "title: $title"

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

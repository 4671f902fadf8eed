#!/usr/bin/env bash
# Drags lines of the built tarvok onto a drop target of another process in an
# X server of their own, and works the window by keys alone, as a user would:
# an entry dragged out arrives byte for byte under its name, a collected line
# arrives as its own file, a damaged entry shows the error box and nothing
# arrives; Enter cuts the selected entry, Ctrl+E cuts all, Ctrl+O opens, Ctrl+Q
# closes, and the copies are gone once the program has ended, by its window
# or by SIGTERM; a copy folder left by a killed run goes at the next start.
# Usage: drag_and_keys_in_xvfb.sh TARVOK TVK DROP_TARGET
set -euo pipefail
tarvok=$(realpath "$1") tvk=$(realpath "$2") drop_target=$(realpath "$3")

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh" tarvok-drag
target_pid="" app_pid=""
stop_at_exit=(app_pid target_pid)

# The program's temporary folder and the user's cache folder, where the
# drag copies belong, so that the test sees what is left.
mkdir "$work/tmp" "$work/cache" "$work/src" "$work/run" "$work/dropped"
copies="$work/cache/tarvok"
# The copy folders there, of any run.
copy_folders() { find "$copies" -mindepth 1 -maxdepth 1 -name 'drag-*' 2>/dev/null || true; }

printf 'first file\n' >"$work/src/notes.txt"
head -c 300000 /dev/urandom >"$work/src/photo.jpg"
"$tvk" create "$work/src/trip.tvk" "$work/src/notes.txt" "$work/src/photo.jpg"
# The last entry's data cut short: listed with an error, unpacked never.
head -c -1000 "$work/src/trip.tvk" >"$work/src/cut.tvk"

# The drop target, to the right of the program's window.
"$drop_target" "$work/dropped" 960 100 >"$work/drops" 2>"$work/target.log" &
target_pid=$!
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
target_shown() { [ -n "$(visible '^Drop target$')" ]; }
wait_for target_shown || fail "the drop target did not come up: $(cat "$work/target.log")"
drops() { wc -l <"$work/drops"; }
drops_are() { [ "$(drops)" -eq "$1" ]; }

start_tarvok() {
  (cd "$work/run" && TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache" exec "$tarvok" "$@") \
    >"$work/tarvok.log" 2>&1 &
  app_pid=$!
}
windows() { visible 'Tarvok$'; }
count_is() { [ "$(windows | wc -l)" -eq "$1" ]; }
# The program's windows, whatever their titles.
app_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
app_count_is() { [ "$(app_windows | wc -l)" -eq "$1" ]; }

# Focuses the one window beside the main window and presses Enter on it.
answer_dialog() {
  wait_for app_count_is 2 || fail "no dialog came up"
  local dialog
  dialog=$(app_windows | grep -vx "$main")
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers Return
  wait_for app_count_is 1 || fail "Enter did not close the dialog"
}
keys() {
  xdotool windowfocus --sync "$main"
  xdotool key --clearmodifiers "$@"
}
ended_with_zero() {
  for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end: $(cat "$work/tarvok.log")"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/tarvok.log")"
}

# Line k of the list (13 pixels each, below the list's frame).
line_x=$((452 + 8 + 60))
line_y() { echo $((355 + 39 + 2 + 13 * $1 + 6)); }
# Presses on line k, moves in steps onto the drop target and lets go there.
drag_line() {
  local y x step
  y=$(line_y "$1")
  xdotool mousemove --sync "$line_x" "$y"
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8; do
    x=$((line_x + (1110 - line_x) * step / 8))
    xdotool mousemove "$x" $((y + (200 - y) * step / 8))
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
}

start_tarvok "$work/src/trip.tvk"
wait_for count_is 1 || fail "the window did not come up: $(cat "$work/tarvok.log")"
main=$(windows)

# The second entry dragged out arrives at the target, byte for byte, as a
# copy; nothing is unpacked into the working directory.
drag_line 1
wait_for drops_are 1 || fail "no drop arrived: $(cat "$work/target.log")"
grep -q '^drop copy file://.*/photo\.jpg$' "$work/drops" || fail "not a copy: $(cat "$work/drops")"
cmp "$work/src/photo.jpg" "$work/dropped/photo.jpg" || fail "the dropped entry differs"
[ -z "$(ls -A "$work/run")" ] || fail "the drag wrote into the working directory"
[ -n "$(find "$copies" -name photo.jpg)" ] || fail "the drag's copy is not in the cache folder"
[ -z "$(ls -A "$work/tmp")" ] || fail "the drag left files in the temporary folder"
count_is 1 || fail "the drag showed a message"

# Enter on the selected line cuts it; Ctrl+E cuts all.
keys Return
answer_dialog
cmp "$work/src/photo.jpg" "$work/run/photo.jpg" || fail "Enter did not unpack photo.jpg"
[ ! -e "$work/run/notes.txt" ] || fail "Enter unpacked more than its entry"
rm "$work/run/photo.jpg"
keys ctrl+e
answer_dialog
cmp "$work/src/notes.txt" "$work/run/notes.txt" || fail "Ctrl+E did not unpack notes.txt"
cmp "$work/src/photo.jpg" "$work/run/photo.jpg" || fail "Ctrl+E did not unpack photo.jpg"

# Ctrl+O opens the open dialog; a file typed there is collected, and its line
# dragged out is that file itself.
keys ctrl+o
wait_for app_count_is 2 || fail "Ctrl+O showed no open dialog"
dialog=$(app_windows | grep -vx "$main")
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$work/src/notes.txt"
# A completion list may take the first Enter.
for _ in 1 2 3; do
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  if wait_for app_count_is 1; then break; fi
done
app_count_is 1 || fail "the open dialog did not take the typed file"
drag_line 0
wait_for drops_are 2 || fail "the collected line's drop did not arrive"
[ "$(tail -n1 "$work/drops")" = "drop copy file://$work/src/notes.txt" ] ||
  fail "the collected line did not carry its own file: $(tail -n1 "$work/drops")"
cmp "$work/src/notes.txt" "$work/dropped/notes.txt" || fail "the dropped file differs"

# Ctrl+Q closes the window; the program ends and its copies are gone.
keys ctrl+q
ended_with_zero
[ -z "$(copy_folders)" ] || fail "copies left: $(ls -AR "$copies")"

# An entry that cannot be unpacked: the error box, and nothing is dropped.
rm "$work/dropped/photo.jpg"
start_tarvok "$work/src/cut.tvk"
# The listing's error box comes before the window is shown.
wait_for app_count_is 1 || fail "the cut packed file showed no error box"
box=$(app_windows)
xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Return
main_shown() {
  main=$(windows)
  [ "$(wc -l <<<"$main")" -eq 1 ] && [ "$main" != "$box" ] &&
    xdotool getwindowgeometry "$main" | grep -q 'Geometry: 469x300'
}
wait_for main_shown || fail "the window did not come up after the error box"
drag_line 1
wait_for app_count_is 2 || fail "the failed drag showed no error box"
answer_dialog
sleep 1
[ "$(drops)" -eq 2 ] || fail "the failed drag dropped: $(tail -n1 "$work/drops")"
[ ! -e "$work/dropped/photo.jpg" ] || fail "the failed drag left a file at the target"
keys ctrl+q
ended_with_zero
[ -z "$(copy_folders)" ] || fail "copies left: $(ls -AR "$copies")"

# A run killed outright left its folder; the next start removes it. That run
# stopped by SIGTERM after a drag removes its own copies as it ends.
mkdir -p "$copies/drag-killed/1"
: >"$copies/drag-killed/.lock"
printf 'left by a killed run\n' >"$copies/drag-killed/1/photo.jpg"
start_tarvok "$work/src/trip.tvk"
wait_for count_is 1 || fail "the window did not come up: $(cat "$work/tarvok.log")"
main=$(windows)
[ ! -e "$copies/drag-killed" ] || fail "the stale copy folder was not removed at start"
drag_line 1
wait_for drops_are 3 || fail "no drop arrived: $(cat "$work/target.log")"
[ -n "$(find "$copies" -name photo.jpg)" ] || fail "the drag made no copy"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 143 ] || fail "not ended by SIGTERM: exit status $status"
[ -z "$(copy_folders)" ] || fail "SIGTERM left copies: $(ls -AR "$copies")"
[ -z "$(ls -A "$work/tmp")" ] || fail "files left in the temporary folder: $(ls -AR "$work/tmp")"
echo "drag and keys in Xvfb: all checks passed"

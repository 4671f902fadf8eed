#!/usr/bin/env bash
# The built tarvok under a real window manager (openbox) in an X server of
# its own, a 1600x1000 screen: at the scale factors 1, 1.5 and 2 the whole
# frame is on the screen, at its designed place at 1; and the close box
# used while a long Create shows its progress dialog (the window manager's
# WM_DELETE_WINDOW, through wmctrl) cancels the Create and ends the program
# with code 0, the old target as it was and nothing left beside it.
# Usage: window_manager_in_xvfb.sh TARVOK
set -euo pipefail
tarvok=$(realpath "$1")

xvfb_screen=1600x1000x24
# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh" tarvok-wm
wm_pid="" app_pid=""
stop_at_exit=(app_pid wm_pid)

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_runs() { wmctrl -m >/dev/null 2>&1; }
wait_for wm_runs || fail "openbox did not start: $(cat "$work/openbox.log")"

mkdir "$work/src" "$work/out" "$work/cache"
export XDG_CACHE_HOME="$work/cache"

start_tarvok() {
  (cd "$work/out" && exec env "$@" "$tarvok") >"$work/tarvok.log" 2>&1 &
  app_pid=$!
}
app_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
app_count_is() { [ "$(app_windows | wc -l)" -eq "$1" ]; }
# The frame's extents (left, right, top, bottom) once openbox has set them.
extents() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' '; }
framed() { [ -n "$(extents "$main")" ]; }
ended_with_zero() {
  for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end: $(cat "$work/tarvok.log")"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/tarvok.log")"
}

# The frame in screen pixels: left top right bottom (exclusive). xwininfo
# tells where the client area really is under a reparenting window manager.
frame_of() {
  local info x y w h l r t b
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  IFS=, read -r l r t b <<<"$(extents "$1")"
  echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}

# The frame is wholly on the 1600x1000 screen, and at scale 1 at its designed
# place; sets left, top, right and bottom.
placed() {
  read -r left top right bottom <<<"$(frame_of "$main")"
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ "$right" -le 1600 ] && [ "$bottom" -le 1000 ] &&
    { [ "$scale" != 1 ] || { [ "$left" -eq 452 ] && [ "$top" -eq 355 ]; }; }
}
for scale in 1 1.5 2; do
  where="on the 1600x1000 screen"
  [ "$scale" != 1 ] || where="at its designed place 452,355"
  start_tarvok QT_SCALE_FACTOR=$scale
  wait_for app_count_is 1 || fail "scale $scale: no window: $(cat "$work/tarvok.log")"
  main=$(app_windows)
  wait_for framed || fail "scale $scale: openbox did not frame the window"
  # The window places itself again once framed, so the first frames seen may
  # be on the way; it must come to its place and stay there.
  wait_for placed || fail "scale $scale: frame $left,$top to $right,$bottom is not $where"
  sleep 0.5
  placed || fail "scale $scale: the frame moved on to $left,$top to $right,$bottom"
  echo "scale $scale: frame $left,$top to $right,$bottom"
  # The fixed frame asks for no maximize button: the decorations of its
  # Motif hints (flags, functions, decorations, ...) lack it (0x40).
  hints=$(xprop -id "$main" _MOTIF_WM_HINTS | sed -n 's/.*= //p')
  decorations=$(cut -d, -f3 <<<"$hints" | tr -d ' ')
  [ -n "$decorations" ] && [ $((decorations & 0x40)) -eq 0 ] ||
    fail "scale $scale: a maximize button is asked for: $hints"
  wmctrl -i -c "$main"
  ended_with_zero
done

# A long Create: three sparse sources of the largest size an entry may have
# (2 GiB less a byte), and a target that exists.
for name in one two three; do truncate -s 2147483647 "$work/src/$name.bin"; done
printf 'the packed file as it was\n' >"$work/out/target.tvk"
start_tarvok QT_SCALE_FACTOR=1
wait_for app_count_is 1 || fail "no window: $(cat "$work/tarvok.log")"
main=$(app_windows)
wait_for framed || fail "openbox did not frame the window"

# Types a path into the file dialog that comes up and accepts it.
answer_file_dialog() {
  wait_for app_count_is 2 || fail "no file dialog came up"
  local dialog
  dialog=$(app_windows | grep -vx "$main")
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
  xdotool type --delay 20 "$1"
  for _ in 1 2 3; do
    xdotool key --clearmodifiers Return
    # An existing file is asked about before the dialog takes it: Yes.
    if [ "${2:-}" = replace ] && wait_for app_count_is 3; then
      xdotool key --clearmodifiers alt+y
    fi
    if wait_for app_count_is 1; then return 0; fi
  done
  fail "the file dialog did not take $1"
}
for name in one two three; do
  xdotool windowactivate --sync "$main"
  xdotool key --clearmodifiers ctrl+o
  answer_file_dialog "$work/src/$name.bin"
done
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+s
answer_file_dialog "$work/out/target.tvk" replace
# The progress dialog comes up after half a second.
wait_for app_count_is 2 || fail "no progress dialog came up"
kill -0 "$app_pid" || fail "the program ended before the close"
wmctrl -i -c "$main"
ended_with_zero
[ "$(cat "$work/out/target.tvk")" = "the packed file as it was" ] || fail "the old target changed"
[ "$(ls -A "$work/out")" = "target.tvk" ] || fail "left beside the target: $(ls -A "$work/out")"
# A long Cut all, its progress dialog focused: Alt+F4 there and Ctrl+Q
# there each cancel the job and end the program, as the main window's close
# box does; the entry cut short is not left behind.
# One entry: the count, the header's length, the header, then its data.
name='big.bin\2147483647'
{ printf '\001'; printf "\\$(printf %03o "${#name}")"; printf '%s' "$name"; } >"$work/src/big.tvk"
truncate -s $((2 + ${#name} + 2147483647)) "$work/src/big.tvk"
for keys in alt+F4 ctrl+q; do
  rm -rf "$work/out" && mkdir "$work/out"
  (cd "$work/out" && exec "$tarvok" "$work/src/big.tvk") >"$work/tarvok.log" 2>&1 &
  app_pid=$!
  wait_for app_count_is 1 || fail "$keys: no window: $(cat "$work/tarvok.log")"
  main=$(app_windows)
  wait_for framed || fail "$keys: openbox did not frame the window"
  xdotool windowactivate --sync "$main"
  xdotool key --clearmodifiers ctrl+e
  wait_for app_count_is 2 || fail "$keys: no progress dialog came up"
  dialog=$(app_windows | grep -vx "$main")
  xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers "$keys"
  ended_with_zero
  [ -z "$(ls -A "$work/out")" ] || fail "$keys: left behind: $(ls -A "$work/out")"
  echo "$keys in the progress dialog: cancelled and closed"
done
echo "window manager in Xvfb: all checks passed"

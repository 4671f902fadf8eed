#!/usr/bin/env bash
# PCManFM and the built tarvok side by side in an X server of their own, three
# times in a row: a packed file dragged from PCManFM's folder view onto the
# window is shown, and its entry dragged out of the window onto that folder
# view arrives there as a file. PCManFM's requests carry the wall-clock time
# as their X timestamp; every drag must still reach it.
# Usage: drag_after_drop_in_xvfb.sh TARVOK TVK
set -euo pipefail
tarvok=$(realpath "$1") tvk=$(realpath "$2")
if ! command -v pcmanfm >/dev/null; then
  # Under CI a missing file manager is a failure, not a pass.
  [ "${CI:-}" != true ] || { echo "FAIL: pcmanfm is not installed"; exit 1; }
  echo "SKIP: pcmanfm is not installed"
  exit 77
fi

# shellcheck source-path=SCRIPTDIR source=xvfb_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb_session.sh" tarvok-drop-drag
fm_pid="" app_pid=""
stop_at_exit=(app_pid fm_pid)
mkdir "$work/folder" "$work/src" "$work/run" "$work/cache" "$work/home"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache"
printf 'entry data\n' >"$work/src/a.txt"
"$tvk" create "$work/folder/p.tvk" "$work/src/a.txt"

# PCManFM, with no window manager, at the top left, narrowed so that it
# does not reach the window at its designed place (452,355); its icon view
# shows the folder's one file at its top left.
pcmanfm --no-desktop "$work/folder" >"$work/pcmanfm.log" 2>&1 &
fm_pid=$!
fm_window=$(timeout 30 xdotool search --sync --onlyvisible --class pcmanfm | head -1)
[ -n "$fm_window" ] || fail "no PCManFM window: $(cat "$work/pcmanfm.log")"
xdotool windowsize --sync "$fm_window" 440 600
xdotool windowmove --sync "$fm_window" 0 0
file_x=207 file_y=97
folder_x=300 folder_y=400

(cd "$work/run" && exec "$tarvok") >"$work/tarvok.log" 2>&1 &
app_pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name 'Tarvok$' | head -1)
[ -n "$main" ] || fail "the window did not come up: $(cat "$work/tarvok.log")"
title_is() { [ "$(xdotool getwindowname "$main")" = "$1" ]; }

# Presses at one point, moves in steps to the other and lets go there.
drag() {
  local step
  xdotool mousemove --sync "$1" "$2"
  xdotool mousedown 1
  sleep 0.2
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(($1 + ($3 - $1) * step / 8)) $(($2 + ($4 - $2) * step / 8))
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
}
# Waits up to five seconds.
soon() {
  for _ in $(seq 50); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
arrived() { cmp -s "$work/src/a.txt" "$work/folder/a.txt"; }
clear_x=$((452 + 8 + 37)) clear_y=$((355 + 267 + 12))
line_x=$((452 + 8 + 60)) line_y=$((355 + 39 + 2 + 6))

for round in 1 2 3; do
  # The drop in: the packed file is shown, its name in the title. The first
  # may come before PCManFM's view is ready, so it is tried again.
  for _ in 1 2 3; do
    drag "$file_x" "$file_y" 690 500
    if soon title_is "p.tvk — Tarvok"; then break; fi
  done
  title_is "p.tvk — Tarvok" || fail "round $round: the drop from PCManFM was not shown"
  # The drag out of the window onto the folder view.
  drag "$line_x" "$line_y" "$folder_x" "$folder_y"
  wait_for arrived || fail "round $round: the entry dragged out did not arrive in PCManFM"
  rm "$work/folder/a.txt"
  # Clear, so that the next drop shows anew.
  xdotool mousemove --sync "$clear_x" "$clear_y" click 1
  wait_for title_is "Tarvok" || fail "round $round: Clear did not take the packed file away"
  echo "round $round: dropped in and dragged out"
done
echo "drag after drop in Xvfb: all checks passed"

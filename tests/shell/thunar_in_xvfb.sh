#!/usr/bin/env bash
# Thunar in a desktop session of its own (Xvfb, openbox, D-Bus). Thunar reads
# custom actions only from the user's uca.xml: Registrate adds its two there
# for a stand-in at a path with an apostrophe and a blank, which records how
# it was run. A file's menu is walked with the keyboard from its end, where
# Thunar puts the custom actions before "Properties...": "Pack into a .tvk
# file" is there once and hands over a name holding a newline whole, as a
# file:// address; after Unregistrate a new Thunar offers it no more.
# Usage: thunar_in_xvfb.sh REGISTRATE_TOOL
set -uo pipefail
tool=$1
skip() {
  echo "SKIP: $1"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
}
fail() { echo "FAIL: $1"; exit 1; }
step() { echo "-- $1"; }
for program in Xvfb xdotool openbox dbus-launch xprop thunar; do
  command -v "$program" > /dev/null || skip "$program is not installed"
done

root=$(mktemp -d /tmp/tarvok-thunar-XXXXXX)
# shellcheck source-path=SCRIPTDIR source=desktop_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/desktop_session.sh"
finish() {
  stop_desktop_session
  rm -rf "$root"
}
trap finish EXIT
trap 'exit 1' HUP INT TERM

export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
export XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$root/files"
chmod 700 "$XDG_RUNTIME_DIR"
registered="$root/o'brien/my apps/tarvok"
mkdir -p "$(dirname "$registered")"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$root/runs" > "$registered"
chmod +x "$registered"
step "Registrate"
timeout 60 "$tool" registrate "$registered" > /dev/null || fail "Registrate failed"
# A file no program opens.
printf '\x00\x01' > "$root/files/"$'nl\nline.bin'

step "Desktop session"
start_desktop_session "$root" || fail "no desktop session"

thunar_pid=
start_thunar() {
  thunar "$root/files" > "$root/thunar.log" 2>&1 &
  thunar_pid=$!
  session_pids+=("$thunar_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --class thunar | head -1)
  [[ -n $window ]] || fail "no Thunar window"
  # The view's first icon lies this far into the window (Thunar 4.18, icon view).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  icon_x=$((X + 210)) icon_y=$((Y + 129))
}
stop_thunar() {
  kill "$thunar_pid"
  wait "$thunar_pid" 2> /dev/null
}
visible_windows() { xdotool search --onlyvisible --class thunar | wc -l; }
# What the k-th item from the menu's end runs: a line of the stand-in, or
# nothing. Until the view shows the file, a right-click opens no menu, and it
# is tried again.
run_item_from_end() {
  local windows
  : > "$root/runs"
  windows=$(visible_windows)
  for _ in $(seq 25); do
    xdotool mousemove "$icon_x" "$icon_y" click 3
    for _ in $(seq 10); do (($(visible_windows) > windows)) && break 2; sleep 0.1; done
    xdotool key Escape
  done
  (($(visible_windows) > windows)) || echo "no menu on the file"
  xdotool key --delay 100 $(for _ in $(seq "$1"); do printf 'Up '; done) Return
  for _ in $(seq 20); do [[ -s $root/runs ]] && break; sleep 0.1; done
  # Closes a dialog or ends a rename that another item began.
  xdotool key Escape Escape
  cat "$root/runs"
}
# Items 2 and 3 from the end: the custom action just before "Properties...",
# then what comes before it ("Rename...", which Escape ends).
walk_menu() { run_item_from_end 2; run_item_from_end 3; }
address="file://$root/files/nl%0Aline.bin"

step "Thunar after Registrate"
start_thunar
runs=$(walk_menu)
[[ $runs == "--pack $address" ]] || fail "the menu ran: ${runs:-nothing}"

step "Unregistrate, and Thunar anew"
timeout 60 "$tool" unregistrate > /dev/null || fail "Unregistrate failed"
stop_thunar
start_thunar
# "Rename..." is now second from the end (the third would trash the file).
runs=$(run_item_from_end 2)
[[ -z $runs ]] || fail "after Unregistrate the menu ran: $runs"
echo PASS

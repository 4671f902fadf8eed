#!/usr/bin/env bash
# Nemo in a desktop session of its own (Xvfb, openbox, D-Bus), with the
# package's actions in a system data folder for a stand-in `tarvok` on PATH,
# and Registrate's for a stand-in at a path with an apostrophe and a blank.
# Each stand-in records how it was run. A file's menu is walked with the
# keyboard, item by item, over its first four items: "Pack into a .tvk file"
# must be there once, run the registered program, and hand over a name
# holding a newline whole as a file:// address; after Unregistrate and a
# new start of Nemo, once, the package's.
# Usage: nemo_in_xvfb.sh REGISTRATE_TOOL DATA_FOLDER
set -uo pipefail
tool=$1 data=$2
skip() {
  echo "SKIP: $1"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
}
fail() { echo "FAIL: $1"; exit 1; }
step() { echo "-- $1"; }
for program in Xvfb xdotool openbox dbus-launch xprop nemo update-mime-database; do
  command -v "$program" > /dev/null || skip "$program is not installed"
done

root=$(mktemp -d /tmp/tarvok-nemo-XXXXXX)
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
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$root/files" "$root/bin" "$root/system/mime/packages"
chmod 700 "$XDG_RUNTIME_DIR"
cp -r "$data/file-manager/." "$root/system/"
cp "$data/tarvok-mime.xml" "$root/system/mime/packages/tarvok.xml"
export XDG_DATA_DIRS=$root/system:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
update-mime-database "$root/system/mime" || fail "update-mime-database failed"
stand_in() {  # stand_in PATH WHO
  mkdir -p "$(dirname "$1")"
  printf '#!/bin/sh\nprintf "%s %%s\\n" "$*" >> "%s"\n' "$2" "$root/runs" > "$1"
  chmod +x "$1"
}
stand_in "$root/bin/tarvok" package
export PATH=$root/bin:$PATH
registered="$root/o'brien/my apps/tarvok"
stand_in "$registered" user
step "Registrate"
timeout 60 "$tool" registrate "$registered" > /dev/null || fail "Registrate failed"
# A file no program opens: its menu starts with "Open With Other Application...".
printf '\x00\x01' > "$root/files/"$'nl\nline.bin'

step "Desktop session"
start_desktop_session "$root" || fail "no desktop session"

nemo_pid=
start_nemo() {
  nemo --no-desktop "$root/files" > "$root/nemo.log" 2>&1 &
  nemo_pid=$!
  session_pids+=("$nemo_pid")
  window=$(timeout 30 xdotool search --sync --onlyvisible --class nemo | head -1)
  [[ -n $window ]] || fail "no Nemo window"
  # The view's first icon lies this far into the window (Nemo 5.6, icon view).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  icon_x=$((X + 235)) icon_y=$((Y + 134))
}
stop_nemo() {
  kill "$nemo_pid"
  wait "$nemo_pid" 2> /dev/null
}
visible_windows() { xdotool search --onlyvisible --class nemo | wc -l; }
# What item k of the file's menu runs: a line of a stand-in, or nothing. The
# menu is a window of Nemo's own; until the view shows the file, a
# right-click opens none, and it is tried again.
run_item() {
  local windows
  : > "$root/runs"
  windows=$(visible_windows)
  for _ in $(seq 25); do
    xdotool mousemove "$icon_x" "$icon_y" click 3
    for _ in $(seq 10); do (($(visible_windows) > windows)) && break 2; sleep 0.1; done
    xdotool key Escape
  done
  (($(visible_windows) > windows)) || fail "no menu on the file"
  xdotool key --delay 100 $(for _ in $(seq "$1"); do printf 'Down '; done) Return
  for _ in $(seq 20); do [[ -s $root/runs ]] && break; sleep 0.1; done
  xdotool key Escape Escape
  cat "$root/runs"
}
walk_menu() {  # the lines that the first four items ran
  local k
  for k in 1 2 3 4; do run_item "$k"; done
}
address="file://$root/files/nl%0Aline.bin"

step "Nemo with both"
start_nemo
runs=$(walk_menu)
[[ $runs == "user --pack $address" ]] || fail "the menu ran: ${runs:-nothing}"

step "Unregistrate, and Nemo anew"
timeout 60 "$tool" unregistrate > /dev/null || fail "Unregistrate failed"
stop_nemo
start_nemo
runs=$(walk_menu)
[[ $runs == "package --pack $address" ]] || fail "after Unregistrate the menu ran: ${runs:-nothing}"
echo PASS

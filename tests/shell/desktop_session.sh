# shellcheck shell=bash
# Sourced by the file-manager tests: a desktop session of the test's own, one
# Xvfb with openbox and a D-Bus session bus, as a user's desktop has them.
# start_desktop_session FOLDER starts them, their logs in FOLDER, exports
# DISPLAY and DBUS_SESSION_BUS_ADDRESS and appends their process ids to the
# array session_pids; it returns 1 and says why when a part does not come up.
# stop_desktop_session ends them: TERM, then KILL after five seconds.
# shellcheck source-path=SCRIPTDIR source=../x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../x_server.sh"
session_pids=()

start_desktop_session() {
  local bus
  # GIO's own local files, without the gvfs daemons that a session bus would
  # start: a gvfs daemon that hangs on a mount of another program (seen here:
  # gvfsd-trash stuck on a dead FUSE mount) keeps a GTK file manager from
  # ever mapping its window, and the commands need none of gvfs.
  export GIO_USE_VFS=local GIO_USE_VOLUME_MONITOR=unix
  start_x_server 1024x768x24 "$1/xvfb.log" || return 1
  session_pids+=("$x_server_pid")
  bus=$(dbus-launch --sh-syntax) || { echo "no D-Bus session bus"; return 1; }
  eval "$bus"
  export DBUS_SESSION_BUS_ADDRESS
  session_pids+=("$DBUS_SESSION_BUS_PID")
  openbox > "$1/openbox.log" 2>&1 &
  session_pids+=($!)
  # openbox is managing the screen once the root window names it.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "openbox did not start"
  return 1
}

stop_desktop_session() {
  local pid alive
  for pid in "${session_pids[@]}"; do kill "$pid" 2> /dev/null; done
  for _ in $(seq 50); do
    alive=
    for pid in "${session_pids[@]}"; do kill -0 "$pid" 2> /dev/null && alive=1; done
    [[ -n $alive ]] || return 0
    sleep 0.1
  done
  for pid in "${session_pids[@]}"; do kill -KILL "$pid" 2> /dev/null; done
}

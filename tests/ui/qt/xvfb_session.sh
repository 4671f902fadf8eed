# shellcheck shell=bash
# Sourced by the tests that run the built program in an X server of their
# own: makes the scratch folder $work, starts Xvfb on a display number of the
# server's own choosing (so that parallel runs never meet) and points the
# program's display variables at it. At the end the processes whose ids lie
# in the variables named by $stop_at_exit are stopped, then the server, and
# $work is removed.
# Usage: source xvfb_session.sh NAME   (the scratch folder is /tmp/NAME.XXXXXX;
# $xvfb_screen, if set, is the screen, as WIDTHxHEIGHTxDEPTH)

work=$(mktemp -d "/tmp/$1.XXXXXX")
xvfb_pid=""
stop_at_exit=()
cleanup() {
  local name
  for name in "${stop_at_exit[@]}" xvfb_pid; do
    if [ -n "${!name}" ]; then kill "${!name}" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Stopped from outside: the clean-up runs as on any exit.
trap 'exit 1' HUP INT TERM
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

# shellcheck source-path=SCRIPTDIR source=../../x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../x_server.sh"
start_x_server "${xvfb_screen:-1280x1024x24}" "$work/xvfb.log" || fail "no X server"
xvfb_pid=$x_server_pid
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

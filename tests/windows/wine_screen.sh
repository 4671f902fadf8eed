# shellcheck shell=sh
# Sourced by the scripts that run Windows programs under Wine on a screen:
# start_screen WIDTHxHEIGHT starts an X server of its own (start_x_server),
# and on exit ends the prefix's Wine session and the server. Fails when the
# server does not start.
# The scripts that source this live beside it: $0 names one of them.
# shellcheck source-path=SCRIPTDIR source=../x_server.sh
. "$(dirname "$0")/../x_server.sh"
start_screen() {
  screen_log=$(mktemp /tmp/tarvok-wine-xvfb.XXXXXX)
  screen_xvfb_pid=""
  trap stop_screen EXIT
  start_x_server "$1x24" "$screen_log" || return 1
  screen_xvfb_pid=$x_server_pid
}

stop_screen() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "$screen_xvfb_pid" ]; then kill "$screen_xvfb_pid" 2>/dev/null || true; fi
  rm -f "$screen_log"
}

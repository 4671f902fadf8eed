# shellcheck shell=sh
# Sourced by the tests that need an X server of their own (from sh or bash).
# start_x_server SCREEN LOG [OPTION]... starts Xvfb with one screen SCREEN
# (WIDTHxHEIGHTxDEPTH), its output in the file LOG and the further Xvfb
# options OPTION, on a display number of the server's own choosing, so that
# parallel tests never meet. It sets x_server_pid and exports DISPLAY; the
# caller stops the server. A server that has not come up within thirty
# seconds is stopped, and the routine returns 1 and prints why.
#
# The server never resets (-noreset, which a later -reset overrides). Left
# to itself, it resets whenever its last client leaves, and a reset drops
# every client still in its connection handshake: a test that polls with
# xdotool while the program under test connects would see the program die
# with "could not connect to display".
start_x_server() {
  x_server_number=$(mktemp /tmp/tarvok-x-display.XXXXXX) || return 1
  x_server_screen=$1 x_server_log=$2
  shift 2
  Xvfb -displayfd 3 -noreset "$@" -screen 0 "$x_server_screen" -nolisten tcp \
    3>"$x_server_number" >"$x_server_log" 2>&1 &
  x_server_pid=$!
  # The number is whole once its line has ended.
  x_server_lines=0
  for _ in $(seq 300); do
    x_server_lines=$(wc -l <"$x_server_number")
    [ "$x_server_lines" -ge 1 ] && break
    kill -0 "$x_server_pid" 2>/dev/null || break
    sleep 0.1
  done
  DISPLAY=":$(head -n1 "$x_server_number")"
  rm -f "$x_server_number"
  if [ "$x_server_lines" -lt 1 ]; then
    kill "$x_server_pid" 2>/dev/null
    echo "Xvfb did not start: $(cat "$x_server_log")" >&2
    return 1
  fi
  export DISPLAY
}

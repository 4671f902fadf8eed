# Sourced by the scripts that run Windows programs under Wine on a screen:
# start_screen WIDTHxHEIGHT starts an X server of its own (it picks its own
# display number, so parallel tests never meet), exports DISPLAY, and on exit
# ends the prefix's Wine session and the server. Fails when the server does
# not start.
start_screen() {
  screen_display_file=$(mktemp /tmp/tarvok-wine-xvfb.XXXXXX)
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$screen_display_file" >/dev/null 2>&1 &
  screen_xvfb_pid=$!
  trap stop_screen EXIT
  for _ in $(seq 300); do
    [ -s "$screen_display_file" ] && break
    sleep 0.1
  done
  [ -s "$screen_display_file" ] || { echo "Xvfb did not start" >&2; return 1; }
  DISPLAY=":$(head -n1 "$screen_display_file")"
  export DISPLAY
}

stop_screen() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  kill "$screen_xvfb_pid" 2>/dev/null || true
  rm -f "$screen_display_file"
}

#!/bin/sh
# Runs a Windows program under Wine with windows on a screen: in an X server
# of its own and in the Wine prefix PREFIX, whose Wine session starts on that
# server and ends with the program (a session keeps the display it started
# with, so the suites' shared prefix, started without one, cannot serve).
# Usage: wine_in_xvfb.sh PREFIX PROGRAM [ARG]...
set -e
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
display_file=$(mktemp /tmp/tarvok-wine-xvfb.XXXXXX)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap stop EXIT
for _ in $(seq 300); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
# A session left by a run that was stopped would keep its old display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
status=0
wine "$@" || status=$?
exit "$status"

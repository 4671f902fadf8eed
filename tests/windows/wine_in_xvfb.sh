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
. "$(dirname "$0")/wine_screen.sh"
start_screen 1024x768
# A session left by a run that was stopped would keep its old display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
status=0
wine "$@" || status=$?
exit "$status"

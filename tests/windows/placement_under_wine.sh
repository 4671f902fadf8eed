#!/usr/bin/env bash
# The Win32 window's place on a 1600x900 screen at 96, 144 and 192 dpi: the
# real tarvok.exe in an X server of its own, its frame read back with
# window_probe (GetWindowRect) and its X window with xdotool. Where the whole
# frame fits at the designed place it is there; at 192 dpi it does not fit
# there, and the frame must lie wholly on the work area, moved the least way.
# Wine takes the dpi from HKCU\Control Panel\Desktop, LogPixels, when its
# session starts; a dpi that the programs do not see fails the test.
# Usage: placement_under_wine.sh PREFIX BIN (with tarvok.exe and
# window_probe.exe). The Wine prefix PREFIX is its own (made on the first
# run): a change of dpi leaves traces in a prefix's registry.
set -euo pipefail
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
bin=$2
width=1600 height=900
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

fail() {
  echo "FAILED: placement: $*" >&2
  exit 1
}

. "$(dirname "$0")/wine_screen.sh"
start_screen "${width}x${height}" || fail "Xvfb did not start"
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}

probe() { wine "$bin/window_probe.exe" "$@" | tr -d '\r'; }
# The least move of [start, start + size) onto [low, low + room), as the
# window places itself.
place_on_axis() {  # start size low room
  local high=$(($3 + $4 - $2))
  if [ "$high" -lt "$3" ]; then echo "$3"
  elif [ "$1" -lt "$3" ]; then echo "$3"
  elif [ "$1" -gt "$high" ]; then echo "$high"
  else echo "$1"; fi
}

for dpi in 96 144 192; do
  # The session, and with it the dpi, is new for each scale.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # One server for the session's programs, kept until the -k below: the
  # server that `wine reg` would start ends with it, and the window could
  # meet it on its way out.
  wineserver -p || fail "the Wine server did not start at $dpi dpi"
  set_dpi "$dpi" || fail "cannot write LogPixels $dpi"
  wine "$bin/tarvok.exe" &
  program_pid=$!
  frame=""
  for _ in $(seq 300); do
    frame=$(probe frame 2>/dev/null) && break
    sleep 0.2
  done
  [ -n "$frame" ] || fail "no main window at $dpi dpi"
  read -r _ left top frame_width frame_height <<<"$(grep '^frame ' <<<"$frame")"
  read -r _ work_left work_top work_width work_height <<<"$(grep '^work ' <<<"$frame")"
  read -r _ seen_dpi <<<"$(grep '^dpi ' <<<"$frame")"
  read -r _ designed_left designed_top <<<"$(grep '^designed ' <<<"$frame")"
  [ "$seen_dpi" == "$dpi" ] || fail "Wine did not take $dpi dpi from LogPixels (the programs see $seen_dpi): this scale cannot be tested here"
  fits=no
  if [ $((designed_left + frame_width)) -le $((work_left + work_width)) ] &&
    [ $((designed_top + frame_height)) -le $((work_top + work_height)) ]; then fits=yes; fi
  # 96 and 144 dpi fit at the designed place on this screen, 192 does not.
  expected_fit=yes
  [ "$dpi" -lt 192 ] || expected_fit=no
  [ "$fits" == "$expected_fit" ] ||
    fail "at $dpi dpi a ${frame_width}x$frame_height frame fits at the designed place: $fits, the test wants $expected_fit"
  want_left=$(place_on_axis "$designed_left" "$frame_width" "$work_left" "$work_width")
  want_top=$(place_on_axis "$designed_top" "$frame_height" "$work_top" "$work_height")
  [ "$left $top" == "$want_left $want_top" ] ||
    fail "at $dpi dpi the ${frame_width}x$frame_height frame is at $left,$top, not $want_left,$want_top (work area $work_left,$work_top ${work_width}x$work_height)"
  [ "$left" -ge "$work_left" ] && [ "$top" -ge "$work_top" ] &&
    [ $((left + frame_width)) -le $((work_left + work_width)) ] &&
    [ $((top + frame_height)) -le $((work_top + work_height)) ] ||
    fail "at $dpi dpi the frame $left,$top ${frame_width}x$frame_height leaves the work area"
  # The X server's view: the window (its client area, with no window
  # manager) lies on the screen.
  x_window=$(xdotool search --name '^Tarvok$' | head -1)
  geometry=$(xdotool getwindowgeometry "$x_window")
  read -r x y <<<"$(sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p' <<<"$geometry")"
  read -r w h <<<"$(sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<<"$geometry")"
  [ -n "$x" ] && [ -n "$w" ] || fail "no X geometry at $dpi dpi: $geometry"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$width" ] && [ $((y + h)) -le "$height" ] ||
    fail "at $dpi dpi the X window $x,$y ${w}x$h leaves the ${width}x$height screen"
  echo "placement at $dpi dpi: frame $left,$top ${frame_width}x$frame_height (designed place fits: $fits), X window $x,$y ${w}x$h"
  wineserver -k 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
done

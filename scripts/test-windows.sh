#!/usr/bin/env bash
# Builds the Windows programs (build-windows/bin/tarvok.exe and tvk.exe) with
# MinGW-w64 and tests them under Wine: the cross-built GoogleTest suites,
# tvk.exe from the command line, the association in the registry (read back
# with `wine reg query`), one run of the window in Xvfb driven by xdotool, the
# window's place on the screen at 96, 144 and 192 dpi, the batch commands (--extract-here, --pack), and the NSIS
# installer (build-windows/Tarvok-1.0.0.0-win64.exe) through install,
# upgrade and uninstall (tests/windows/installer_under_wine.sh).
# Installs the cross compiler, Wine and its fonts, Xvfb and xdotool when they
# are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh windows

root=$PWD
build=$root/build-windows
bin=$build/bin
export WINEDEBUG=-all
export WINEPREFIX=$build/wine
# No Mono or Gecko installer prompts when the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

echo "== build"
cmake --preset windows >/dev/null
cmake --build "$build" -j2

scratch=$(mktemp -d /tmp/tarvok-windows.XXXXXX)
xvfb_pid=""
cleanup() {
  # Wine's programs first, so that none loses its display on the way out.
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

# One server for every program of the run, kept until the end of the run
# (`cleanup`). A program that finds no server starts one that ends with the
# last program: the next program then waits seconds for a new server and
# Wine's services, or meets the old server on its way out and dies at once
# ("wine client error:0: recvmsg: Connection reset by peer"). The server
# needs the prefix's folder; exit status 2 says one runs already. (Debian's
# wineserver adds -p0, which the -p after it overrides.)
keep_server() {
  mkdir -p "$WINEPREFIX"
  wineserver -p || [ $? -eq 2 ] || fail "the Wine server did not start"
}

echo "== Wine prefix"
keep_server
wine cmd /c exit >/dev/null 2>&1
# Names that start with a dot are hidden only where a program hides them, as
# on Windows (Wine hides them all by default).
wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1
# Debian's Wine 8 never reads its own fonts in /usr/share/wine/fonts (package
# fonts-wine), and fontconfig does not know that folder: the prefix's font
# folder gets Wine's Tahoma, the window's face. Programs started later see it.
for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
  if [ -f "$font" ]; then cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"; fi
done

echo "== test suites under Wine"
tests/windows/suites_under_wine.sh "$build" -j2 || exit 1

echo "== tvk.exe"
tvk() { wine "$bin/tvk.exe" "$@"; }
mkdir -p "$scratch/cli/src dir" "$scratch/cli/out"
printf 'alpha\n' >"$scratch/cli/src dir/first file.txt"
head -c 300000 /dev/urandom >"$scratch/cli/src dir/data.bin"
: >"$scratch/cli/src dir/empty"
(
  cd "$scratch/cli"
  tvk create 'packed file.tvk' 'src dir\first file.txt' 'src dir/data.bin' 'src dir\empty'
  expect_equal "list" $'first file.txt\r\ndata.bin\r\nempty\r' "$(tvk list 'packed file.tvk')"
  tvk extract -C out 'packed file.tvk'
  for name in 'first file.txt' data.bin empty; do
    cmp "src dir/$name" "out/$name" || fail "tvk.exe extract: $name differs"
  done
  set +e
  message=$(tvk list missing.tvk 2>&1)
  code=$?
  set -e
  expect_equal "exit code of a failure" 1 "$code"
  expect_equal "message of a failure" $'tvk: missing.tvk: File not found.\r' "$message"
  expect_equal "version" $'tvk (Tarvok) 1.0.0.0, file version 0.1.1.10\r' "$(tvk --version)"
  # The window program prints them too, and exits 0, with no window.
  code=0
  version=$(wine "$bin/tarvok.exe" --version) || code=$?
  expect_equal "tarvok.exe --version" 'tarvok (Tarvok) 1.0.0.0, file version 0.1.1.10 0' \
    "$version $code"
  expect_equal "tarvok.exe --help" 'usage: tarvok [FILE]' \
    "$(wine "$bin/tarvok.exe" --help | head -n1 | cut -c1-20)"
)

echo "== the window under Xvfb"
# shellcheck source-path=SCRIPTDIR source=../tests/x_server.sh
source tests/x_server.sh
start_x_server 1024x768x24 "$scratch/xvfb.log" || fail "no X server"
xvfb_pid=$x_server_pid
# The prefix's desktop process was started without a display by the tests
# before; a new session of this prefix starts one on this display.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
keep_server

probe() { wine "$bin/window_probe.exe" "$@" | tr -d '\r'; }
# Waits until `probe $1` succeeds, for $2 seconds at most (default 30).
wait_for() {
  local deadline=$((SECONDS + ${2:-30}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    probe "$1" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "no $1 window"
}
wait_gone() {
  for _ in $(seq 100); do
    probe "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  fail "the $1 window stays"
}
main_window() { xdotool search --name '^Tarvok$' | head -1; }
# Clicks the control at client coordinates of the main window (Wine's X
# window is the client area when no window manager runs).
click() {
  xdotool mousemove --window "$(main_window)" "$1" "$2" click 1
}
# Answers the message dialog with Enter (the key goes to the window under the
# pointer) and prints what it showed.
answer_message() {
  wait_for message
  probe message
  local dialog
  dialog=$(xdotool search --name '^Tarvok$' | tail -1)
  xdotool mousemove --window "$dialog" 5 5 key Return
  wait_gone message
  # Keys pressed next go to the main window once it has the X focus again.
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" == "$(main_window)" ] && break
    sleep 0.1
  done
}

expect_equal "version record of tarvok.exe" 'ProductName "Tarvok"
FileDescription "Packer and unpacker"
FileVersion "0.1.1.10"
ProductVersion "1.0.0.0"
fixed 0.1.1.10 1.0.0.0
icons 2' "$(probe version "$(winepath -w "$bin/tarvok.exe")")"

# The program from a folder with blanks in its name, as installed.
program_dir="$WINEPREFIX/drive_c/Program Files/Tarvok Test"
mkdir -p "$program_dir"
cp "$bin/tarvok.exe" "$program_dir/"
exe='C:\Program Files\Tarvok Test\tarvok.exe'
mkdir -p "$scratch/gui/src" "$scratch/gui/out"
printf 'one' >"$scratch/gui/src/a.txt"
head -c 100000 /dev/urandom >"$scratch/gui/src/b.bin"
(cd "$scratch/gui/src" && tvk create ../p.tvk a.txt b.bin)
(cd "$scratch/gui/out" && exec wine "$program_dir/tarvok.exe" '..\p.tvk') &
program_pid=$!
# The first window of a session waits for Wine to start its desktop.
wait_for main 120
probe main

window=$(probe main)
# The label is as wide as its caption drawn in its font, Wine's Tahoma; all
# else is where the layout puts it.
text=$(sed -n 's/^  text //p' <<<"$window")
face=${text% * *}
[ "$face" == '"Tahoma"' ] || fail "the label's font is $face, not Tahoma (Wine's, from fonts-wine)"
read -r text_width text_height <<<"${text#"$face" }"
[ "$text_height" -le 13 ] || fail "the label's caption is $text_height pixels high, the label 13"
# Frame, places, sizes, captions, hints and tab order as ui/layout.h has them.
probe layout || fail "the window differs from its layout"
expect_equal "the label's caption" '"Count: 2"' "$(sed -n 's/^101 Static .* notab \(".*"\)$/\1/p' <<<"$window")"

shown() {  # the message dialog as window_probe prints it
  printf 'message "Tarvok" centred\n  Static "%s"\n  Button "OK"' "$1"
}
click 342 279 # Cut all
expect_equal "Cut all" "$(shown 'File extracted!')" "$(answer_message)"
for name in a.txt b.bin; do
  cmp "$scratch/gui/src/$name" "$scratch/gui/out/$name" || fail "Cut all: $name differs"
done

# The default value of a key in the user's classes.
reg_default() {
  wine reg query "HKCU\\Software\\Classes\\$1" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}
click 293 15 # Registrate
expect_equal "Registrate" "$(shown 'Files was associated!')" "$(answer_message)"
expect_equal ".tvk" "file TVK" "$(reg_default .tvk)"
expect_equal "file TVK" "Files packed by Bandro" "$(reg_default 'file TVK')"
expect_equal "DefaultIcon" "$exe, 1" "$(reg_default 'file TVK\DefaultIcon')"
expect_equal "open command" "\"$exe\" \"%1\"" "$(reg_default 'file TVK\Shell\Open\Command')"
click 293 31 # Unregistrate
expect_equal "Unregistrate" "$(shown 'Files was unassociated!')" "$(answer_message)"
wine reg query 'HKCU\Software\Classes\.tvk' >/dev/null 2>&1 && fail "Unregistrate left .tvk"
wine reg query 'HKCU\Software\Classes\file TVK' >/dev/null 2>&1 && fail "Unregistrate left file TVK"

echo "== the window by its keys"
# Real key presses on the X server; the key goes to the window under the
# pointer, here a spot of the main window where no control is.
key() { xdotool mousemove --window "$(main_window)" 200 20 key "$@"; }
expect_focus() { expect_equal "focus $2" "$1" "$(probe focus)"; }
lines() { probe main | grep -c '^  line ' || true; }
# Types a path into the file dialog titled $1 and presses Enter.
choose() {
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool search --name "^$1\$" | head -1) && [ -n "$dialog" ] && break
    sleep 0.2
  done
  [ -n "$dialog" ] || fail "no $1 dialog"
  xdotool mousemove --window "$dialog" 10 10 type --delay 20 "$2"
  xdotool mousemove --window "$dialog" 10 10 key Return
}
wait_lines() {
  for _ in $(seq 100); do
    [ "$(lines)" == "$1" ] && return 0
    sleep 0.2
  done
  fail "the list has $(lines) lines, not $1"
}
key ctrl+o
choose Open "$(winepath -w "$scratch/gui/p.tvk")"
wait_lines 2
# Enter on a selected line unpacks it, into the packed file's folder.
click 100 60 # the second line
expect_focus ListBox1 "after a click on a line"
key Return
expect_equal "Enter on a line" "$(shown 'File extracted!')" "$(answer_message)"
cmp "$scratch/gui/src/b.bin" "$scratch/gui/b.bin" || fail "Enter on a line: b.bin differs"
expect_focus ListBox1 "after the message"
for name in Button1 Button2 Button3 Button4 bt_open bt_create bt_cut ListBox1; do
  key Tab
  expect_focus "$name" "after Tab"
done
key shift+Tab
expect_focus bt_cut "after Shift+Tab"
key shift+Tab shift+Tab
expect_focus bt_open "after two more"
key Tab Tab Tab
# Delete leaves the entries of a shown packed file.
key Delete
expect_equal "Delete on an entry" 2 "$(lines)"
key shift+Tab
# Each time into a folder where the entries' files are gone again, so that
# no question about replacing them comes up.
unpacked_gone() { rm -f "$scratch/gui/a.txt" "$scratch/gui/b.bin"; }
for name in Return space; do
  unpacked_gone
  key "$name"
  expect_equal "$name on Cut selected" "$(shown 'File extracted!')" "$(answer_message)"
done
unpacked_gone
key ctrl+e
expect_equal "Ctrl+E" "$(shown 'File extracted!')" "$(answer_message)"
wait_lines 0
key ctrl+s
expect_equal "Ctrl+S" "$(shown "Can't create packed file from nothing!")" "$(answer_message)"
key ctrl+o
choose Open "$(winepath -w "$scratch/gui/src/a.txt")"
wait_lines 1
# Delete takes a collected line out.
click 100 47 # the first line
key Delete
wait_lines 0
expect_equal "the count after Delete" 'Count: 0' "$(probe main | sed -n 's/^101 Static .* "\(.*\)"$/\1/p')"

echo "== a line dragged out of the window"
# A drop target of the tests takes the file that a drag of an entry offers
# (OLE, CF_HDROP) and keeps its bytes.
key ctrl+o
choose Open "$(winepath -w "$scratch/gui/p.tvk")"
wait_lines 2
dropped="$scratch/dropped.bin"
wine "$bin/drop_target.exe" "$(winepath -w "$dropped")" >"$scratch/drop.log" 2>&1 &
drop_pid=$!
target=""
for _ in $(seq 100); do
  target=$(xdotool search --name '^Drop target$' | head -1) && [ -n "$target" ] && break
  sleep 0.2
done
[ -n "$target" ] || fail "no drop target window"
# Press on the second line, move in steps onto the target, release.
xdotool mousemove --window "$(main_window)" 100 60 mousedown 1
for x in 95 85 70 50; do
  xdotool mousemove --window "$(main_window)" "$x" 60
  sleep 0.1
done
for x in 200 180 160 150; do
  xdotool mousemove --window "$target" "$x" 100
  sleep 0.2
done
xdotool mouseup 1
for _ in $(seq 100); do
  kill -0 "$drop_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$drop_pid" 2>/dev/null && fail "the drop target took no drop"
wait "$drop_pid" || true
cmp "$scratch/gui/src/b.bin" "$dropped" || fail "the dragged entry differs from b.bin"
expect_equal "the lines after the drag" 2 "$(lines)"

# An entry that cannot be unpacked (the packed file has lost the end of its
# data) shows the error box and starts no drag.
truncate -s -10 "$scratch/gui/p.tvk"
wine "$bin/drop_target.exe" "$(winepath -w "$dropped.again")" >"$scratch/drop.log" 2>&1 &
drop_pid=$!
sleep 2
xdotool mousemove --window "$(main_window)" 100 60 mousedown 1
for x in 95 85 70 50; do
  xdotool mousemove --window "$(main_window)" "$x" 60
  sleep 0.1
done
wait_for error
expect_equal "the failed drag's error box" 'error "Read beyond end of file."' "$(probe error)"
xdotool mouseup 1
xdotool mousemove --window "$(xdotool search --name '^Tarvok$' | tail -1)" 5 5 key Return
wait_gone error
sleep 1
[ ! -e "$dropped.again" ] || fail "a failed unpacking was dropped"
kill -0 "$drop_pid" 2>/dev/null || fail "the drop target took a drop"
kill "$drop_pid"
wait "$drop_pid" 2>/dev/null || true

# Ctrl+Q closes the window, which ends the program with exit code 0.
key ctrl+q
wait "$program_pid" || fail "tarvok.exe ended with exit code $?"

echo "== the window's place at 96, 144 and 192 dpi"
# On a screen of its own, where the designed place does not fit at 192 dpi.
tests/windows/placement_under_wine.sh "$build/wine-placement" "$bin"

echo "== batch commands"
# As Explorer starts them: Extract here and Pack, with no main window.
tests/windows/batch_under_wine.sh "$bin" "$scratch/batch"

echo "== names between Linux and Windows"
# The Linux tvk of build/ (scripts/test.sh builds it first) against tvk.exe and tarvok.exe.
if [ -x "$root/build/bin/tvk" ]; then
  tests/windows/names_under_wine.sh "$root/build/bin" "$bin" "$scratch/names"
elif [ "${CI:-}" = true ]; then
  fail "names between Linux and Windows: no build/bin/tvk"
else
  echo "SKIPPED: names between Linux and Windows: no build/bin/tvk (build for Linux first)"
fi

echo "== installer"
tests/windows/installer_under_wine.sh "$build"

echo "== Windows build passed"

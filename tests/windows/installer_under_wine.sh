#!/usr/bin/env bash
# The NSIS installer across an installed program's life, in a Wine prefix and
# an X server of its own, silently and interactively (its pages and message
# boxes driven with xdotool):
# - a fresh install: the programs, the shortcuts, Apps & features, the .tvk
#   type, Explorer's commands, App Paths, the PATH (tvk from a command prompt);
# - with Tarvok running: the installer and the uninstaller, silent and
#   interactive, refuse and change nothing; closing Tarvok and pressing Retry
#   goes on with the upgrade;
# - an upgrade over an install in a chosen folder stays in that folder;
# - the uninstaller removes Registrate's keys that open this install, and
#   leaves those of another program;
# - after each uninstall the prefix's files and its HKLM and HKCU branches
#   are as before the install.
# Usage: installer_under_wine.sh BUILD (a MinGW build folder with cpack set
# up); it makes BUILD/Tarvok-1.0.0.0-win64.exe and a newer one for upgrades.
set -euo pipefail
build=$(realpath "$1")
cd "$(dirname "$0")/../.."
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

echo "-- the installers"
newer=1.0.0.1
(cd "$build" && cpack -G NSIS -C Release >/dev/null &&
  cpack -G NSIS -C Release -D CPACK_PACKAGE_VERSION=$newer \
    -D CPACK_PACKAGE_FILE_NAME=Tarvok-$newer-win64 >/dev/null)
installer=$build/Tarvok-1.0.0.0-win64.exe
upgrade=$build/Tarvok-$newer-win64.exe

scratch=$(mktemp -d /tmp/tarvok-installer.XXXXXX)
export WINEDEBUG=-all
export WINEPREFIX=$build/wine-installer
# No Mono or Gecko prompts; Wine would mirror the Start menu shortcuts into
# this machine's own menus (winemenubuilder), outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# shellcheck source-path=SCRIPTDIR source=../x_server.sh
source tests/x_server.sh
start_x_server 1024x768x24 "$scratch/xvfb.log" || fail "no X server"
xvfb_pid=$x_server_pid
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A new prefix, so that "before" holds no Tarvok; one server for the run.
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p || [ $? -eq 2 ] || fail "the Wine server did not start"
wine cmd /c exit >/dev/null 2>&1

# Waits until the command succeeds, for $1 seconds at most.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
# A value of a key, in the 64-bit view: "TYPE DATA".
reg_value() {  # key, name ("" for the default value)
  local which=(/v "$2")
  [ -n "$2" ] || which=(/ve)
  wine reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *\(([^)]*)\|[^ ]\+\) \+\(REG_[A-Z_]\+\) *\(.*\)$/\2 \3/p'
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }
# The installer's windows are captioned "Tarvok Setup", the uninstaller's
# "Tarvok Uninstall".
box_text() {
  for caption in 'Tarvok Setup' 'Tarvok Uninstall'; do
    wine "$build/bin/box_text.exe" "$caption" 2>/dev/null | tr -d '\r' || true
  done
}
# Everything of the prefix that an installer could leave: the files of the
# C: drive but the temporary ones, the machine's and the user's Software
# branches and the machine's environment (the PATH). Wine's record of the
# mouse settings, which it makes when a window first opens, is left out.
environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune \
    -o -path './users/*/AppData/Local/Temp' -prune -o -print | sort)
  local n=0
  for branch in 'HKLM\Software' 'HKCU\Software' "$environment"; do
    n=$((n + 1))
    wine reg export "$branch" "$scratch/$n.reg" /y >/dev/null 2>&1 || true
    iconv -f UTF-16LE -t UTF-8 "$scratch/$n.reg" 2>/dev/null | tr -d '\r' | grep -v '^$' |
      awk '/^\[/ { wine = index($0, "\\Software\\Wine\\Temporary System Parameters") > 0 } !wine' ||
      true
  done
}
expect_unchanged() {  # what, the snapshot file to compare with
  snapshot >"$scratch/now"
  diff "$2" "$scratch/now" >"$scratch/diff" || fail "$1 changed the prefix: $(cat "$scratch/diff")"
}

program_files=$(wine cmd /c 'echo %ProgramW6432%' | tr -d '\r')
default_dir="$program_files\\Tarvok"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvok'
classes='HKLM\Software\Classes'
user_classes='HKCU\Software\Classes'
programs=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
send_to="$(winepath -u "$(wine cmd /c 'echo %APPDATA%' | tr -d '\r')")/Microsoft/Windows/SendTo"

# Runs the uninstaller of the install in $1 with the options $2 in its
# folder, as deployment tools do to learn its exit code: `_?=FOLDER` ends
# the command line, unquoted, which only a batch file passes through Wine.
uninstall_in_place() {  # folder, options
  printf '"%s\\Uninstall.exe" %s _?=%s\r\nexit /b %%errorlevel%%\r\n' "$1" "$2" "$1" \
    >"$scratch/uninstall.bat"
  (cd "$scratch" && wine cmd /c uninstall.bat >/dev/null)
}

# Runs the uninstaller of the install in $1 silently and waits until it is
# done: it runs a copy of itself from the temporary folder and returns at
# once, and the copy removes the uninstaller last.
uninstall_silently() {
  local dir
  dir=$(winepath -u "$1")
  wine "$dir/Uninstall.exe" /S
  wait_until 60 test ! -e "$dir/Uninstall.exe" || fail "the uninstaller did not finish"
  wait_until 60 eval '! has_key "$uninstall"' || fail "the uninstaller left its entry"
}

# What a fresh install of version $2 in the folder $1 leaves.
check_install() {  # folder, version
  local dir=$1 unix
  unix=$(winepath -u "$dir")
  for name in tarvok.exe tvk.exe Uninstall.exe; do
    [ -f "$unix/$name" ] || fail "no $name in $dir"
  done
  expect_equal "DisplayName" "REG_SZ Tarvok" "$(reg_value "$uninstall" DisplayName)"
  expect_equal "DisplayVersion" "REG_SZ $2" "$(reg_value "$uninstall" DisplayVersion)"
  expect_equal "Publisher" "REG_SZ Tarvok developers" "$(reg_value "$uninstall" Publisher)"
  expect_equal "DisplayIcon" "REG_SZ $dir\\tarvok.exe" "$(reg_value "$uninstall" DisplayIcon)"
  expect_equal "InstallLocation" "REG_SZ $dir" "$(reg_value "$uninstall" InstallLocation)"
  expect_equal "UninstallString" "REG_SZ \"$dir\\Uninstall.exe\"" \
    "$(reg_value "$uninstall" UninstallString)"
  expect_equal "QuietUninstallString" "REG_SZ \"$dir\\Uninstall.exe\" /S" \
    "$(reg_value "$uninstall" QuietUninstallString)"
  expect_equal "NoModify" "REG_DWORD 0x1" "$(reg_value "$uninstall" NoModify)"
  expect_equal "NoRepair" "REG_DWORD 0x1" "$(reg_value "$uninstall" NoRepair)"
  local size kib
  size=$(reg_value "$uninstall" EstimatedSize)
  [[ "$size" =~ ^REG_DWORD\ 0x[0-9a-f]+$ ]] || fail "EstimatedSize: [$size]"
  kib=$(($(du -sk --apparent-size "$unix" | cut -f1)))
  [ $((${size#REG_DWORD })) -gt $((kib / 2)) ] || fail "EstimatedSize ${size#REG_DWORD } KiB for $kib KiB"

  # The type for the machine, with the packed-file icon and the open verb.
  expect_equal ".tvk" "REG_SZ Tarvok.PackedFile" "$(reg_value "$classes\\.tvk" "")"
  expect_equal "OpenWithProgids" "REG_SZ " \
    "$(reg_value "$classes\\.tvk\\OpenWithProgids" Tarvok.PackedFile)"
  expect_equal "the type" "REG_SZ Files packed by Bandro" "$(reg_value "$classes\\Tarvok.PackedFile" "")"
  expect_equal "its icon" "REG_SZ $dir\\tarvok.exe,1" \
    "$(reg_value "$classes\\Tarvok.PackedFile\\DefaultIcon" "")"
  expect_equal "its open verb" "REG_SZ \"$dir\\tarvok.exe\" --beside \"%1\"" \
    "$(reg_value "$classes\\Tarvok.PackedFile\\shell\\open\\command" "")"
  # Explorer's commands, where Explorer reads them.
  local extract="$classes\\SystemFileAssociations\\.tvk\\shell\\TarvokExtractHere"
  local pack="$classes\\*\\shell\\TarvokPack"
  expect_equal "Extract here" "REG_SZ Extract here" "$(reg_value "$extract" "")"
  expect_equal "its command" "REG_SZ \"$dir\\tarvok.exe\" --extract-here \"%1\"" \
    "$(reg_value "$extract\\command" "")"
  expect_equal "Pack" "REG_SZ Pack into a .tvk file" "$(reg_value "$pack" "")"
  expect_equal "its command" "REG_SZ \"$dir\\tarvok.exe\" --pack \"%1\"" \
    "$(reg_value "$pack\\command" "")"
  has_key "$classes\\SystemFileAssociations\\*" && fail "a key below SystemFileAssociations\\*"
  # Registrate's rows stay with the window's buttons.
  has_key "$classes\\file TVK" && fail "the installer registered file TVK"
  has_key "$user_classes\\.tvk" && fail "the installer registered .tvk for the user"

  local app_paths='HKLM\Software\Microsoft\Windows\CurrentVersion\App Paths\tarvok.exe'
  expect_equal "App Paths" "REG_SZ $dir\\tarvok.exe" "$(reg_value "$app_paths" "")"
  local path
  path=$(reg_value "$environment" Path)
  [[ "$path" == "REG_EXPAND_SZ "*";$dir" ]] || fail "the folder is not at the PATH's end: $path"
  # A new command prompt finds tvk; `start` finds tarvok through App Paths
  # (it exits 2 when given no file). Both installers hold the same build.
  expect_equal "tvk --version from a command prompt" \
    'tvk (Tarvok) 1.0.0.0, file version 0.1.1.10' \
    "$(cd "$scratch" && wine cmd /c 'tvk --version' | tr -d '\r')"
  set +e
  (cd "$scratch" && wine cmd /c 'start /wait tarvok --pack')
  local code=$?
  set -e
  expect_equal "start tarvok through App Paths" 2 "$code"

  [ -f "$programs/Tarvok/Tarvok.lnk" ] || fail "no Start menu shortcut Tarvok\\Tarvok.lnk"
  grep -aqi 'tarvok\.exe' "$programs/Tarvok/Tarvok.lnk" || fail "the shortcut does not name tarvok.exe"
  expect_equal "the Start menu folder" "Tarvok.lnk" "$(ls "$programs/Tarvok")"
  [ -f "$send_to/Tarvok (pack into a .tvk file).lnk" ] || fail "no Send To entry"
  # A shortcut keeps its arguments in UTF-16.
  LC_ALL=C grep -aqP -- '-\x00-\x00p\x00a\x00c\x00k\x00' "$send_to/Tarvok (pack into a .tvk file).lnk" ||
    fail "Send To without --pack"
}

# Tarvok's window, started from the install in $1, or its end.
start_tarvok() {
  wine "$1\\tarvok.exe" &
  tarvok_pid=$!
  wait_until 60 eval 'xdotool search --name "^Tarvok\$" >/dev/null' || fail "no Tarvok window"
}
main_window() { xdotool search --name '^Tarvok$' | head -1; }
# As a user closes it; the installer's box may cover the window, so the
# close comes as a message (taskkill without /f sends WM_CLOSE).
close_tarvok() {
  wine taskkill /im tarvok.exe >/dev/null 2>&1 || fail "taskkill found no tarvok.exe"
  wait_until 30 eval '! kill -0 "$tarvok_pid" 2>/dev/null' || fail "Tarvok did not close"
  wait "$tarvok_pid" || fail "tarvok.exe ended with exit code $?"
}
# Starts an installer or uninstaller interactively; its exit code comes
# through `wait $setup_pid`.
start_setup() {
  "$@" &
  setup_pid=$!
}
# Waits for the box that says Tarvok is running.
running_box_text='Tarvok is running. Close every Tarvok window, then press Retry to go on, or Cancel to stop without changing anything.'
expect_running_box() {  # after what
  wait_until 60 eval 'box_text | grep -qF "Tarvok is running."' ||
    fail "no box about the running Tarvok $1; windows: $(xdotool search --name . getwindowname %@ | tr '\n' ',')"
  expect_equal "the box" "$running_box_text" "$(box_text)"
}
# Presses a key in the setup window under the pointer.
setup_key() {
  local window
  # (The pages' window has a blank after its caption.)
  window=$(xdotool search --name '^Tarvok (Setup|Uninstall) ?$' | tail -1)
  [ -n "$window" ] && xdotool mousemove --window "$window" 5 5 key "$1" 2>/dev/null
}
# Takes the setup through its pages with Enter (I Agree, Next, Install,
# Finish) until the command succeeds, for two minutes at most.
setup_through_pages() {
  local deadline=$((SECONDS + 120))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the setup did not end"
    setup_key Return || true
    sleep 0.5
  done
}

# What Windows has and a new Wine prefix lacks: the user's classes key. And
# the parent of the chosen folder below, which the user made.
wine reg add "$user_classes" /f >/dev/null
mkdir -p "$WINEPREFIX/drive_c/Apps"
snapshot >"$scratch/before"

echo "-- silent install"
wine "$(winepath -w "$installer")" /S
check_install "$default_dir" 1.0.0.0
snapshot >"$scratch/installed"

echo "-- with Tarvok running"
start_tarvok "$default_dir"
set +e
wine "$(winepath -w "$upgrade")" /S
code=$?
set -e
expect_equal "exit code of a silent upgrade" 2 "$code"
expect_unchanged "a silent upgrade while Tarvok runs" "$scratch/installed"
set +e
uninstall_in_place "$default_dir" /S
code=$?
set -e
expect_equal "exit code of a silent uninstall" 2 "$code"
expect_unchanged "a silent uninstall while Tarvok runs" "$scratch/installed"

echo "-- interactively with Tarvok running: Cancel, then Retry"
start_setup uninstall_in_place "$default_dir" ""
expect_running_box "from the uninstaller"
setup_key Escape
set +e
wait "$setup_pid"
code=$?
set -e
expect_equal "exit code of the uninstaller's Cancel" 2 "$code"
expect_unchanged "the uninstaller's Cancel" "$scratch/installed"
start_setup wine "$(winepath -w "$upgrade")"
expect_running_box "from the installer"
setup_key Escape
set +e
wait "$setup_pid"
code=$?
set -e
expect_equal "exit code of the installer's Cancel" 2 "$code"
expect_unchanged "the installer's Cancel" "$scratch/installed"
# Retry while Tarvok still runs asks again; after Tarvok is closed, it goes on.
start_setup wine "$(winepath -w "$upgrade")"
expect_running_box "from the installer (to retry)"
setup_key Return
expect_running_box "after Retry"
close_tarvok
setup_key Return
setup_through_pages eval '! kill -0 "$setup_pid" 2>/dev/null'
wait "$setup_pid" || fail "the interactive upgrade ended with exit code $?"
check_install "$default_dir" $newer
expect_equal "the copies" "Tarvok" "$(ls "$(winepath -u "$program_files")" | grep -i tarvok)"

echo "-- interactive uninstall"
start_setup wine "$(winepath -u "$default_dir")/Uninstall.exe"
setup_through_pages test ! -e "$(winepath -u "$default_dir")"
wait_until 60 eval '! has_key "$uninstall"' || fail "the uninstaller left its entry"
expect_unchanged "install, upgrade and uninstall" "$scratch/before"

echo "-- an upgrade over an install in a chosen folder"
chosen='C:\Apps\Tarvok'
wine "$(winepath -w "$installer")" /S "/D=$chosen"
check_install "$chosen" 1.0.0.0
wine "$(winepath -w "$upgrade")" /S
check_install "$chosen" $newer
[ ! -e "$(winepath -u "$default_dir")" ] || fail "the upgrade made a second copy in $default_dir"
path=$(reg_value "$environment" Path)
[ "$(grep -o -i -F "$chosen" <<<"$path" | wc -l)" -eq 1 ] || fail "the folder is on the PATH more than once: $path"

echo "-- uninstall after Registrate"
start_tarvok "$chosen"
xdotool mousemove --window "$(main_window)" 293 15 click 1 # Registrate
wait_until 30 eval '[ "$(xdotool search --name "^Tarvok\$" | wc -l)" -ge 2 ]' || fail "no message"
xdotool mousemove --window "$(xdotool search --name '^Tarvok$' | tail -1)" 5 5 key Return
wait_until 30 eval '[ "$(xdotool search --name "^Tarvok\$" | wc -l)" -eq 1 ]' || fail "the message stays"
close_tarvok
expect_equal "Registrate's open command" "REG_SZ \"$chosen\\tarvok.exe\" \"%1\"" \
  "$(reg_value "$user_classes\\file TVK\\Shell\\Open\\Command" "")"
# As an earlier Registrate wrote them, through HKEY_CLASSES_ROOT.
wine reg add "$classes\\.tvk" /ve /d 'file TVK' /f >/dev/null
wine reg add "$classes\\file TVK\\Shell\\Open\\Command" /ve /d "\"$chosen\\tarvok.exe\" \"%1\"" /f >/dev/null
uninstall_silently "$chosen"
[ ! -e "$(winepath -u "$chosen")" ] || fail "the uninstaller left $chosen"
expect_unchanged "install, upgrade, Registrate and uninstall" "$scratch/before"

echo "-- another program's registration stays"
wine "$(winepath -w "$installer")" /S
wine reg add "$user_classes\\.tvk" /ve /d 'file TVK' /f >/dev/null
wine reg add "$user_classes\\file TVK\\Shell\\Open\\Command" /ve /d '"C:\Other\tarvok.exe" "%1"' /f >/dev/null
uninstall_silently "$default_dir"
expect_equal "the other registration" 'REG_SZ "C:\Other\tarvok.exe" "%1"' \
  "$(reg_value "$user_classes\\file TVK\\Shell\\Open\\Command" "")"
expect_equal "its extension key" 'REG_SZ file TVK' "$(reg_value "$user_classes\\.tvk" "")"
wine reg delete "$user_classes\\.tvk" /f >/dev/null
wine reg delete "$user_classes\\file TVK" /f >/dev/null
expect_unchanged "install and uninstall" "$scratch/before"
echo "-- installer passed"

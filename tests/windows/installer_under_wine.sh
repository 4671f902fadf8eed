#!/usr/bin/env bash
# Installs Tarvok with its NSIS installer silently in the Wine prefix
# $WINEPREFIX, checks what it installed (the programs in Program Files\Tarvok,
# the Start menu shortcut, the Apps & features entry, the file-manager
# commands, tvk.exe --version from the install folder), uninstalls it
# silently and checks that nothing of it is left and nothing else changed.
# Usage: installer_under_wine.sh INSTALLER
set -euo pipefail
installer=$1
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
expect_equal() {  # what, expected, actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}
# A value of a key, in the 64-bit view: "TYPE DATA".
reg_value() {  # key, name ("" for the default value)
  local which=(/v "$2")
  [ -n "$2" ] || which=(/ve)
  wine reg query "$1" "${which[@]}" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *\(([^)]*)\|[^ ]\+\) \+\(REG_[A-Z_]\+\) *\(.*\)$/\2 \3/p'
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }
# Everything of the prefix that an installer could leave: the files of the
# C: drive but the temporary ones, and the machine's and the user's
# registry.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune \
    -o -path './users/*/AppData/Local/Temp' -prune -o -print | sort)
  for hive in HKLM HKCU; do
    wine reg export "$hive\\Software" "$scratch/$hive.reg" /y >/dev/null 2>&1 || true
    iconv -f UTF-16LE -t UTF-8 "$scratch/$hive.reg" 2>/dev/null | tr -d '\r' | grep -v '^$' || true
  done
}
# Wine would mirror the Start menu shortcuts into this machine's own menus
# (winemenubuilder), outside the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
scratch=$(mktemp -d /tmp/tarvok-installer.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

program_files=$(wine cmd /c 'echo %ProgramW6432%' | tr -d '\r')
install_dir="$program_files\\Tarvok"
install_unix=$(winepath -u "$install_dir")
programs=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvok'
extract='HKLM\Software\Classes\SystemFileAssociations\.tvk\shell\TarvokExtractHere'
pack='HKLM\Software\Classes\SystemFileAssociations\*\shell\TarvokPack'

[ ! -e "$install_unix" ] || fail "Tarvok is installed already in $install_dir"
snapshot >"$scratch/before"

echo "-- silent install"
wine "$(winepath -w "$installer")" /S
for name in tarvok.exe tvk.exe Uninstall.exe; do
  [ -f "$install_unix/$name" ] || fail "no $name in $install_dir"
done
[ -f "$programs/Tarvok/Tarvok.lnk" ] || fail "no Start menu shortcut Tarvok\\Tarvok.lnk"
grep -aqi 'tarvok\.exe' "$programs/Tarvok/Tarvok.lnk" || fail "the shortcut does not name tarvok.exe"

expect_equal "DisplayName" "REG_SZ Tarvok" "$(reg_value "$uninstall" DisplayName)"
expect_equal "DisplayVersion" "REG_SZ 1.0.0.0" "$(reg_value "$uninstall" DisplayVersion)"
expect_equal "Publisher" "REG_SZ Tarvok developers" "$(reg_value "$uninstall" Publisher)"
expect_equal "DisplayIcon" "REG_SZ $install_dir\\tarvok.exe" "$(reg_value "$uninstall" DisplayIcon)"
expect_equal "UninstallString" "REG_SZ \"$install_dir\\Uninstall.exe\"" \
  "$(reg_value "$uninstall" UninstallString)"
size=$(reg_value "$uninstall" EstimatedSize)
[[ "$size" =~ ^REG_DWORD\ 0x[0-9a-f]+$ ]] || fail "EstimatedSize: [$size]"
kib=$(($(du -sk --apparent-size "$install_unix" | cut -f1)))
[ $((${size#REG_DWORD })) -gt $((kib / 2)) ] || fail "EstimatedSize ${size#REG_DWORD } KiB for $kib KiB"

expect_equal "Extract here" "REG_SZ Extract here" "$(reg_value "$extract" "")"
expect_equal "its command" "REG_SZ \"$install_dir\\tarvok.exe\" --extract-here \"%1\"" \
  "$(reg_value "$extract\\command" "")"
expect_equal "Pack" "REG_SZ Pack into a .tvk file" "$(reg_value "$pack" "")"
expect_equal "its command" "REG_SZ \"$install_dir\\tarvok.exe\" --pack \"%1\"" \
  "$(reg_value "$pack\\command" "")"
# The Registrate rows stay with the window's buttons.
has_key 'HKCR\.tvk' && fail "the installer registered .tvk"
has_key 'HKCR\file TVK' && fail "the installer registered file TVK"

expect_equal "tvk.exe --version from the install folder" \
  $'tvk (Tarvok) 1.0.0.0, file version 0.1.1.10\r' \
  "$(cd "$install_unix" && wine ./tvk.exe --version)"

echo "-- silent uninstall"
# The uninstaller runs a copy of itself from the temporary folder and
# returns at once: wait for the folder to go.
wine "$install_unix/Uninstall.exe" /S
for _ in $(seq 300); do
  [ -e "$install_unix" ] || break
  sleep 0.2
done
[ ! -e "$install_unix" ] || fail "the uninstaller left $(find "$install_unix" | tr '\n' ' ')"
[ ! -e "$programs/Tarvok" ] || fail "the uninstaller left the Start menu folder"
for key in "$uninstall" "$extract" "$pack" 'HKLM\Software\Tarvok developers'; do
  has_key "$key" && fail "the uninstaller left $key"
done
snapshot >"$scratch/after"
diff "$scratch/before" "$scratch/after" >"$scratch/diff" ||
  fail "install and uninstall changed the prefix: $(cat "$scratch/diff")"
echo "-- installer passed"

#!/usr/bin/env bash
# caja-actions' own reader (caja-actions-print, which loads the actions as
# Caja's menu does) on Registrate's FileManager-Actions files, for a program
# whose path holds an apostrophe, blanks, "$" and a backquote: each action
# keeps its command, and with the package's files below a system data folder
# the user's command is the one read.
# Usage: caja_actions_reader.sh REGISTRATE_TOOL PACKAGE_FILES
set -uo pipefail
tool=$1 package=$2
skip() {
  echo "SKIP: $1"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
}
fail() { echo "FAIL: $1"; exit 1; }
command -v caja-actions-print > /dev/null || skip "caja-actions is not installed"

root=$(mktemp -d /tmp/tarvok-caja-XXXXXX)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config
export XDG_CONFIG_DIRS=$root/etc
program="$root/o'brien/it's \$HOME \`id\`/tarvok"
mkdir -p "$HOME" "$(dirname "$program")"
timeout 60 "$tool" registrate "$program" > /dev/null || fail "Registrate failed"

read_exec() {  # the Exec line of an action as caja-actions reads it
  timeout 30 caja-actions-print -i "$1" 2> /dev/null | grep '^Exec='
}
for sources in "" "$package:/usr/share"; do
  export XDG_DATA_DIRS=${sources:-/usr/share}
  for id in tarvok-extract-here tarvok-pack; do
    written=$(grep '^Exec=' "$XDG_DATA_HOME/file-manager/actions/$id.desktop")
    got=$(read_exec "$id")
    [[ -n $got ]] || fail "$id: caja-actions reads no command (data folders: $XDG_DATA_DIRS)"
    [[ $got == "$written" ]] || fail "$id: read '$got', not '$written'"
  done
done
echo PASS

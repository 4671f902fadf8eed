#!/bin/sh
# Runs a Windows program under Wine as the unprivileged user "nobody" when
# started by root, in a Wine prefix of that user's own (Wine uses no prefix
# that belongs to another user). The build tree may sit in a folder that
# "nobody" cannot enter (/root, or a home folder of mode 0700), so the
# program is copied to that user's own folder and run from there.
# Usage: wine_unprivileged.sh PROGRAM [ARG]...
set -e
if [ "$(id -u)" -ne 0 ]; then
  exec wine "$@"
fi
home=${TARVOK_UNPRIVILEGED_HOME:-/tmp/tarvok-wine-nobody}
mkdir -p "$home/programs"
chown 65534:65534 "$home"
chmod 0755 "$home" "$home/programs"
program=$1
shift
staged="$home/programs/$(basename "$program")"
cp "$program" "$staged.new"
chmod 0755 "$staged.new"
mv -f "$staged.new" "$staged"
cd "$home"
exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all wine "$staged" "$@"

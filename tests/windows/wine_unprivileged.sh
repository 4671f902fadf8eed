#!/bin/sh
# Runs a Windows program under Wine as the unprivileged user "nobody" when
# started by root, in a Wine prefix of that user's own (Wine uses no prefix
# that belongs to another user). Usage: wine_unprivileged.sh PROGRAM [ARG]...
set -e
if [ "$(id -u)" -ne 0 ]; then
  exec wine "$@"
fi
home=${TARVOK_UNPRIVILEGED_HOME:-/tmp/tarvok-wine-nobody}
mkdir -p "$home"
chown 65534:65534 "$home"
chmod 0755 "$home"
exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all wine "$@"

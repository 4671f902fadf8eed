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
as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all "$@"
}
# One server and one set of Wine's own services for the programs run one
# after another, kept for 60 s after the last: a server that ends with each
# program can still be on its way out when the next one connects to it.
# Started here, apart from the program, they hold none of its output, which
# the caller reads to its end. Exit status 2 says a server runs already.
as_nobody mkdir -p "$home/prefix"
status=0
as_nobody wineserver -p60 </dev/null >/dev/null 2>&1 || status=$?
case $status in
  0)
    as_nobody wine cmd /c exit </dev/null >/dev/null 2>&1 ||
      { echo "Wine did not start for user nobody" >&2; exit 1; } ;;
  2) ;;
  *)
    echo "the Wine server of user nobody did not start (exit status $status)" >&2
    exit 1 ;;
esac
exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all wine "$staged" "$@"

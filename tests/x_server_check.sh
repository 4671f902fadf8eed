#!/usr/bin/env bash
# The X server that the tests start keeps a client that is slow through its
# connection handshake while another client comes and goes, as the program
# under test is while a test polls for its window with xdotool. A server
# started as Xvfb starts by default is shown to drop that client, so the
# check is known to see the fault.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source-path=SCRIPTDIR source=x_server.sh
source "$here/x_server.sh"
work=$(mktemp -d /tmp/tarvok-x-check.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Connects, waits, lets a second client do its whole handshake and leave,
# then sends its own handshake. Prints "kept" when the server answers it and
# "dropped" when the server has closed the connection.
slow_client() {
  python3 - "${DISPLAY#:}" <<'PY'
import socket, sys, time

path = "/tmp/.X11-unix/X" + sys.argv[1]
# Little-endian, protocol 11.0, no authorisation.
HANDSHAKE = b"l\0\x0b\0\0\0\0\0\0\0\0\0"

def connect():
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    return s

slow = connect()
time.sleep(0.3)
other = connect()
other.sendall(HANDSHAKE)
if other.recv(1) != b"\x01":
    sys.exit("the second client was refused")
other.close()
time.sleep(0.5)
try:
    slow.sendall(HANDSHAKE)
    answer = slow.recv(1)
except OSError:
    answer = b""
print({b"\x01": "kept", b"": "dropped"}.get(answer, "refused"))
PY
}

start_x_server 640x480x24 "$work/x.log" || fail "the server did not start"
pids+=("$x_server_pid")
[ "$(slow_client)" = kept ] || fail "the tests' X server dropped a client in its handshake"

# The control: the same server with Xvfb's default reset.
start_x_server 640x480x24 "$work/control.log" -reset || fail "the control server did not start"
pids+=("$x_server_pid")
[ "$(slow_client)" = dropped ] || fail "a server that resets kept the client: the check no longer shows the fault"
echo "the tests' X server keeps a client in its handshake"

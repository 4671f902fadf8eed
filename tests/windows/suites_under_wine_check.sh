#!/usr/bin/env bash
# Checks suites_under_wine.sh against CTest projects of stand-in suites: a
# suite that fails once with Wine's lost-server message and then passes goes
# through; a failure without the message is not run again, and one that fails
# again fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in suite: `lost` prints Wine's message and fails the first time it
# runs in the build, `flaky` fails the first time without it, `broken` always
# fails, `fine` always passes.
cat >"$work/suite.sh" <<'SUITE'
#!/bin/sh
case "$1" in
  lost)
    [ -f "$2/lost.ran" ] && exit 0
    touch "$2/lost.ran"
    echo "wine client error:0: recvmsg: Connection reset by peer"
    exit 1 ;;
  flaky)
    [ -f "$2/flaky.ran" ] && exit 0
    touch "$2/flaky.ran"
    echo "expected 1, got 2"
    exit 1 ;;
  broken) echo "expected 1, got 2"; exit 1 ;;
  fine) exit 0 ;;
esac
SUITE
chmod +x "$work/suite.sh"

failures=0
# check NAME EXPECTED_STATUS SUITE...
check() {
  local name=$1 expected=$2 project="$work/$1"
  shift 2
  mkdir -p "$project/src"
  {
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(stand_in NONE)'
    echo 'enable_testing()'
    for suite in "$@"; do
      echo "add_test(NAME $suite COMMAND $work/suite.sh $suite $project/build)"
    done
  } >"$project/src/CMakeLists.txt"
  cmake -S "$project/src" -B "$project/build" >/dev/null
  local status=0
  "$here/suites_under_wine.sh" "$project/build" >"$project/out.txt" 2>&1 || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAILED: $name: exit status $status, expected $expected" >&2
    cat "$project/out.txt" >&2
    failures=$((failures + 1))
  fi
}

check passing 0 fine
check lost_server_then_passing 0 fine lost
check flaky_without_the_message 1 fine flaky
check broken 1 fine broken
check broken_beside_lost_server 1 lost broken
[ "$failures" -eq 0 ] && echo PASS

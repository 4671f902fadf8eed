#!/usr/bin/env bash
# Checks suites_under_wine.sh against CTest projects of stand-in suites: a
# suite that Wine failed to start once (its lost-server message, or no output
# at all) and that then passes goes through; a suite that failed in its test
# fails the run, even beside one that Wine failed to start, and so does one
# that fails again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in suite: `lost` prints Wine's message and fails the first time it
# runs in the build, `silent` fails the first time with no output, `flaky`
# fails the first time with a test's message, `broken` always fails with it,
# `mute` always fails with no output, `fine` always passes.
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
  silent)
    [ -f "$2/silent.ran" ] && exit 0
    touch "$2/silent.ran"
    exit 1 ;;
  broken) echo "expected 1, got 2"; exit 1 ;;
  mute) exit 1 ;;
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
check silent_then_passing 0 fine silent
check lost_and_silent_then_passing 0 lost silent fine
check flaky_beside_lost_server 1 lost flaky
check always_silent 1 fine mute
[ "$failures" -eq 0 ] && echo PASS

#!/usr/bin/env bash
# Runs the CTest suites of the Windows build BUILD under Wine. Wine's own link
# to its server can drop on a loaded machine ("wine client error:0: recvmsg:
# Connection reset by peer"), which fails whatever suite was starting and is
# no failure of the program under test: where that is in the log, the failed
# suites run once more. Any other failure stands. Extra arguments go to the
# first run of ctest.
# Usage: suites_under_wine.sh BUILD [CTEST ARGUMENT]...
set -uo pipefail
build=$1
shift
ctest --test-dir "$build" --output-on-failure "$@" && exit 0
if ! grep -q "wine client error" "$build/Testing/Temporary/LastTest.log"; then
  echo "FAILED: test suites under Wine" >&2
  exit 1
fi
echo "Wine lost its server during the run; the failed suites run again"
ctest --test-dir "$build" --output-on-failure --rerun-failed && exit 0
echo "FAILED: test suites under Wine, run again" >&2
exit 1

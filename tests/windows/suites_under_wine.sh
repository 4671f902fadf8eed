#!/usr/bin/env bash
# Runs the CTest suites of the Windows build BUILD under Wine. Now and then
# Wine fails to start a program on a loaded machine: it loses the link to its
# server ("wine client error:0: recvmsg: Connection reset by peer"), or ends
# in a few milliseconds with no word at all, before the suite's main() has
# printed its first line. Neither is a failure of the program under test.
# Where every failed suite failed in one of those two ways, they run once
# more; any other failure stands, and so does a second failure. Extra
# arguments go to the first run of ctest.
# Usage: suites_under_wine.sh BUILD [CTEST ARGUMENT]...
set -uo pipefail
build=$1
shift
ctest --test-dir "$build" --output-on-failure "$@" && exit 0

# Prints each failed test of LastTest.log with how it failed: "start" where
# Wine did not start it, "test" otherwise.
failures() {
  awk '
    /^<end of output>$/ { reading = 0; next }
    reading { output = output $0 "\n"; next }
    /^Output:$/ { output = ""; reading = 1; getline; next }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name) }
    /^Test Failed\.$/ {
      how = "test"
      if (output ~ /^[ \t\r\n]*$/ || output ~ /wine client error/) how = "start"
      print how, name
    }
  ' "$build/Testing/Temporary/LastTest.log"
}
failed=$(failures)
if [ -z "$failed" ] || grep -q '^test ' <<<"$failed"; then
  echo "FAILED: test suites under Wine" >&2
  exit 1
fi
echo "Wine did not start these suites; they run again:"
sed 's/^start /  /' <<<"$failed"
ctest --test-dir "$build" --output-on-failure --rerun-failed && exit 0
echo "FAILED: test suites under Wine, run again" >&2
exit 1

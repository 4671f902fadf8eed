#!/usr/bin/env bash
# Sets up, builds and runs every test: the suite in a normal build, the suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets for a bounded time, and the Windows build under Wine. Every stage
# runs; a stage that fails or is missing fails the run. A compiler warning
# fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
jobs=$(nproc)

echo "== build and test"
cmake --preset dev >/dev/null
cmake --build --preset dev
# The benchmark's own programs are no part of the default build.
cmake --build build --target window_job
ctest --preset dev -j "$jobs"

echo "== build and test under sanitizers"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j "$jobs"

echo "== fuzz"
bash scripts/fuzz.sh

echo "== Windows build under Wine"
bash scripts/test-windows.sh
echo "== all tests passed"

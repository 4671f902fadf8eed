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
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVOK_WERROR=ON >/dev/null
cmake --build build
# The benchmark's own programs are no part of the default build.
cmake --build build --target window_job
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build and test under sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVOK_WERROR=ON \
  -DTARVOK_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE long

echo "== fuzz"
bash scripts/fuzz.sh

echo "== Windows build under Wine"
bash scripts/test-windows.sh
echo "== all tests passed"

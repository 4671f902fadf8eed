#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each for
# FUZZ_SECONDS seconds (default 60), starting from the seed corpus in
# tests/fuzz/corpus. Fails on the first finding; the input that broke a rule
# is left in build-fuzz/findings/<target>/ to be copied into
# tests/fuzz/findings/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
targets=(list unpack_all unpack_entry size_text names)
# Every run writes and removes a few files: on a memory file system when there
# is one, several times faster than on a disk.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
# Inputs up to 128 KiB, so that names longer than 64 KiB can be reached.
# A small quarantine lets freed blocks be used again while still warm.
asan=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16

cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
  echo "-- fuzz_$target for ${seconds}s"
  work=build-fuzz/corpus/$target
  findings=build-fuzz/findings/$target
  mkdir -p "$work" "$findings"
  # New inputs go to the work corpus, the committed seeds are read only.
  if ! ASAN_OPTIONS=$asan UBSAN_OPTIONS=print_stacktrace=1 \
    build-fuzz/bin/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -max_len=131072 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "tests/fuzz/corpus/$target" \
    >"build-fuzz/fuzz_$target.log" 2>&1; then
    tail -n 40 "build-fuzz/fuzz_$target.log"
    echo "fuzz.sh: fuzz_$target found a fault; the input is in $findings/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/fuzz_$target.log" || true
done
echo "fuzz.sh: no findings"

#!/usr/bin/env bash
# Builds tvk optimised and times it against cat and GNU tar.
# Arguments go to bench.py (--large-mib, --large-count, --small-kib,
# --small-count, --reps, --start-runs, --dir).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build bench
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target tvk
exec python3 bench/bench.py --tvk build/bin/tvk "$@"

#!/usr/bin/env bash
# Builds tvk and the window's job driver optimised and times them against cat
# and GNU tar. Arguments go to bench.py (--large-mib, --large-count,
# --small-kib, --small-count, --reps, --start-runs, --folder, --largest,
# --window-mib, --window-reps, --rows, --hold-freed-pages); --folder puts the
# corpus on another file system.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build bench
cmake --preset dev >/dev/null
cmake --build build --target tvk window_job
exec python3 bench/bench.py --tvk build/bin/tvk --window-job build/bin/window_job "$@"

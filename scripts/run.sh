#!/usr/bin/env bash
# Sets up and builds Tarvok, then starts the window (or, without a display,
# says so and names tvk). Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the two programs: the test programs are built by scripts/test.sh.
cmake --build build --target tarvok tvk
if [ -x build/bin/tarvok ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/tarvok "$@"
fi
if [ -x build/bin/tarvok ]; then
  echo "No display to show the Tarvok window on; use the command line instead: build/bin/tvk --help"
fi
exec build/bin/tvk --help

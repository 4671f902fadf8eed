#!/usr/bin/env bash
# Sets up and builds Tarvok, then starts the window (or, without a display,
# says so and names tvk). Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
# The same build folder and settings as scripts/test.sh, so that neither
# rebuilds what the other built; only the two programs, the test programs are
# built by scripts/test.sh.
cmake --preset dev >/dev/null
cmake --build --preset programs
if [ -x build/bin/tarvok ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/tarvok "$@"
fi
if [ -x build/bin/tarvok ]; then
  echo "No display to show the Tarvok window on; use the command line instead: build/bin/tvk --help"
fi
exec build/bin/tvk --help

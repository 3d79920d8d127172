#!/usr/bin/env bash
# Sets up and builds everything, then starts Parlune with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" -DPARLUNE_TESTS=OFF
build=${PARLUNE_BUILD_DIR:-$root/build}
# The build put the speech engine beside the program, where the program looks for it.
exec "$build/parlune" "$@"

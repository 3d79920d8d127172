#!/usr/bin/env bash
# Sets up and builds everything, then starts Parlune with the given arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" -DPARLUNE_TESTS=OFF
exec "${PARLUNE_BUILD_DIR:-$root/build}/parlune" "$@"

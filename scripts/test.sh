#!/usr/bin/env bash
# Sets up and builds everything with the tests, then runs the whole test suite with CTest. The
# whole-program tests start and stop their own X server, window manager and sound server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
bash "$root/scripts/setup.sh" -DPARLUNE_TESTS=ON -DPARLUNE_WERROR=$werror
cd "${PARLUNE_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600

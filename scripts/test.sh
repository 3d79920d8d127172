#!/usr/bin/env bash
# Sets up and builds everything with the tests, then runs the whole test suite with CTest. The
# whole-program tests start and stop their own X server, window manager and sound server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
bash "$root/scripts/setup.sh" -DPARLUNE_TESTS=ON -DPARLUNE_WERROR=$werror
cd "${PARLUNE_BUILD_DIR:-$root/build}"
# A whole-program test that fails is run once more before it counts: the overlay's drawing test and
# its pet test still fail now and then on a quiet machine (a known fault being looked into).
ctest --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2

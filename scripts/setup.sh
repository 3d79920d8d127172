#!/usr/bin/env bash
# Shared set-up of the two README commands: Debian packages, npm packages from the lock file, and
# the CMake build in build/ (ccache speeds up rebuilds). Usage: scripts/setup.sh [extra cmake args]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

if [ -f ui/package-lock.json ]; then
  # npm ci only when the lock file changed since the last install
  stamp=ui/node_modules/.parlune-lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund)
    cp ui/package-lock.json "$stamp"
  fi
fi

build=${PARLUNE_BUILD_DIR:-$root/build}
# The speech engine, built once and cached outside the clone; the tests and the README run use it.
whisper_cli=$(bash scripts/build-whisper.sh)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLUNE_WHISPER_CLI_PATH="$whisper_cli" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"

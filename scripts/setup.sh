#!/usr/bin/env bash
# Shared set-up of the two README commands: Debian packages, npm packages from the lock file, and
# the CMake build in build/ (ccache speeds up rebuilds). Usage: scripts/setup.sh [extra cmake args]
# Prints one line per stage; each tool's own output goes to a log in the build folder, and the
# part that matters is shown when a stage fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${PARLUNE_BUILD_DIR:-$root/build}
mkdir -p "$build"

# fail LOG: shows the end of a failed stage's log (from ninja's first failure when there is one).
fail() {
  echo "setup: failed; the end of $1:" >&2
  if grep -q '^FAILED:' "$1"; then
    sed -n '/^FAILED:/,$p' "$1" | head -n 200 >&2
  else
    tail -n 40 "$1" >&2
  fi
  echo "setup: full log: $1" >&2
  exit 1
}

# progress: on a terminal, ninja's [done/total] counter on one line; elsewhere nothing.
progress() {
  if [ -t 1 ]; then
    while IFS= read -r line; do
      [[ $line =~ ^\[([0-9]+/[0-9]+)\] ]] && printf '\rsetup: building %s' "${BASH_REMATCH[1]}"
    done
    printf '\n'
  else
    cat >/dev/null
  fi
}

bash scripts/install-deps.sh

if [ -f ui/package-lock.json ]; then
  # npm ci only when the lock file changed since the last install
  stamp=ui/node_modules/.parlune-lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    echo "setup: installing the interface's npm packages"
    (cd ui && npm ci --no-audit --no-fund) >"$build/setup-npm.log" 2>&1 || fail "$build/setup-npm.log"
    cp ui/package-lock.json "$stamp"
  fi
fi

# The speech engine, built once and cached outside the clone; the tests and the README run use it.
whisper_cli=$(bash scripts/build-whisper.sh)

echo "setup: configuring $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLUNE_WHISPER_CLI_PATH="$whisper_cli" \
  "$@" >"$build/setup-configure.log" 2>&1 || fail "$build/setup-configure.log"
# The project's own configure warnings are worth seeing.
grep -A8 '^CMake Warning' "$build/setup-configure.log" >&2 || true

echo "setup: building"
log=$build/setup-build.log
cmake --build "$build" -j "$(nproc)" 2>&1 | tee "$log" | progress || fail "$log"
echo "setup: ready"

#!/usr/bin/env bash
# The web interface's tool chain on the Node.js and npm that Debian 12 ships (Node 18, npm 9): a
# clean install from the lock file, the production build and the unit tests, in a copy of the
# interface under WORK (the checkout's own installed packages are left alone).
# Usage: node18_toolchain.sh WORK
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: node18_toolchain.sh WORK}

home=$(bash "$root/scripts/fetch-node18.sh")
export PATH=$home/bin:$PATH
npm() { node "$home/npm/bin/npm-cli.js" "$@"; }
echo "node $(node --version), npm $(npm --version)"

# The page imports the cue files from resources/ beside ui/, so the copy keeps that shape.
rm -rf "$work"
mkdir -p "$work/ui"
tar -C "$root/ui" --exclude=./node_modules --exclude=./dist -cf - . | tar -C "$work/ui" -xf -
ln -s "$root/resources" "$work/resources"

cd "$work/ui"
npm ci --no-audit --no-fund --loglevel=error
PARLUNE_UI_OUT_DIR=$work/dist npm run --silent build
npm run --silent test:unit
test -f "$work/dist/index.html"
echo "the page builds and its unit tests pass on node $(node --version)"

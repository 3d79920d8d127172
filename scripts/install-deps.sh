#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with. Safe to run again: it asks
# apt only for what is missing, so a prepared machine pays a dpkg query and nothing more.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # libraries of the native half
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxtst-dev libcubeb-dev libsqlite3-dev
  libcurl4-openssl-dev libssl-dev libsodium-dev libbrotli-dev nlohmann-json3-dev libasio-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox xdotool xcompmgr picom x11-utils pulseaudio pulseaudio-utils espeak-ng sox sqlite3 minisign
  # the engine on an older processor than the machine's own (qemu-x86_64 -cpu)
  qemu-user
  desktop-file-utils libglib2.0-bin dbus at-spi2-core python3-pyatspi
  python3 nodejs npm chromium
  # fuzzing (scripts/fuzz.sh): clang with its sanitizer and libFuzzer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # a package may be satisfied by a newer build already on the machine (node, npm)
    case "$p" in
      nodejs|npm) command -v "${p/nodejs/node}" >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # apt's own output goes to a log, shown only when it fails
  log_dir=${XDG_CACHE_HOME:-$HOME/.cache}/parlune
  mkdir -p "$log_dir"
  log=$log_dir/install-deps.log
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if ! { "${sudo_cmd[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
    >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "install-deps: failed; full log: $log" >&2
    exit 1
  fi
fi

#!/usr/bin/env bash
# ThreadSanitizer run over the unit tests of the threaded components (recorder and cues, the engine's
# downloads, probe and child processes, the shell's runtime, dispatcher, quit and shutdown, the X11
# clipboard, the single-instance listener), in a build folder of its own; CI runs it after the
# tests. Usage: scripts/tsan.sh [ctest arguments]; PARLUNE_TSAN_BUILD_DIR overrides the folder
# (build-tsan/), PARLUNE_JOBS the parallel jobs of the build and the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARLUNE_TSAN_BUILD_DIR:-$root/build-tsan}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# The web interface the main build packed already is packed again rather than built a second time.
ui=()
main_ui=${PARLUNE_BUILD_DIR:-$root/build}/ui-dist
[ -f "$main_ui/index.html" ] && ui=(-DPARLUNE_UI_PREBUILT="$main_ui")
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLUNE_TSAN=ON -DPARLUNE_TESTS=ON \
  -DPARLUNE_WERROR=$werror "${ui[@]}" >/dev/null
jobs=${PARLUNE_JOBS:-$(nproc)}
cmake --build "$build" -j "$jobs" --target capture_tests engine_tests shell_tests platform_tests util_tests
# The system libraries (GLib, libcurl, Xlib) are not instrumented: their own threads are left out.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 -L "capture|engine|shell|platform|util" -LE e2e \
  -R "Recorder|Cue|Sound|Download|Probe|DetectGpus|Runtime|Dispatch|ShutDown|Quit|Updates|Diagnostics|Clipboard|X11|Sha256Pipeline|ProcessRunner|SingleInstance" "$@"

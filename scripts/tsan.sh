#!/usr/bin/env bash
# ThreadSanitizer run over the unit tests of the threaded components (recorder and cues, the engine's
# downloads and probe, the shell's runtime, dispatcher and shutdown, the X11 clipboard), in a build
# folder of its own. Usage: scripts/tsan.sh [ctest arguments]; PARLUNE_TSAN_BUILD_DIR overrides
# the folder (build-tsan/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARLUNE_TSAN_BUILD_DIR:-$root/build-tsan}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLUNE_TSAN=ON -DPARLUNE_TESTS=ON \
  -DPARLUNE_WERROR=$werror >/dev/null
cmake --build "$build" -j "$(nproc)" --target capture_tests engine_tests shell_tests platform_tests util_tests
# The system libraries (GLib, libcurl, Xlib) are not instrumented: their own threads are left out.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 -L "capture|engine|shell|platform|util" -LE e2e \
  -R "Recorder|Cue|Sound|Download|Probe|DetectGpus|Runtime|Dispatch|ShutDown|Updates|Diagnostics|Clipboard|X11|Sha256Pipeline|ProcessRunner" "$@"

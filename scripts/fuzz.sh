#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ (ASan and UBSan on) and runs each
# over its seed corpus in fuzz/corpus/<target>/. PARLUNE_JOBS limits the build's parallel jobs.
#   scripts/fuzz.sh ci                 each target for its fixed number of inputs, with a fixed seed:
#                                      what CI runs, so that a regression shows
#   scripts/fuzz.sh long [seconds] [target...]
#                                      each (or each named) target for a while (default 600 s),
#                                      keeping the inputs it finds in build-fuzz/corpus/<target>/;
#                                      a crash leaves its input in build-fuzz/crashes/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARLUNE_FUZZ_BUILD_DIR:-$root/build-fuzz}
mode=${1:-ci}

# Inputs per target in CI: each target takes a few seconds on one core.
declare -A ci_runs=(
  [command_dispatch]=3000 [json_records]=30000 [bridge_message]=20000 [launch_message]=40000
  [cue_wav]=5000 [minisign]=20000 [desktop_exec]=30000 [update_manifest]=30000 [download_reply]=200
  [tier_cache]=30000 [http_reply]=1500 [deep_links]=30000 [clipboard_formats]=30000 [download_folder]=5000
  [transcription_audio]=30000
)

# The web interface the main build packed already is packed again rather than built a second time.
ui=()
main_ui=${PARLUNE_BUILD_DIR:-$root/build}/ui-dist
[ -f "$main_ui/index.html" ] && ui=(-DPARLUNE_UI_PREBUILT="$main_ui")
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPARLUNE_FUZZ=ON -DPARLUNE_TESTS=OFF "${ui[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
cmake --build "$build" --target parlune-fuzz -j "${PARLUNE_JOBS:-$(nproc)}"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

run_ci() {
  local scratch
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' RETURN
  for target in "${!ci_runs[@]}"; do
    mkdir -p "$scratch/$target"
    local started=$SECONDS
    "$build/fuzz/fuzz-$target" -runs="${ci_runs[$target]}" -seed=1 -timeout=20 \
      -artifact_prefix="$scratch/" "$scratch/$target" "$root/fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 || {
      tail -n 40 "$scratch/$target.log"
      echo "fuzz-$target failed; the input is in the lines above" >&2
      return 1
    }
    echo "fuzz-$target: ${ci_runs[$target]} inputs in $((SECONDS - started)) s"
  done
}

run_long() {
  local seconds=${1:-600}
  shift || true
  local targets=("$@")
  [ ${#targets[@]} -gt 0 ] || targets=("${!ci_runs[@]}")
  mkdir -p "$build/crashes"
  for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    echo "fuzz-$target for $seconds s"
    "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$build/crashes/$target-" "$build/corpus/$target" "$root/fuzz/corpus/$target"
  done
}

case "$mode" in
  ci) run_ci ;;
  long) shift; run_long "$@" ;;
  *) echo "usage: scripts/fuzz.sh ci | long [seconds] [target...]" >&2; exit 2 ;;
esac

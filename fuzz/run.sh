#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ and runs each for a while.
# Needs clang-14, libclang-rt-14-dev and libomp-14-dev (Debian 12) besides the project's own build
# packages; they are not part of scripts/setup. Usage: fuzz/run.sh [seconds per target, default 60]
#   [target names…]. Each target starts from fuzz/seeds/<target> (and json.dict where it reads
#   JSON); corpora and crash inputs go to build-fuzz/corpus/<target> and build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIRVANE_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  targets=(FuzzNotesFile FuzzDayFiles FuzzSpokenPlan FuzzBackendAnswers FuzzEvalCaseFolder FuzzInstanceRequest
    FuzzWhisperModel)
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${MIRVANE_JOBS:-3}" --target "${targets[@]}"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1)
  case $target in
    FuzzNotesFile | FuzzDayFiles | FuzzBackendAnswers) options+=(-dict="$root/fuzz/json.dict") ;;
  esac
  echo "== $target (${seconds}s)"
  (cd "$build" && "./$target" "${options[@]}" "corpus/$target" "$root/fuzz/seeds/$target") || status=1
done
exit $status

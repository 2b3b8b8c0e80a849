#!/usr/bin/env bash
# Our Parakeet inference beside NeMo, in one run, on the same NeMo-made model of the published shape
# (scripts/fixtures/make-parakeet-fixtures.py v2 OUT makes OUT/parakeet-tdt-0.6b-v2) and the same
# recordings: the LibriVox readings of pocketsphinx-testdata joined and cut to 2, 5, 15 and 60 s.
# NeMo decodes first, then ours, one model in memory at a time, each on the same two CPUs: ours as
# a whole decode after the recording, then as a stream fed at the pace of speech (about 3 minutes).
#
#   bench/Speech/run-parakeet-bench.sh MODEL.nemo [BUILD_DIR]
#
# Environment: BENCH_CPUS (default 0,1) for taskset; BENCH_PRECISIONS ("float32 int8"); NEMO_PYTHON,
# the python of a virtualenv with nemo_toolkit[asr] (default /work/venv-parakeet/bin/python).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
model="${1:?usage: run-parakeet-bench.sh MODEL.nemo [BUILD_DIR]}"
build="${2:-$here/../../build}"
bench="$build/bench/Speech/bench_parakeet"
cpus="${BENCH_CPUS:-0,1}"
python="${NEMO_PYTHON:-/work/venv-parakeet/bin/python}"
testdata=/usr/share/pocketsphinx/test/data/librivox

[[ -x "$bench" ]] || { echo "build bench_parakeet first (cmake --build $build --target bench_parakeet)" >&2; exit 1; }
[[ -f "$model" ]] || { echo "no model at $model" >&2; exit 1; }
[[ -d "$testdata" ]] || { echo "pocketsphinx-testdata is not installed" >&2; exit 1; }
"$python" -c 'import nemo.collections.asr' 2>/dev/null || { echo "no NeMo in $python" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
readings=("$testdata"/*.wav)
sox "${readings[@]}" "${readings[@]}" "${readings[@]}" "$work/all.wav"
recordings=()
for length in 2 5 15 60; do
  sox "$work/all.wav" "$work/speech-$length.wav" trim 0 "$length"
  recordings+=("$work/speech-$length.wav")
done

OMP_NUM_THREADS=2 taskset -c "$cpus" "$python" "$here/parakeet-peer.py" "$model" "$work/peer.json" "${recordings[@]}" \
  >"$work/peer.log" 2>&1 || { cat "$work/peer.log" >&2; exit 1; }
for precision in ${BENCH_PRECISIONS:-float32 int8}; do
  taskset -c "$cpus" "$bench" "$model" "$precision" "$work/peer.json" "${recordings[@]}"
done

#!/usr/bin/env bash
# The custom-word booster's CTC pass beside NeMo's, in one run, on the same hybrid Parakeet model
# and recording: bench_ctc_spotter (our front end, encoder, CTC head and keyword spotting on the
# compute pool's two threads) and ctc-peer.py (NeMo's preprocessor, encoder and CTC decoder with two
# torch threads), each pinned to two CPUs of its own, for 5 and 15 s of speech; then the rows side by
# side with each side's CPU time and peak memory.
#
#   bench/Speech/run-ctc-bench.sh MODEL.nemo [BUILD_DIR]
#
# MODEL.nemo is a model of the 110M shape, for instance the one
# scripts/fixtures/make-parakeet-fixtures.py 110m makes. Environment: PEER_PYTHON (a python with
# nemo_toolkit[asr]; default ${XDG_CACHE_HOME:-~/.cache}/mirvane/nemo-venv/bin/python), OURS_CPUS
# (default 2,3), PEER_CPUS (default 4,5), BENCH_PRECISION (float32 or int8; default int8),
# BENCH_REPETITIONS (default 3), BENCH_LENGTHS (default "5 15").
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
model="${1:?usage: run-ctc-bench.sh MODEL.nemo [BUILD_DIR]}"
build="${2:-$here/../../build}"
python="${PEER_PYTHON:-${XDG_CACHE_HOME:-$HOME/.cache}/mirvane/nemo-venv/bin/python}"
lengths=(${BENCH_LENGTHS:-5 15})
repetitions="${BENCH_REPETITIONS:-3}"
precision="${BENCH_PRECISION:-int8}"
wav="$here/../../tests/fixtures/speech/mirvane-is-ready.wav"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

taskset -c "${OURS_CPUS:-2,3}" "$build/bench/Speech/bench_ctc_spotter" "$model" "$wav" "$precision" \
  "$repetitions" "${lengths[@]}" >"$work/ours.tsv"
taskset -c "${PEER_CPUS:-4,5}" "$python" "$here/ctc-peer.py" "$model" 2 "$repetitions" "$wav" "${lengths[@]}" \
  >"$work/peer.tsv" 2>"$work/peer.log" || { cat "$work/peer.log" >&2; exit 1; }

echo "CTC pass of $(basename "$model") on two cores (ours: $precision), best of $repetitions"
printf '%-8s %10s %10s %10s %10s %10s %12s\n' length ours_s ours_cpu nemo_s nemo_cpu ours/nemo spotting_ms
while IFS=$'\t' read -r kind seconds wall cpu spotting; do
  [[ $kind == length ]] || continue
  read -r _ _ peer_wall peer_cpu < <(grep -P "^length\t$seconds\t" "$work/peer.tsv")
  printf '%-8s %10.3f %10.3f %10.3f %10.3f %10.2f %12.2f\n' "${seconds}s" "$wall" "$cpu" "$peer_wall" "$peer_cpu" \
    "$(echo "$wall / $peer_wall" | bc -l)" "$(echo "$spotting * 1000" | bc -l)"
done <"$work/ours.tsv"
echo "load: ours $(grep -P '^load\t' "$work/ours.tsv" | cut -f2) s"
echo "peak memory: ours $(grep -P '^peak\t' "$work/ours.tsv" | cut -f2) MiB, NeMo $(grep -P '^peak\t' "$work/peer.tsv" | cut -f2) MiB"

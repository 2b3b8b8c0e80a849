#!/usr/bin/env bash
# Release → text at the real Whisper sizes: our engine (int8, the encoder over the whole window and
# over the frames the speech fills) beside faster-whisper int8, one after the other on the same two
# CPUs, on the same randomly initialized full-size models (scripts/fixtures/make-whisper-fixtures.py
# --convert-only; speed does not depend on the weights' values) and the same espeak-ng speech of 2, 5,
# 15 and 60 s, each side decoding the same number of tokens. Prints per size and length the wall and
# CPU seconds of each and the peak resident memory of each process.
#
#   bench/Speech/run-whisper-sizes-bench.sh [BUILD_DIR]
#
# Environment: PYTHON, a Python whose packages hold torch, transformers, ctranslate2 and
# faster-whisper (default python3); BENCH_SIZES (default "small large-v3-turbo distil-large-v3");
# BENCH_MODELS, where the converted models are kept between runs (default
# ${XDG_CACHE_HOME:-~/.cache}/mirvane/bench-sizes); BENCH_CPUS (default 0,1) for taskset.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
bench="$build/bench/Speech/bench_whisper_sizes"
python="${PYTHON:-python3}"
models="${BENCH_MODELS:-${XDG_CACHE_HOME:-$HOME/.cache}/mirvane/bench-sizes}"
cpus="${BENCH_CPUS:-0,1}"
[[ -x "$bench" ]] || { echo "build bench_whisper_sizes first (cmake --build $build --target bench_whisper_sizes)" >&2; exit 1; }
"$python" -c 'import faster_whisper, ctranslate2, transformers, torch' ||
  { echo "$python lacks torch, transformers, ctranslate2 or faster-whisper" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The dictation script in one voice, round again until a minute, then cut to each length.
: >"$work/parts.txt"
while IFS= read -r sentence; do
  [[ -n "$sentence" ]] || continue
  espeak-ng -v en-us -w "$work/part-$(wc -l <"$work/parts.txt").wav" "$sentence"
  echo "$work/part-$(wc -l <"$work/parts.txt").wav" >>"$work/parts.txt"
done <"$here/whisper-dictation.txt"
mapfile -t parts <"$work/parts.txt"
sox -D "${parts[@]}" "${parts[@]}" "${parts[@]}" -r 16000 -c 1 -b 16 -e signed-integer "$work/all.wav"
wavs=()
for seconds in 2 5 15 60; do
  sox -D "$work/all.wav" "$work/speech-${seconds}s.wav" trim 0 "$seconds"
  wavs+=("$work/speech-${seconds}s.wav")
done

for size in ${BENCH_SIZES:-small large-v3-turbo distil-large-v3}; do
  if [[ ! -f "$models/$size/model.bin" ]]; then
    echo "converting a random $size into $models"
    OMP_NUM_THREADS=2 "$python" "$here/../../scripts/fixtures/make-whisper-fixtures.py" --size "$size" --convert-only \
      "$models" >"$work/convert-$size.log" 2>&1 || { tail -5 "$work/convert-$size.log" >&2; exit 1; }
  fi
  taskset -c "$cpus" "$bench" "$models/$size" 0 "${wavs[@]}" >"$work/ours-$size.tsv"
  taskset -c "$cpus" "$bench" "$models/$size" 1 "${wavs[@]}" >"$work/reduced-$size.tsv"
  OMP_WAIT_POLICY=passive taskset -c "$cpus" "$python" "$here/whisper-sizes-peer.py" "$models/$size" "${wavs[@]}" \
    >"$work/peer-$size.tsv"
  echo "== $size (int8, beam 5, 4 tokens a second; seconds after the release, wall / CPU)"
  printf '%-8s %-7s %-17s %-17s %-17s %-9s %s\n' speech tokens ours "ours, speech only" faster-whisper "ours/peer" \
    "speech only/peer"
  paste "$work/ours-$size.tsv" "$work/reduced-$size.tsv" "$work/peer-$size.tsv" | awk -F'\t' '
    $1 == "file" {
      if ($6 != $18 || $12 != $18) { printf "token counts differ: %s, %s and %s\n", $6, $12, $18; exit 1 }
      printf "%-8s %-7s %6.2f / %6.2f   %6.2f / %6.2f   %6.2f / %6.2f   %-9.2f %.2f\n", $3 " s", $6, $4, $5,
        $10, $11, $16, $17, $4 / $16, $10 / $16
    }
    $1 == "peak" { printf "peak resident memory: ours %d MiB, speech only %d MiB, faster-whisper %d MiB\n", $2, $4, $6 }'
done

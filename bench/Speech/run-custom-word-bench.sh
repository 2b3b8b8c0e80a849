#!/usr/bin/env bash
# Custom-word recall on our Whisper engine: the sentences of custom-word-sentences.txt, which say
# the custom words of custom-words.txt, each spoken by every flite and espeak-ng voice, and the
# plain dictation of whisper-dictation.txt, each sentence in the next voice in turn (in every voice
# with BENCH_ALL_VOICES=1), decoded by bench_custom_word_recall on two CPUs: the plain pass, the
# booster on it, and the app's pass over a new installation's words and over the custom words,
# live as the recorder hands the recording over, and over the custom words once more whole.
#
#   bench/Speech/run-custom-word-bench.sh [BUILD_DIR]
#
# Environment: BENCH_CPUS (default 2,3) for taskset; BENCH_VOICES to change the voices
# ("flite:slt espeak-ng:en-us" …); BENCH_KEEP=DIR keeps the recordings and the output.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
bench="$build/bench/Speech/bench_custom_word_recall"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/mirvane"
model="${MIRVANE_MODEL_CACHE:-$cache/weights}/openai_whisper-base"
cpus="${BENCH_CPUS:-2,3}"
voices="${BENCH_VOICES:-flite:slt flite:rms espeak-ng:en-us espeak-ng:en-gb-x-rp+f3}"

[[ -x "$bench" ]] || { echo "build bench_custom_word_recall first" >&2; exit 1; }
[[ -f "$model/model.bin" ]] || { echo "no Whisper base weights in $model (run scripts/setup)" >&2; exit 1; }
for tool in sox flite espeak-ng taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
references="$work/references.tsv"
: >"$references"
read -r -a voice_list <<<"$voices"

speak() { # sentence-file name-prefix all-voices(0|1)
  local line_number=0 sentence voice engine name spoken
  while IFS= read -r sentence; do
    [[ -n "$sentence" ]] || continue
    line_number=$((line_number + 1))
    local sentence_voices=("${voice_list[$(((line_number - 1) % ${#voice_list[@]}))]}")
    [[ "$3" == 1 ]] && sentence_voices=("${voice_list[@]}")
    for voice in "${sentence_voices[@]}"; do
      engine="${voice%%:*}" name="${voice#*:}"
      spoken="$work/spoken.wav"
      if [[ "$engine" == flite ]]; then
        flite -voice "$name" -t "$sentence" -o "$spoken"
      else
        espeak-ng -v "$name" -w "$spoken" "$sentence"
      fi
      local wav
      wav="$work/$(printf '%s-%02d-%s-%s' "$2" "$line_number" "$engine" "${name//[^a-z0-9-]/_}").wav"
      sox -D "$spoken" -r 16000 -c 1 -b 16 -e signed-integer "$wav"
      printf '%s\t%s\n' "$wav" "$sentence" >>"$references"
    done
  done <"$1"
}

speak "$here/custom-word-sentences.txt" term 1
speak "$here/whisper-dictation.txt" dictation "${BENCH_ALL_VOICES:-0}"
echo "$(wc -l <"$references") recordings on CPUs $cpus"

taskset -c "$cpus" "$bench" "$model" "$here/custom-words.txt" "$references" | tee "$work/output.txt"

if [[ -n "${BENCH_KEEP:-}" ]]; then
  rm -rf "$BENCH_KEEP"
  cp -r "$work" "$BENCH_KEEP"
  echo "(recordings and output kept in $BENCH_KEEP)"
fi

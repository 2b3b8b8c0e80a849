#!/usr/bin/env bash
# Our Whisper engine beside faster-whisper, in one run, on the same base weights and recordings:
# pocketsphinx-testdata (its LibriVox readings and playing cards with their transcripts, and the two
# raw command and digit recordings whose words the package's tests name) and the dictation script
# whisper-dictation.txt spoken by flite and espeak-ng voices; then long dictations joined from the
# same material, two of 60 s and one of 180 s. Per precision (float32, int8) and beam (1, 5) both
# sides decode every file at once, side by side, each pinned to two CPUs of its own with two compute
# threads; bench_whisper then scores both with the eval command's word error rate and prints the
# rows per length beside the goals.
#
#   bench/Speech/run-whisper-bench.sh [BUILD_DIR]
#
# Environment: OURS_CPUS (default 2,3) and PEER_CPUS (default 4,5) for taskset; BENCH_VOICES to
# change the voices ("flite:slt espeak-ng:en-us" …), each sentence spoken by the next one in turn,
# or by all of them with BENCH_ALL_VOICES=1; BENCH_KEEP=DIR keeps the recordings, results and logs;
# BENCH_REDUCED_CONTEXT=1 or 0 turns our reduced encoder context on or off; BENCH_LOADED=1 decodes
# with a busy-loop process on each of those CPUs, the peer with passive waiting (OMP_WAIT_POLICY), and
# prints each side's CPU time, so that a run idle and one loaded compare; BENCH_EVAL_MODELS=1 also runs
# `mirvane eval models` over the pocketsphinx-testdata cases; BENCH_LENGTHS ("short 60 180") and
# BENCH_ROWS ("float32-beam1 float32-beam5 int8-beam1 int8-beam5") choose what is decoded;
# BENCH_WINDOWS=1 makes both sides write their windows (ours) and segments (the peer's), with where
# each began, into the result files kept with BENCH_KEEP, and the report show a long recording whose
# word errors miss the goal window by window. The peer is installed with pip into
# ${XDG_CACHE_HOME:-~/.cache}/mirvane/bench-venv on the first run (never part of the build).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
bench="$build/bench/Speech/bench_whisper"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/mirvane"
model="${MIRVANE_MODEL_CACHE:-$cache/weights}/openai_whisper-base"
venv="$cache/bench-venv"
ours_cpus="${OURS_CPUS:-2,3}"
peer_cpus="${PEER_CPUS:-4,5}"
voices="${BENCH_VOICES:-flite:slt flite:rms espeak-ng:en-us espeak-ng:en-gb-x-rp+f3}"
testdata=/usr/share/pocketsphinx/test/data

[[ -x "$bench" ]] || { echo "build bench_whisper first (cmake --build $build --target bench_whisper)" >&2; exit 1; }
[[ -f "$model/model.bin" ]] || { echo "no Whisper base weights in $model (run scripts/setup)" >&2; exit 1; }
[[ -d "$testdata" ]] || { echo "pocketsphinx-testdata is not installed" >&2; exit 1; }
for tool in sox flite espeak-ng taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

if [[ ! -x "$venv/bin/python" ]] || ! "$venv/bin/python" -c 'import faster_whisper' 2>/dev/null; then
  echo "installing the peer (faster-whisper) into $venv"
  python3 -m venv "$venv"
  "$venv/bin/pip" install --quiet faster-whisper
fi
echo "peer: faster-whisper $("$venv/bin/python" -c 'import faster_whisper; print(faster_whisper.__version__)')," \
  "ctranslate2 $("$venv/bin/python" -c 'import ctranslate2; print(ctranslate2.__version__)')"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
audio="$work/audio"
cases="$work/cases"
mkdir -p "$audio" "$cases"
references="$work/references.tsv"
: >"$references"

# One recording: 16 kHz mono 16-bit WAV, its reference beside it and in the eval case folder.
add_recording() { # name reference sox-input-arguments...
  local name="$1" reference="$2"
  shift 2
  # -D: without dither, so that the same code decodes the same samples run after run.
  sox -D "$@" -r 16000 -c 1 -b 16 -e signed-integer "$audio/$name.wav"
  printf '%s\t%s\n' "$audio/$name.wav" "$reference" >>"$references"
}

transcript_line() { # file id
  grep "($2)\$" "$1" | sed -e 's/<s>//; s/<\/s>.*//; s/  */ /g; s/^ //; s/ $//'
}

while read -r id; do
  add_recording "librivox-$id" "$(transcript_line "$testdata/librivox/transcription" "$id")" "$testdata/librivox/$id.wav"
  cp "$audio/librivox-$id.wav" "$cases/librivox-$id.wav"
  transcript_line "$testdata/librivox/transcription" "$id" >"$cases/librivox-$id.txt"
done <"$testdata/librivox/fileids"
while read -r id; do
  add_recording "cards-$id" "$(transcript_line "$testdata/cards/cards.transcription" "$id")" "$testdata/cards/$id.wav"
  cp "$audio/cards-$id.wav" "$cases/cards-$id.wav"
  transcript_line "$testdata/cards/cards.transcription" "$id" >"$cases/cards-$id.txt"
done <"$testdata/cards/cards.fileids"
# The raw ones: the phrase the package's grammar tests decode, and a digit string named by its
# digits (z is zero). numbers.raw and something.raw carry no transcript and are left out.
raw=(-t raw -r 16000 -e signed-integer -b 16 -c 1)
add_recording commands-goforward "go forward ten meters" "${raw[@]}" "$testdata/goforward.raw"
add_recording commands-digits-2934z "two nine three four zero" "${raw[@]}" "$testdata/tidigits/dhd.2934z.raw"

# Each sentence in the next voice in turn (BENCH_ALL_VOICES=1: in every voice).
read -r -a voice_list <<<"$voices"
line_number=0
while IFS= read -r sentence; do
  [[ -n "$sentence" ]] || continue
  line_number=$((line_number + 1))
  sentence_voices=("${voice_list[$(((line_number - 1) % ${#voice_list[@]}))]}")
  [[ "${BENCH_ALL_VOICES:-0}" == 1 ]] && sentence_voices=("${voice_list[@]}")
  for voice in "${sentence_voices[@]}"; do
    engine="${voice%%:*}" name="${voice#*:}"
    spoken="$work/spoken.wav"
    if [[ "$engine" == flite ]]; then
      flite -voice "$name" -t "$sentence" -o "$spoken"
    else
      espeak-ng -v "$name" -w "$spoken" "$sentence"
    fi
    add_recording "$(printf 'dictation-%02d-%s-%s' "$line_number" "$engine" "${name//[^a-z0-9-]/_}")" \
      "$sentence" "$spoken"
  done
done <"$here/whisper-dictation.txt"

# Long dictations, joined from the same material with a 0.4 s pause between pieces: the short
# recordings in their order, then the dictation script in each other voice, taken in turn (and
# round again) until a recording reaches its length: two of 60 s, then one of 180 s.
pieces=()
while IFS=$'\t' read -r path reference; do pieces+=("$path"$'\t'"$reference"); done <"$references"
for pass in $(seq 1 $((${#voice_list[@]} - 1))); do
  line_number=0
  while IFS= read -r sentence; do
    [[ -n "$sentence" ]] || continue
    line_number=$((line_number + 1))
    voice="${voice_list[$(((line_number - 1 + pass) % ${#voice_list[@]}))]}"
    engine="${voice%%:*}" name="${voice#*:}"
    piece="$work/pieces/$(printf '%02d-%d' "$line_number" "$pass").wav"
    mkdir -p "$work/pieces"
    if [[ "$engine" == flite ]]; then
      flite -voice "$name" -t "$sentence" -o "$work/spoken.wav"
    else
      espeak-ng -v "$name" -w "$work/spoken.wav" "$sentence"
    fi
    sox -D "$work/spoken.wav" -r 16000 -c 1 -b 16 -e signed-integer "$piece"
    pieces+=("$piece"$'\t'"$sentence")
  done <"$here/whisper-dictation.txt"
done
pause="$work/pause.wav"
sox -D -n -r 16000 -c 1 -b 16 -e signed-integer "$pause" trim 0 0.4
next_piece=0
add_long_recording() { # name seconds
  local parts=() text="" total=0 path reference
  while awk -v t="$total" -v goal="$2" 'BEGIN { exit !(t < goal) }'; do
    IFS=$'\t' read -r path reference <<<"${pieces[$next_piece]}"
    next_piece=$(((next_piece + 1) % ${#pieces[@]}))
    ((${#parts[@]} == 0)) || parts+=("$pause")
    parts+=("$path")
    text="${text:+$text }$reference"
    total="$(awk -v t="$total" -v d="$(soxi -D "$path")" 'BEGIN { print t + d + 0.4 }')"
  done
  add_recording "$1" "$text" "${parts[@]}"
}
lengths="${BENCH_LENGTHS:-short 60 180}"
if [[ " $lengths " != *" short "* ]]; then
  : >"$references"
fi
[[ " $lengths " == *" 60 "* ]] && add_long_recording long60-a 60 && add_long_recording long60-b 60
[[ " $lengths " == *" 180 "* ]] && { next_piece=$((${#pieces[@]} / 2)); add_long_recording long180-a 180; }

mapfile -t wavs < <(cut -f1 "$references")
echo "${#wavs[@]} recordings; ours on CPUs $ours_cpus, the peer on CPUs $peer_cpus, 2 threads each"

results="$work/results"
mkdir -p "$results"
busy=()
if [[ "${BENCH_LOADED:-0}" == 1 ]]; then
  for cpu in ${ours_cpus//,/ } ${peer_cpus//,/ }; do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    busy+=($!)
  done
  trap 'kill "${busy[@]}" 2>/dev/null; rm -rf "$work"' EXIT
  echo "loaded: a busy-loop process on each of CPUs $ours_cpus,$peer_cpus"
fi
for precision in float32 int8; do
  for beam in 1 5; do
    row="$precision-beam$beam"
    [[ " ${BENCH_ROWS:-float32-beam1 float32-beam5 int8-beam1 int8-beam5} " == *" $row "* ]] || continue
    echo "== $row"
    # Each side's user and system CPU seconds, from bash's own timing.
    (
      TIMEFORMAT='%U %S'
      time taskset -c "$ours_cpus" "$bench" decode "$model" "$precision" "$beam" 2 "$results/ours-$row.tsv" \
        "${wavs[@]}" >"$work/ours-$row.log" 2>&1
    ) 2>"$work/ours-$row.cpu" &
    ours=$!
    (
      TIMEFORMAT='%U %S'
      time OMP_WAIT_POLICY=passive taskset -c "$peer_cpus" "$venv/bin/python" "$here/whisper-peer.py" "$model" \
        "$precision" "$beam" 2 "$results/peer-$row.tsv" "${wavs[@]}" >"$work/peer-$row.log" 2>&1
    ) 2>"$work/peer-$row.cpu" &
    peer=$!
    wait "$ours" || { echo "ours failed:" >&2; tail -5 "$work/ours-$row.log" >&2; exit 1; }
    wait "$peer" || { echo "the peer failed:" >&2; tail -5 "$work/peer-$row.log" >&2; exit 1; }
    echo "   CPU (load and every decode): ours $(awk '{ print $1 + $2 }' "$work/ours-$row.cpu") s," \
      "the peer $(awk '{ print $1 + $2 }' "$work/peer-$row.cpu") s"
  done
done

"$bench" report "$references" "$results"

if [[ "${BENCH_EVAL_MODELS:-0}" == 1 ]]; then
  echo
  echo "== mirvane eval models over the pocketsphinx-testdata cases"
  taskset -c "$ours_cpus" "$build/src/mirvane" eval models --dir "$cases" \
    --models openai_whisper-base,openai_whisper-small || true
fi
if [[ -n "${BENCH_KEEP:-}" ]]; then
  rm -rf "$BENCH_KEEP"
  cp -r "$work" "$BENCH_KEEP"
  echo "(recordings, results and logs kept in $BENCH_KEEP)"
fi

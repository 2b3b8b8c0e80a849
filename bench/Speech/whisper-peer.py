"""The peer of the Whisper bench: faster-whisper decoding 16 kHz mono WAV files.

Run by run-whisper-bench.sh inside the bench's own virtual environment. Writes the same result
file as `bench_whisper decode`:
    load<TAB>seconds
    file<TAB>path<TAB>seconds<TAB>text      (one per recording)
    peak<TAB>megabytes                      (VmHWM of this process)
and with BENCH_WINDOWS=1 in the environment, before each file line, one line per segment:
    segment<TAB>path<TAB>seek<TAB>start<TAB>end<TAB>temperature<TAB>avg_logprob<TAB>no_speech_prob<TAB>text
and with BENCH_WORDS=1, one line per word, as `bench_whisper decode` writes them then:
    word<TAB>path<TAB>start<TAB>end<TAB>text

    python3 whisper-peer.py MODEL_FOLDER float32|int8 BEAM THREADS OUT WAV...
"""

import os
import sys
import time

from faster_whisper import WhisperModel

from peer_measures import samples_of, peak_megabytes


def one_line(text):
    return " ".join(text.split())


def main():
    folder, precision, beam, threads, out = sys.argv[1:6]
    wavs = sys.argv[6:]
    beam = int(beam)

    started = time.perf_counter()
    model = WhisperModel(folder, device="cpu", compute_type=precision, cpu_threads=int(threads), num_workers=1)
    load_seconds = time.perf_counter() - started

    def decode(samples):
        # Our engine's settings: English, timestamps decoded, word timings from the alignment
        # heads, the previous text as prompt, the temperature fallback, no voice filter.
        segments, _ = model.transcribe(
            samples,
            language="en",
            task="transcribe",
            beam_size=beam,
            best_of=5,
            patience=1.0,
            temperature=[0.0, 0.2, 0.4, 0.6, 0.8, 1.0],
            compression_ratio_threshold=2.4,
            log_prob_threshold=-1.0,
            no_speech_threshold=0.6,
            condition_on_previous_text=True,
            without_timestamps=False,
            word_timestamps=True,
            vad_filter=False,
        )
        return list(segments)

    recordings = [samples_of(path) for path in wavs]
    # The first decode warms the caches up, as ours does.
    decode(recordings[0][:16000])
    with open(out, "w", encoding="utf-8") as result:
        result.write(f"load\t{load_seconds:.4f}\n")
        for path, samples in zip(wavs, recordings):
            started = time.perf_counter()
            segments = decode(samples)
            seconds = time.perf_counter() - started
            text = "".join(segment.text for segment in segments)
            if os.environ.get("BENCH_WINDOWS") == "1":
                for s in segments:
                    result.write(
                        f"segment\t{path}\t{s.seek}\t{s.start:.2f}\t{s.end:.2f}\t{s.temperature:.1f}"
                        f"\t{s.avg_logprob:.3f}\t{s.no_speech_prob:.3f}\t{one_line(s.text)}\n"
                    )
            if os.environ.get("BENCH_WORDS") == "1":
                for s in segments:
                    for w in s.words:
                        result.write(f"word\t{path}\t{w.start:.2f}\t{w.end:.2f}\t{one_line(w.word)}\n")
            result.write(f"file\t{path}\t{seconds:.4f}\t{one_line(text)}\n")
            print(f"{seconds:7.3f} s  {path.rsplit('/', 1)[-1]}: {one_line(text)}", flush=True)
        result.write(f"peak\t{peak_megabytes():.1f}\n")


if __name__ == "__main__":
    main()

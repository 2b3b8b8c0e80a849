"""The peer of the Whisper sizes bench: faster-whisper int8 on two threads, doing what
`bench_whisper_sizes` does after a release (the features, per 30 s window the encoder over the whole
window and a beam-5 decode without timestamps of exactly 4 tokens per second of the window's audio,
the end of text suppressed, then the text), with the same output lines.

    python3 whisper-sizes-peer.py MODEL_FOLDER WAV...
"""

import sys
import time

import numpy
from faster_whisper import WhisperModel
from faster_whisper.audio import pad_or_trim
from faster_whisper.tokenizer import Tokenizer
from faster_whisper.transcribe import get_suppressed_tokens

from peer_measures import samples_of, cpu_seconds, peak_megabytes

TOKENS_PER_SECOND = 4.0


def main(folder, wavs):
    model = WhisperModel(folder, device="cpu", compute_type="int8", cpu_threads=2)
    tokenizer = Tokenizer(model.hf_tokenizer, True, task="transcribe", language="en")
    suppressed = list(get_suppressed_tokens(tokenizer, [-1])) + [tokenizer.eot]
    prompt = model.get_prompt(tokenizer, [], without_timestamps=True)

    # faster-whisper asks generate for len(prompt) + max_new_tokens, which this CTranslate2 (4.9)
    # halves: the max_length that samples as many tokens as asked, with the end of text suppressed.
    def max_length_for(encoded, sampled):
        for max_length in (len(prompt) + sampled, 2 * sampled, 2 * sampled + 1):
            result = model.model.generate(encoded, [prompt], beam_size=1, max_length=max_length,
                                          suppress_tokens=suppressed)[0]
            if len(result.sequences_ids[0]) == sampled:
                return max_length
        raise SystemExit("no max_length samples %d tokens" % sampled)

    lengths = {}

    def transcribe(audio):
        features = model.feature_extractor(audio)
        frames = features.shape[-1] - 1
        tokens = []
        for seek in range(0, frames, 3000):
            count = min(3000, frames - seek)
            encoded = model.encode(pad_or_trim(features[:, seek:seek + count]))
            sampled = round(TOKENS_PER_SECOND * count / 100.0)
            result = model.model.generate(
                encoded, [prompt], beam_size=5, patience=1.0, length_penalty=1.0, max_length=lengths[sampled],
                suppress_blank=True, suppress_tokens=suppressed)[0]
            tokens += result.sequences_ids[0]
        return tokenizer.decode(tokens), len(tokens)

    recordings = [samples_of(path) for path in wavs]
    # Measured before the timed runs, over silence: the lengths do not depend on what is heard.
    silence = model.encode(numpy.zeros((model.feature_extractor.mel_filters.shape[0], 3000), numpy.float32))
    for audio in recordings:
        frames = len(audio) // 160
        for seek in range(0, frames, 3000):
            sampled = round(TOKENS_PER_SECOND * min(3000, frames - seek) / 100.0)
            lengths.setdefault(sampled, max_length_for(silence, sampled))
    transcribe(recordings[0])
    for path, audio in zip(wavs, recordings):
        start, cpu = time.perf_counter(), cpu_seconds()
        _, count = transcribe(audio)
        print(f"file\t{path}\t{len(audio) / 16000:.2f}\t{time.perf_counter() - start:.3f}\t"
              f"{cpu_seconds() - cpu:.3f}\t{count}", flush=True)
    print(f"peak\t{peak_megabytes():.1f}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])

#!/usr/bin/env python3
"""NeMo on the same Parakeet .nemo and recordings as bench_parakeet, for its side-by-side rows.

    parakeet-peer.py MODEL.nemo RESULT.json RECORDING.wav...

Each recording (16 kHz mono) gets the transcriber's 0.4 s lead-in of silence and is decoded once
after a warm-up decode: the preprocessor, the encoder and the greedy TDT decode, on the threads
torch is given (two), timed by the wall clock and the process's CPU clock. Writes, per recording,
the seconds, the CPU seconds and the tokens, and the process's peak resident memory.
"""

import json
import resource
import sys
import time
import wave

import numpy as np
import torch

from nemo.collections.asr.models import ASRModel
from nemo.collections.asr.parts.submodules.rnnt_greedy_decoding import GreedyTDTInfer


def samples(path):
    with wave.open(path, "rb") as handle:
        pcm = np.frombuffer(handle.readframes(handle.getnframes()), dtype="<i2")
    audio = pcm.astype(np.float32) / 32768.0
    return torch.from_numpy(np.concatenate([np.zeros(6400, np.float32), audio])).unsqueeze(0)


def decode(model, greedy, audio):
    with torch.inference_mode():
        features, length = model.preprocessor(input_signal=audio, length=torch.tensor([audio.shape[1]]))
        encoded, encoded_length = model.encoder(audio_signal=features, length=length)
        hypothesis = greedy(encoder_output=encoded, encoded_lengths=encoded_length)[0][0]
    return [int(t) for t in hypothesis.y_sequence]


def main():
    model_path, result_path, recordings = sys.argv[1], sys.argv[2], sys.argv[3:]
    torch.set_num_threads(2)
    model = ASRModel.restore_from(model_path, map_location="cpu")
    model.eval()
    durations = list(model.cfg.decoding.durations)
    greedy = GreedyTDTInfer(model.decoder, model.joint, blank_index=model.decoder.blank_idx, durations=durations,
                            max_symbols_per_step=10, include_duration=True)
    loaded = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    decode(model, greedy, samples(recordings[0]))
    rows = []
    for path in recordings:
        audio = samples(path)
        wall, cpu = time.perf_counter(), time.process_time()
        tokens = decode(model, greedy, audio)
        rows.append({"recording": path, "seconds": time.perf_counter() - wall, "cpu": time.process_time() - cpu,
                     "tokens": tokens})
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    with open(result_path, "w") as handle:
        json.dump({"peer": "NeMo " + __import__("nemo").__version__ + ", torch " + torch.__version__,
                   "loaded_mib": loaded, "peak_mib": peak, "rows": rows}, handle)


if __name__ == "__main__":
    main()

"""The peer of the CTC bench: NeMo's own pass of a hybrid Parakeet model's CTC side over a recording
of each length, the preprocessor (no dither), the encoder and the CTC decoder's log-probabilities,
after one pass that is not timed.

Run by run-ctc-bench.sh in a virtual environment with nemo_toolkit[asr]. Prints one line per length:
    length<TAB>seconds of audio<TAB>best wall seconds<TAB>cpu seconds of that pass
then
    peak<TAB>megabytes                      (VmHWM of this process)

    python3 ctc-peer.py MODEL.nemo THREADS REPETITIONS WAV SECONDS...
"""

import sys
import time

import numpy
import torch

from peer_measures import samples_of, cpu_seconds, peak_megabytes


def looped(samples, seconds):
    count = int(seconds * 16000)
    return numpy.resize(samples, count)


def main():
    path, threads, repetitions, wav = sys.argv[1:5]
    lengths = [float(s) for s in sys.argv[5:]]
    torch.set_num_threads(int(threads))
    from nemo.collections.asr.models import ASRModel

    model = ASRModel.restore_from(path, map_location="cpu")
    model.eval()
    model.preprocessor.featurizer.dither = 0.0
    speech = samples_of(wav)
    # The first pass warms torch up; it is not timed.
    with torch.inference_mode():
        audio = torch.from_numpy(speech).unsqueeze(0)
        features, frames = model.preprocessor(input_signal=audio, length=torch.tensor([audio.shape[1]]))
        model.ctc_decoder(encoder_output=model.encoder(audio_signal=features, length=frames)[0])
    for seconds in lengths:
        audio = torch.from_numpy(looped(speech, seconds)).unsqueeze(0)
        length = torch.tensor([audio.shape[1]])
        best, best_cpu = 1e9, 0.0
        with torch.inference_mode():
            for _ in range(int(repetitions)):
                started, started_cpu = time.perf_counter(), cpu_seconds()
                features, frames = model.preprocessor(input_signal=audio, length=length)
                encoded, _ = model.encoder(audio_signal=features, length=frames)
                model.ctc_decoder(encoder_output=encoded)
                wall = time.perf_counter() - started
                if wall < best:
                    best, best_cpu = wall, cpu_seconds() - started_cpu
        print(f"length\t{seconds:g}\t{best:.4f}\t{best_cpu:.4f}", flush=True)
    print(f"peak\t{peak_megabytes():.1f}", flush=True)


if __name__ == "__main__":
    main()

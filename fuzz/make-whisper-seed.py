#!/usr/bin/env python3
"""Writes the seeds of FuzzWhisperModel: a tiny Whisper model.bin of random weights (8 wide, 2 heads,
one layer a side, 4 mel bins, 4 audio and 8 text positions, 16 tokens), laid out as the converter
lays out a real one, one matrix stored as int8 with its scales, behind the byte that picks the
precision (float32, then int8). No real weights.

    fuzz/make-whisper-seed.py fuzz/seeds/FuzzWhisperModel
"""
import os
import random
import struct
import sys

WIDTH, MELS, AUDIO, TEXT, VOCABULARY = 8, 4, 4, 8, 16
FLOAT32, INT8 = 0, 1


def main(folder):
    rng = random.Random(7)
    variables = {}

    def add(name, shape, offset=0.0):
        count = 1
        for dimension in shape:
            count *= dimension
        variables[name] = (shape, FLOAT32, [offset + rng.gauss(0.0, 0.35) for _ in range(count)])

    def linear(name, rows, columns):
        add(name + "/weight", [rows, columns])
        add(name + "/bias", [rows])

    def norm(name):
        add(name + "/gamma", [WIDTH], 1.0)
        add(name + "/beta", [WIDTH])

    w = WIDTH
    add("encoder/conv1/weight", [w, MELS, 3])
    add("encoder/conv1/bias", [w])
    add("encoder/conv2/weight", [w, w, 3])
    add("encoder/conv2/bias", [w])
    add("encoder/position_encodings/encodings", [AUDIO, w])
    norm("encoder/layer_0/self_attention/layer_norm")
    linear("encoder/layer_0/self_attention/linear_0", 3 * w, w)
    linear("encoder/layer_0/self_attention/linear_1", w, w)
    norm("encoder/layer_0/ffn/layer_norm")
    linear("encoder/layer_0/ffn/linear_0", 4 * w, w)
    linear("encoder/layer_0/ffn/linear_1", w, 4 * w)
    norm("encoder/layer_norm")
    add("decoder/embeddings/weight", [VOCABULARY, w])
    add("decoder/position_encodings/encodings", [TEXT, w])
    norm("decoder/layer_0/self_attention/layer_norm")
    linear("decoder/layer_0/self_attention/linear_0", 3 * w, w)
    linear("decoder/layer_0/self_attention/linear_1", w, w)
    norm("decoder/layer_0/attention/layer_norm")
    linear("decoder/layer_0/attention/linear_0", w, w)
    linear("decoder/layer_0/attention/linear_1", 2 * w, w)
    linear("decoder/layer_0/attention/linear_2", w, w)
    norm("decoder/layer_0/ffn/layer_norm")
    linear("decoder/layer_0/ffn/linear_0", 4 * w, w)
    linear("decoder/layer_0/ffn/linear_1", w, 4 * w)
    norm("decoder/layer_norm")
    variables["encoder/num_heads"] = ([], FLOAT32, [2.0])
    variables["decoder/num_heads"] = ([], FLOAT32, [2.0])
    # One matrix quantized per row, as an int8 conversion stores it.
    shape, _, values = variables["decoder/layer_0/ffn/linear_0/weight"]
    rows, columns = shape
    scales, quantized = [], []
    for row in range(rows):
        items = values[row * columns:(row + 1) * columns]
        scale = 127.0 / max(abs(v) for v in items)
        scales.append(scale)
        quantized += [max(-127, min(127, round(v * scale))) for v in items]
    variables["decoder/layer_0/ffn/linear_0/weight"] = (shape, INT8, quantized)
    variables["decoder/layer_0/ffn/linear_0/weight_scale"] = ([rows], FLOAT32, scales)

    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<H", len(data)) + data

    out = struct.pack("<I", 6) + string("WhisperSpec") + struct.pack("<I", 3)
    out += struct.pack("<I", len(variables))
    for name in sorted(variables):
        shape, kind, values = variables[name]
        payload = struct.pack(f"<{len(values)}f", *values) if kind == FLOAT32 else struct.pack(f"<{len(values)}b", *values)
        out += string(name) + struct.pack("<B", len(shape)) + b"".join(struct.pack("<I", d) for d in shape)
        out += struct.pack("<BI", kind, len(payload)) + payload
    out += struct.pack("<I", 1) + string("decoder/projection/weight") + string("decoder/embeddings/weight")
    for precision, name in ((0, "tiny-model-float32.seed"), (1, "tiny-model-int8.seed")):
        with open(os.path.join(folder, name), "wb") as file:
            file.write(bytes([precision]) + out)


if __name__ == "__main__":
    main(sys.argv[1])

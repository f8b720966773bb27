#!/usr/bin/env python3
"""Writes the IR loader fuzzer's seed corpus: small valid files, each after the fuzzer's mode byte
(bit 0 ".wir", bit 1 pair B, bit 2 dense true stereo, bit 3 shaped noise; bits 4-5 both set convert to twice the
file's rate, or with bit 6 to half of it).
The fuzzer's dictionary (ir_loader.dict) holds the container formats' magic words."""
import math
import os
import struct
import sys


def wav(channels, rate, frames, fmt):
    if fmt == "pcm16":
        tag, width = 1, 2
        data = b"".join(struct.pack("<h", int(12000 * math.sin(0.05 * i * (c + 1))))
                        for i in range(frames) for c in range(channels))
    else:
        tag, width = 3, 4
        data = b"".join(struct.pack("<f", 0.4 * math.sin(0.05 * i * (c + 1)))
                        for i in range(frames) for c in range(channels))
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, tag, channels, rate, rate * channels * width, channels * width, 8 * width)
    return header + b"data" + struct.pack("<I", len(data)) + data


def wir(channels, rate, frames):
    image = bytearray(wav(channels, rate, frames, "float"))
    image[0:4] = b"wvIR"
    image[8:12] = b"imp "
    image[34] = 0
    return bytes(image)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    # Low rates keep the loader's buffers small (they hold over half a second at the file's rate).
    seeds = {
        "wav_mono_8k": (0x00, wav(1, 8000, 64, "pcm16")),
        "wav_stereo_11k_dense": (0x04, wav(2, 11025, 64, "float")),
        "wav_quad_b_noise_doubled": (0x3A, wav(4, 8000, 32, "pcm16")),
        "wav_stereo_8k_doubled": (0x30, wav(2, 8000, 48, "pcm16")),
        "wav_mono_16k_halved": (0x70, wav(1, 16000, 48, "float")),
        "wir_stereo_halved": (0x71, wir(2, 8000, 64)),
        "wir_mono_b": (0x03, wir(1, 11025, 64)),
    }
    for name, (mode, body) in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([mode]) + body)


if __name__ == "__main__":
    main(sys.argv[1])

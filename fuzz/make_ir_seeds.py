#!/usr/bin/env python3
"""Writes the IR loader fuzzer's seed corpus: small valid files, each after the fuzzer's mode byte
(bit 0 ".wir", bit 1 pair B, bit 2 dense true stereo, bit 3 shaped noise, bits 4-5 the engine rate)."""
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
    seeds = {
        "wav_mono_48k": (0x10, wav(1, 48000, 64, "pcm16")),
        "wav_stereo_441k_dense": (0x14, wav(2, 44100, 64, "float")),
        "wav_quad_b_noise": (0x1A, wav(4, 48000, 32, "pcm16")),
        "wav_stereo_22k_to_96k": (0x20, wav(2, 22050, 48, "pcm16")),
        "wir_stereo": (0x11, wir(2, 48000, 64)),
        "wir_mono_b": (0x13, wir(1, 44100, 64)),
    }
    for name, (mode, body) in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([mode]) + body)


if __name__ == "__main__":
    main(sys.argv[1])

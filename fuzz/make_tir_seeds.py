#!/usr/bin/env python3
"""Writes the TIR reader fuzzer's seed corpus: small valid stacked files, each after the fuzzer's mode byte
(bits 0-1 the blended convolver's size, 2-3 the engine rate, 4-5 the length control, 6 permit-mod, 7 mix).
The fuzzer's dictionary (tir_reader.dict) holds the format's magic words."""
import math
import os
import struct
import sys


def tir(rate, heads, tails, head_len, tail_len, levels=(0.0, 0.0, 0.0)):
    header = bytearray(2048)
    header[0:4] = b"xRIT"
    struct.pack_into("<iii", header, 4, 2, rate, 0)
    struct.pack_into("<iiii", header, 16, heads, tails, head_len, tail_len)
    struct.pack_into("<fff", header, 1024, *levels)
    blocks = b"".join(struct.pack("<f", 0.3 * math.sin(0.07 * i * (k + 1)) * math.exp(-i / 40.0))
                      for k in range(heads) for i in range(head_len))
    blocks += b"".join(struct.pack("<f", 0.2 * math.sin(0.05 * i * (k + 2)) * math.exp(-i / 60.0))
                       for k in range(tails) for i in range(tail_len))
    return bytes(header) + blocks


def main(folder):
    os.makedirs(folder, exist_ok=True)
    # Low file rates keep the set the reader makes small (half a second at the file's rate in every channel).
    seeds = {
        "four_heads_eight_tails": (0x00, tir(11025, 4, 8, 16, 48)),
        "header_only": (0x01, tir(8000, 0, 0, 0, 0)),
        "heads_into_tails_441k": (0x44, tir(44100, 12, 12, 8, 24, (-3.0, -20.0, -6.0))),
        "many_tails_8k": (0x0A, tir(8000, 0, 40, 0, 16)),
        "short_rate_change": (0x9C, tir(12000, 4, 4, 4, 4, (-19.9, 2.0, 0.0))),
        "silent_heads_long_tails": (0x31, tir(16000, 4, 8, 4, 200, (-20.0, 0.0, -3.0))),
    }
    for name, (mode, body) in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bytes([mode]) + body)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Writes the seed corpus of the chunk and FXB fuzzers: a mode byte (bit 0 repeat to a whole bank, bit 1 the
two-byte-longer FXB or a chunk size field kept whole, bit 2 the editor open) and the start of a plausible chunk or
bank file: headers, one program record of mid-range floats and integer words, and a path that will not be found."""
import os
import struct
import sys

RECORD_WORDS = 743


def record(path=b"/gone/Hall/plate.wav", build=2101, index=0):
    words = bytearray(struct.pack("<%df" % RECORD_WORDS, *([0.5] * RECORD_WORDS)))
    words[0:24] = b"Seed".ljust(24, b"\0")
    words[972:1272] = path.ljust(300, b"\0")
    words[1272:1572] = bytes(300)
    words[1972:2272] = bytes(300)
    words[2272:2572] = bytes(300)
    struct.pack_into("<ii", words, 2964, build, index)
    return bytes(words)


def chunk_header():
    h = bytearray(56)
    struct.pack_into("<ii", h, 0, 142656, 1)
    h[24] = 11
    h[25:36] = b"VST Plug-In"
    return bytes(h)


def fxb_header(current=0):
    h = b"CcnK" + struct.pack(">I", 142808) + b"FBCh" + struct.pack(">I", 1) + b"519q"
    h += struct.pack(">III", 0, 48, current) + bytes(124) + struct.pack(">I", 142656)
    return h


def main(folder):
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "chunk_one_record_repeated": bytes([0x01]) + chunk_header() + record(),
        "chunk_lying_size": bytes([0x02]) + chunk_header() + record()[:500],
        "chunk_old_build_editor_open": bytes([0x05]) + chunk_header() + record(build=1412, index=48),
        "fxb_one_record_repeated": bytes([0x01]) + fxb_header() + record(),
        "fxb_padded_unterminated": bytes([0x03]) + fxb_header(7) + record(path=b"x" * 300),
        "fxb_short": bytes([0x00]) + fxb_header() + record()[:100],
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])

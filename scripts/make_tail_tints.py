#!/usr/bin/env python3
"""Designs the tail generator's 48 tint filters and writes engine/ir/tail_tints.cpp.

Each tint is a 64-tap colouring FIR: unity gain at 0 Hz, its largest tap at index 33 and a short echo after
the peak so that no filter is symmetric. Sub-tint 0 of each tint is shaped towards the response figures below at
44.1 kHz and its largest tap, then moved by the smallest change of its taps that meets all of them exactly;
sub-tints 1 to 3 lean a few decibels away from it, one leaning per output channel. Pure Python, so it runs
anywhere: python3 make_tail_tints.py
"""
import math
import os

FS = 44100.0
TAPS = 64
CENTRE = 33
HALF = 30  # zero-phase half-length: taps CENTRE-HALF .. CENTRE+HALF
POINTS = [1000.0, 5000.0, 10000.0, 20000.0]

# tint: (largest tap, dB at 1 kHz, 5 kHz, 10 kHz, 20 kHz)
TINTS = [
    (0.2369, -0.7, -7.7, -20.5, -49.1),
    (0.2301, 1.5, -8.5, -25.6, -52.2),
    (0.6793, 2.3, -1.1, -2.4, -8.9),
    (0.3437, 0.7, -3.6, -13.0, -31.2),
    (0.4857, 0.6, -4.9, -7.3, -12.6),
    (0.8212, 0.7, -1.1, -0.9, -3.5),
    (0.3073, 0.0, -5.5, -14.3, -22.8),
    (0.3551, -0.5, -7.8, -11.0, -16.3),
    (0.1512, -1.3, -15.8, -33.3, -53.4),
    (0.2491, -2.8, -8.7, -14.2, -27.9),
    (0.3213, -2.4, -7.8, -5.4, -27.3),
    (0.2085, -4.7, -10.7, -13.7, -26.7),
]

# Per-channel leaning of sub-tints 1..3, in dB at the four points.
LEANINGS = [
    (0.0, 0.0, 0.0, 0.0),
    (0.8, -1.2, 1.5, -2.0),
    (-0.6, 1.0, -1.8, 1.2),
    (0.4, 1.6, -1.0, 2.2),
]


GRID = 1024
COSINES = [[math.cos(math.pi * k / GRID * n) for k in range(GRID + 1)] for n in range(HALF + 1)]


def interpolate(freqs, mags, f, power):
    """Magnitude between the points, interpolated linearly in magnitude**power: a larger power bulges the
    curve outwards between the points, a power near 0 is straight in decibels."""
    for i in range(len(freqs) - 1):
        if freqs[i] <= f <= freqs[i + 1]:
            t = (f - freqs[i]) / (freqs[i + 1] - freqs[i])
            return ((1 - t) * mags[i] ** power + t * mags[i + 1] ** power) ** (1 / power)
    return mags[-1]


def design(point_db, power, echo_gain, echo_delay):
    freqs = [0.0] + POINTS + [FS / 2]
    dbs = [0.0] + list(point_db) + [point_db[-1] - 3.0]
    levels = [10 ** (d / 20) for d in dbs]
    grid = GRID
    mags = [interpolate(freqs, levels, FS / 2 * k / grid, power) for k in range(grid + 1)]
    taps = [0.0] * TAPS
    for n in range(-HALF, HALF + 1):
        # Zero-phase response by the cosine integral (trapezoid rule), Hann-windowed.
        cosines = COSINES[abs(n)]
        acc = sum(m * c for m, c in zip(mags, cosines)) - 0.5 * (mags[0] * cosines[0] + mags[grid] * cosines[grid])
        h = acc / grid * (0.5 * (1 + math.cos(math.pi * n / (HALF + 1))))
        taps[CENTRE + n] = h
    # A faint copy of the filter a few taps later: no tint is linear-phase, and the stop band stays as deep.
    echoed = [t + (echo_gain * taps[i - echo_delay] if i >= echo_delay else 0.0) for i, t in enumerate(taps)]
    taps = echoed
    total = sum(taps)
    return [t / total for t in taps]


def response_db(taps, f):
    re = sum(h * math.cos(2 * math.pi * f * n / FS) for n, h in enumerate(taps))
    im = sum(h * math.sin(2 * math.pi * f * n / FS) for n, h in enumerate(taps))
    return 20 * math.log10(max(math.hypot(re, im), 1e-12))


def fit(target_db, power, echo_gain, echo_delay, target_peak=None):
    """Adjusts the control points (and, for a stated peak, the shape between them) until the response meets
    them."""
    control = list(target_db)

    def meet_points(control):
        for _ in range(25):
            taps = design(control, power, echo_gain, echo_delay)
            errors = [t - response_db(taps, f) for t, f in zip(target_db, POINTS)]
            control = [c + e for c, e in zip(control, errors)]
        return control

    for _ in range(4 if target_peak is not None else 0):
        control = meet_points(control)
        # The largest tap is about the mean of the magnitude response: bulge the curve out or in to meet it.
        lo, hi = math.log(0.02), math.log(6.0)
        for _ in range(20):
            mid = (lo + hi) / 2
            if design(control, math.exp(mid), echo_gain, echo_delay)[CENTRE] > target_peak:
                hi = mid
            else:
                lo = mid
        power = math.exp((lo + hi) / 2)
    control = meet_points(control)
    return design(control, power, echo_gain, echo_delay), power


def solve(matrix, rhs):
    """Gaussian elimination with partial pivoting on a small dense system."""
    n = len(rhs)
    a = [row[:] + [r] for row, r in zip(matrix, rhs)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(n):
            if r != col:
                factor = a[r][col] / a[col][col]
                a[r] = [x - factor * y for x, y in zip(a[r], a[col])]
    return [a[r][n] / a[r][r] for r in range(n)]


def meet_exactly(taps, target_db, target_peak):
    """The smallest change of the taps (and so, by Parseval, of the whole response) that makes the sum 1, the
    largest tap the stated value and the response at the four points the stated levels, each point keeping its
    phase: every condition is linear in the taps."""
    rows, values = [[1.0] * TAPS], [1.0]
    rows.append([1.0 if n == CENTRE else 0.0 for n in range(TAPS)])
    values.append(target_peak)
    for f, db in zip(POINTS, target_db):
        w = 2 * math.pi * f / FS
        re = [math.cos(w * n) for n in range(TAPS)]
        im = [-math.sin(w * n) for n in range(TAPS)]
        phase = math.atan2(sum(h * c for h, c in zip(taps, im)), sum(h * c for h, c in zip(taps, re)))
        level = 10 ** (db / 20)
        rows += [re, im]
        values += [level * math.cos(phase), level * math.sin(phase)]
    misses = [v - sum(r * h for r, h in zip(row, taps)) for row, v in zip(rows, values)]
    gram = [[sum(x * y for x, y in zip(a, b)) for b in rows] for a in rows]
    weights = solve(gram, misses)
    return [h + sum(wt * row[n] for wt, row in zip(weights, rows)) for n, h in enumerate(taps)]


def main():
    tables = []
    for number, (peak, *point_db) in enumerate(TINTS, start=1):
        base, power = fit(point_db, 1.0, 0.08, 3, peak)
        tables.append(meet_exactly(base, point_db, peak))
        for k in range(1, 4):
            leaned = [d + l for d, l in zip(point_db, LEANINGS[k])]
            taps, _ = fit(leaned, power, 0.08 + 0.02 * k, 3 + k)
            tables.append(taps)
        for k in range(4):
            t = tables[-4 + k]
            assert max(range(TAPS), key=lambda i: t[i]) == CENTRE, (number, k)
            got = [response_db(t, f) for f in POINTS]
            print("tint %2d/%d peak %.4f (%.4f)  %s" % (number, k, t[CENTRE], peak,
                  " ".join("%6.1f" % g for g in got)))
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "engine", "ir", "tail_tints.cpp")
    with open(out, "w") as f:
        f.write("// Generated by scripts/make_tail_tints.py; edit the script, not this file.\n")
        f.write('#include "engine/ir/tail_tints.h"\n\n')
        f.write("float const tail_tint_tables[tail_tint_count * 4][tail_tint_taps] = {\n")
        for i, t in enumerate(tables):
            f.write("    // tint %d, sub-tint %d\n    {" % (i // 4 + 1, i % 4))
            for j, h in enumerate(t):
                if j and j % 6 == 0:
                    f.write("\n     ")
                text = "%.9g" % h
                if "." not in text and "e" not in text:
                    text += ".0"
                f.write(text + "f" + ("," if j + 1 < TAPS else ""))
                if j + 1 < TAPS and (j + 1) % 6:
                    f.write(" ")
            f.write("},\n")
        f.write("};\n")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The SciPy side of bench_batch: the same files, read with numpy.loadtxt and fitted with one
scipy.optimize.curve_fit call each, in a plain Python loop.

Usage: batch_reference.py LIST MODEL [KEEP]

LIST is a text file with one data file per line (comma separated, one header line, x and y).
MODEL is "cubic" (a + b x + c x^2 + d x^3) or "exp" (a e^(b x)). Prints one JSON object: the wall
time of the whole loop in seconds, the number of files, and the coefficients of the first KEEP
files (default 20), in the order tamsel reports them (a0..a3 for the cubic, a, b for exp), to
check that both sides found the same optimum.
"""

import json
import sys
import time

import numpy as np
from scipy.optimize import curve_fit


def cubic(x, a0, a1, a2, a3):
    return a0 + x * (a1 + x * (a2 + x * a3))


def exponential(x, a, b):
    return a * np.exp(b * x)


def main():
    with open(sys.argv[1]) as listing:
        files = [line.strip() for line in listing if line.strip()]
    model = sys.argv[2]
    keep = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    function = cubic if model == "cubic" else exponential
    kept = []
    start = time.perf_counter()
    for path in files:
        data = np.loadtxt(path, delimiter=",", skiprows=1)
        coefficients, _ = curve_fit(function, data[:, 0], data[:, 1])
        if len(kept) < keep:
            kept.append([float(c) for c in coefficients])
    seconds = time.perf_counter() - start
    json.dump({"seconds": seconds, "files": len(files), "coefficients": kept}, sys.stdout)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Times NumPy's polyfit and SciPy's curve_fit on the data that bench_fitting writes.

Usage: fit_reference.py DIR [REPETITIONS]

DIR holds little-endian float64 files: poly_x.bin, poly_y.bin (the cubic) and exp_x.bin,
exp_y.bin (the exponential). Prints one JSON object with the best and median wall time of each
fit over the repetitions and the coefficients found, lowest power first for the polynomial and
(a, b) of a*exp(b*x) for the exponential.
"""

import json
import statistics
import sys
import time

import numpy as np
from scipy.optimize import curve_fit


def timed(function, repetitions):
    times = []
    result = None
    for _ in range(repetitions):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times), result


def linearised_start(x, y):
    """The start of the exponential fit as the engine computes it: the line through
    (x - t0, ln y) weighted by y^2, t0 the middle of the x range, over 4096 evenly spread points
    when there are more than 8192, taken back to a at x = 0."""
    t0 = (x.min() + x.max()) / 2
    n = len(x)
    if n > 2 * 4096:
        index = (np.arange(4096, dtype=np.int64) * (n - 1)) // 4095
        x, y = x[index], y[index]
    keep = y > 0
    w = y[keep]
    design = np.column_stack([w, w * (x[keep] - t0)])
    (log_a_shifted, b), *_ = np.linalg.lstsq(design, w * np.log(y[keep]), rcond=None)
    return np.exp(log_a_shifted) * np.exp(-b * t0), b


def exponential(x, a, b):
    return a * np.exp(b * x)


def exponential_jacobian(x, a, b):
    e = np.exp(b * x)
    return np.column_stack([e, a * x * e])


def main():
    folder = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    px = np.fromfile(f"{folder}/poly_x.bin", dtype="<f8")
    py = np.fromfile(f"{folder}/poly_y.bin", dtype="<f8")
    ex = np.fromfile(f"{folder}/exp_x.bin", dtype="<f8")
    ey = np.fromfile(f"{folder}/exp_y.bin", dtype="<f8")

    poly_best, poly_median, poly = timed(lambda: np.polyfit(px, py, 3), repetitions)
    start = linearised_start(ex, ey)
    exp_best, exp_median, (exp, _) = timed(lambda: curve_fit(exponential, ex, ey, p0=start), repetitions)
    jac_best, jac_median, (exp_jac, _) = timed(
        lambda: curve_fit(exponential, ex, ey, p0=start, jac=exponential_jacobian), repetitions)
    # The optimum itself, converged far below curve_fit's default tolerances.
    tight, _ = curve_fit(exponential, ex, ey, p0=start, jac=exponential_jacobian, ftol=1e-15, xtol=1e-15, gtol=0)

    print(json.dumps({
        "numpy": np.__version__,
        "polyfit_best": poly_best,
        "polyfit_median": poly_median,
        "poly_coefficients": list(poly[::-1]),
        "curve_fit_best": exp_best,
        "curve_fit_median": exp_median,
        "exp_coefficients": list(exp),
        "curve_fit_jac_best": jac_best,
        "curve_fit_jac_median": jac_median,
        "exp_jac_coefficients": list(exp_jac),
        "exp_tight_coefficients": list(tight),
        "exp_start": list(start),
    }))


if __name__ == "__main__":
    main()

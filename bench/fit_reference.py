#!/usr/bin/python3
"""Times NumPy's polyfit and SciPy's curve_fit on the data that bench_fitting writes.

Usage: fit_reference.py DIR [REPETITIONS]

DIR holds little-endian float64 files NAME_x.bin and NAME_y.bin: poly (the cubic), exp
(a*exp(b*x)), log (a + b*ln x), decay1k and decay1m (a*exp(-b*x)+c) and bank0, bank1, ... (the
hard-problem bank), with manifest.json giving the bank's expressions, parameter names and
generating parameters. Prints one JSON object with the best wall time of each fit over the
repetitions (the median for the bank), the coefficients found, and the optima converged to 1e-15
and polished by Gauss-Newton steps in extended precision while the sum of squares drops.
"""

import json
import re
import statistics
import sys
import time
import warnings

import numpy as np
import scipy
from scipy.optimize import OptimizeWarning, curve_fit


def timed(function, repetitions):
    times = []
    result = None
    for _ in range(repetitions):
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times), result


def load(folder, name):
    return (np.fromfile(f"{folder}/{name}_x.bin", dtype="<f8"), np.fromfile(f"{folder}/{name}_y.bin", dtype="<f8"))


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


def decay(x, a, b, c):
    return a * np.exp(-b * x) + c


FUNCTIONS = {"exp", "log", "sqrt", "sin", "cos", "tan", "atan", "sinh", "cosh", "tanh", "abs"}


def numpy_model(expression, parameters):
    """The model of a bank expression as a Python function f(x, *parameters)."""
    def name(match):
        word = match.group(0)
        if word in FUNCTIONS:
            return "np." + ("arctan" if word == "atan" else word)
        if word == "pi":
            return "np.pi"
        return word
    body = re.sub(r"[A-Za-z_][A-Za-z0-9_]*", name, expression.replace("^", "**"))
    return eval(f"lambda x, {', '.join(parameters)}: {body}", {"np": np})


def jacobian(model, x, p):
    """Central differences extrapolated to step 0 (Richardson), in the precision of x and p."""
    columns = []
    for k in range(len(p)):
        h = p.dtype.type(1e-4) * (abs(p[k]) if p[k] != 0 else 1)

        def central(step):
            up, down = p.copy(), p.copy()
            up[k] += step
            down[k] -= step
            return (model(x, *up) - model(x, *down)) / (2 * step)
        columns.append((4 * central(h / 2) - central(h)) / 3)
    return np.column_stack(columns)


def polished(model, x, y, start):
    """Gauss-Newton steps from start in extended precision (np.longdouble: residuals, Jacobian
    and normal equations, solved in double with two rounds of refinement), halved while they do
    not lower the sum of squares, for as long as it drops. MINPACK's tests work in double and stop
    curve_fit early where the valley is flat: 1.8e-10 (relative) above the bottom for three close
    exponentials, and 8.6e-9 off in the rate of the decay through 10^6 points, whose last steps
    change its sum of squares below what double sums resolve."""
    wide = np.longdouble
    x, y = x.astype(wide), y.astype(wide)
    p = np.array(start, dtype=wide)
    with np.errstate(all="ignore"):
        r = y - model(x, *p)
        squares = r @ r
        if not np.isfinite(squares):
            return np.array(start, dtype=float)
        for _ in range(50):
            J = jacobian(model, x, p)
            norms = np.sqrt((J * J).sum(axis=0))
            norms[norms == 0] = 1
            J = J / norms
            gram, gradient = J.T @ J, J.T @ r
            step = np.linalg.lstsq(gram.astype(float), gradient.astype(float), rcond=None)[0].astype(wide)
            for _ in range(2):
                rest = gradient - gram @ step
                step += np.linalg.lstsq(gram.astype(float), rest.astype(float), rcond=None)[0].astype(wide)
            step /= norms
            for fraction in (1, 0.5, 0.25, 0.125):
                q = p + wide(fraction) * step
                rq = y - model(x, *q)
                if np.isfinite(rq @ rq) and rq @ rq < squares:
                    break
            else:
                break
            p, r, squares = q, rq, rq @ rq
    return p.astype(float)


def tight(model, x, y, start):
    """The optimum the reference converges to from start: curve_fit at tolerances of 1e-15, then
    polished."""
    p, _ = curve_fit(model, x, y, p0=start, ftol=1e-15, xtol=1e-15, gtol=0, maxfev=100000)
    return polished(model, x, y, p)


def main():
    folder = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    warnings.simplefilter("ignore", OptimizeWarning)
    warnings.simplefilter("ignore", RuntimeWarning)
    out = {"numpy": np.__version__, "scipy": scipy.__version__}

    px, py = load(folder, "poly")
    out["polyfit_best"], _, poly = timed(lambda: np.polyfit(px, py, 3), repetitions)
    out["poly_coefficients"] = list(poly[::-1])

    ex, ey = load(folder, "exp")
    start = linearised_start(ex, ey)
    out["curve_fit_best"], _, (fit, _) = timed(lambda: curve_fit(exponential, ex, ey, p0=start), repetitions)
    out["exp_coefficients"] = list(fit)

    lx, ly = load(folder, "log")
    out["log_best"], _, line = timed(lambda: np.polyfit(np.log(lx), ly, 1), repetitions)
    out["log_coefficients"] = [line[1], line[0]]

    manifest = json.load(open(f"{folder}/manifest.json"))
    truth = manifest["decay_truth"]
    for name, calls in (("decay1k", repetitions), ("decay1m", 5)):
        x, y = load(folder, name)
        out[name + "_best"], _, (fit, _) = timed(lambda: curve_fit(decay, x, y, p0=truth), calls)
        out[name + "_coefficients"] = list(fit)
        out[name + "_tight"] = list(tight(decay, x, y, fit))

    bank = []
    for index, problem in enumerate(manifest["bank"]):
        x, y = load(folder, f"bank{index}")
        model = numpy_model(problem["expression"], problem["parameters"])
        truth = np.array(problem["truth"])
        entry = {"name": problem["name"]}
        try:
            best, median, (fit, _) = timed(lambda: curve_fit(model, x, y, p0=truth, maxfev=20000), repetitions)
            entry.update(best=best, median=median, coefficients=list(fit), tight=list(tight(model, x, y, fit)))
        except Exception as failure:  # noqa: BLE001 - a reference that fails is reported as such
            entry.update(best=float("nan"), median=float("nan"), error=str(failure))
        # From every parameter a factor of 10 away, up and down in turn, as the test starts the engine.
        far = np.array([v * (10.0 if (k + index) % 2 == 0 else 0.1) for k, v in enumerate(truth)])
        try:
            fit, _ = curve_fit(model, x, y, p0=far, maxfev=20000)
            entry["from_far"] = list(fit)
        except Exception:  # noqa: BLE001
            entry["from_far"] = []
        bank.append(entry)
    out["bank"] = bank
    print(json.dumps(out))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Times numpy.loadtxt on the CSV that bench_window writes.

Usage: load_reference.py FILE [REPETITIONS]

FILE is comma separated with one header line. Prints one JSON object with the best and the
median wall time of the repetitions and the number of rows read.
"""

import json
import statistics
import sys
import time

import numpy as np


def main():
    path = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    times = []
    rows = 0
    for _ in range(repetitions):
        start = time.perf_counter()
        data = np.loadtxt(path, delimiter=",", skiprows=1)
        times.append(time.perf_counter() - start)
        rows = len(data)
    print(json.dumps({"best": min(times), "median": statistics.median(times), "rows": rows,
                      "numpy": np.__version__}))


if __name__ == "__main__":
    main()

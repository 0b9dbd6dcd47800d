#!/usr/bin/python3
"""Times numpy.loadtxt and numpy.savetxt on the CSV that bench_dataio writes.

Usage: dataio_reference.py FILE [REPETITIONS]

FILE is comma separated with one header line. Prints one JSON object: for loadtxt and savetxt the
best and median wall time of the repetitions and the peak memory the call added to the process
(the kernel's high-water mark, reset before each call, minus the resident size before it; the
largest of the repetitions), in MB,
the same way bench_dataio measures dataio.
"""

import ctypes
import json
import os
import statistics
import sys
import tempfile
import time

import numpy as np


def status_mb(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return 0.0


LIBC = ctypes.CDLL("libc.so.6")


def reset_peak():
    # Freed memory the allocator still holds would count as resident before the call and hide
    # what the call takes: give it back first.
    LIBC.malloc_trim(0)
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")


def measured(function, repetitions):
    times, peaks = [], []
    result = None
    for _ in range(repetitions):
        result = None
        reset_peak()
        before = status_mb("VmRSS")
        start = time.perf_counter()
        result = function()
        times.append(time.perf_counter() - start)
        peaks.append(status_mb("VmHWM") - before)
    return {"best": min(times), "median": statistics.median(times), "peak_mb": max(peaks)}, result


def main():
    path = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    load, data = measured(lambda: np.loadtxt(path, delimiter=",", skiprows=1), repetitions)
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "saved.csv")
        save, _ = measured(lambda: np.savetxt(out, data, delimiter=",", header="time,signal", comments="",
                                              fmt="%.17g"), repetitions)
    print(json.dumps({"numpy": np.__version__, "rows": len(data), "loadtxt": load, "savetxt": save}))


if __name__ == "__main__":
    main()

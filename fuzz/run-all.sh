#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, all in parallel, each
# from a scratch copy of its seed corpus and kept findings (the repository's files are never
# written). Fails when any target finds a crash, a broken invariant, a leak or a timeout; the
# input that did it stays in the target's artifacts folder.
#
#   fuzz/run-all.sh [SECONDS]            seconds per target, default 60
#
# Environment: TAMSEL_FUZZ_BUILD  build folder (default build/fuzz)
#              TAMSEL_FUZZ_OUT    work folder for corpora, logs and artifacts (default $TAMSEL_FUZZ_BUILD/run)
#              TAMSEL_FUZZ_CXX    compiler (default clang++-14, else clang++)
#              TAMSEL_FUZZ_TARGETS  targets to run (default: expression cell labels datafile block)
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TAMSEL_FUZZ_BUILD:-$root/build/fuzz}
out=${TAMSEL_FUZZ_OUT:-$build/run}
targets=(${TAMSEL_FUZZ_TARGETS:-expression cell labels datafile block})
cxx=${TAMSEL_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ]; then
    echo "fuzz: clang++ not found (Debian: clang-14 libclang-rt-14-dev)" >&2
    exit 2
fi

# The fuzz preset of CMakePresets.json, configured again whenever it or the compiler changed.
"$root/dev" configure fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx"
cmake --build "$build" ${TAMSEL_JOBS:+-j "$TAMSEL_JOBS"} --target $(printf 'fuzz_%s ' "${targets[@]}")

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for target in "${targets[@]}"; do
    work="$out/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    for seeds in "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target"; do
        if [ -d "$seeds" ] && [ -n "$(ls -A "$seeds")" ]; then cp "$seeds"/* "$work/corpus/"; fi
    done
    case $target in labels) dict=labels ;; datafile) dict=datafile ;; *) dict=formula ;; esac
    echo "fuzz_$target: ${seconds}s from $(ls "$work/corpus" | wc -l) inputs, log $work/log"
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=4096 \
        -dict="$root/fuzz/dict/$dict.dict" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        "$work/corpus" >"$work/log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    work="$out/$target"
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
        echo "fuzz_$target: passed, ${runs:-?} runs"
    else
        status=1
        echo "fuzz_$target: FAILED; the end of its log:"
        tail -n 40 "$work/log"
        echo "fuzz_$target: artifacts kept in $work/artifacts:"
        ls -l "$work/artifacts"
        echo "reproduce with: QT_QPA_PLATFORM=offscreen $build/fuzz/fuzz_$target $work/artifacts/<file>"
    fi
done
exit $status

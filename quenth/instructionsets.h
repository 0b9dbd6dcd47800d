#pragma once

// The choice among builds of one piece of code compiled once per x86-64 instruction set (quenth's
// block exp, the fitting engine's kernels): "baseline", "avx2" (with FMA) and "avx512" (F, DQ and
// VL). Header-only, so that every library with such builds chooses by the same rule.

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace quenth {

// Whether this processor runs the build called `name`.
inline bool runsInstructionSet(const char *name)
{
    if (std::strcmp(name, "baseline") == 0)
        return true;
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
    if (std::strcmp(name, "avx2") == 0)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (std::strcmp(name, "avx512") == 0)
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
            && __builtin_cpu_supports("avx512vl");
#endif
    return false;
}

// The build to use, from `build(name)`, which gives the build of that name or null when there is
// none or this processor cannot run it: the one TAMSEL_FITTING_KERNELS names (baseline or avx2,
// so that the tests can run each build on one machine), else the best this processor runs.
template <class Build>
const Build &chooseInstructionSetBuild(const Build *(*build)(const char *name))
{
    const char *wanted = std::getenv("TAMSEL_FITTING_KERNELS");
    for (const char *name : {"baseline", "avx2"}) {
        if (wanted && std::strcmp(wanted, name) == 0) {
            if (const Build *asked = build(name))
                return *asked;
        }
    }
    for (const char *name : {"avx512", "avx2", "baseline"}) {
        if (const Build *best = build(name))
            return *best;
    }
    std::abort(); // every caller has a baseline build
}

} // namespace quenth

#include "kernels.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace fitting::detail {
namespace {

constexpr Kernels baselineKernels{baseline::exponentialGram, baseline::weightedLogGram, baseline::summariseChunk};

#if defined(TAMSEL_FITTING_AVX2)
constexpr Kernels avx2Kernels{avx2::exponentialGram, avx2::weightedLogGram, avx2::summariseChunk};
constexpr Kernels avx512Kernels{avx512::exponentialGram, avx512::weightedLogGram, avx512::summariseChunk};

bool runsAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl");
}

bool runsAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

Kernels chooseKernels()
{
    const char *wanted = std::getenv("TAMSEL_FITTING_KERNELS");
    for (const char *name : {"baseline", "avx2"}) {
        if (wanted && std::strcmp(wanted, name) == 0) {
            if (const Kernels *asked = kernelBuild(name))
                return *asked;
        }
    }
    for (const char *name : {"avx512", "avx2"}) {
        if (const Kernels *best = kernelBuild(name))
            return *best;
    }
    return baselineKernels;
}

} // namespace

const Kernels *kernelBuild(const char *name)
{
    if (std::strcmp(name, "baseline") == 0)
        return &baselineKernels;
#if defined(TAMSEL_FITTING_AVX2)
    if (std::strcmp(name, "avx2") == 0 && runsAvx2())
        return &avx2Kernels;
    if (std::strcmp(name, "avx512") == 0 && runsAvx512())
        return &avx512Kernels;
#endif
    return nullptr;
}

const Kernels &kernels()
{
    static const Kernels chosen = chooseKernels();
    return chosen;
}

} // namespace fitting::detail

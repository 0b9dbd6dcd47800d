#include "kernels.h"

#include <cstdlib>
#include <cstring>

namespace fitting::detail {
namespace {

constexpr Kernels baselineKernels {baseline::exponentialGram, baseline::weightedLogGram, baseline::summariseChunk};

#if defined(TAMSEL_FITTING_AVX2)
constexpr Kernels avx2Kernels {avx2::exponentialGram, avx2::weightedLogGram, avx2::summariseChunk};
constexpr Kernels avx512Kernels {avx512::exponentialGram, avx512::weightedLogGram, avx512::summariseChunk};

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
    const auto asked = [wanted](const char *name) { return wanted && std::strcmp(wanted, name) == 0; };
    if (asked("baseline"))
        return baselineKernels;
#if defined(TAMSEL_FITTING_AVX2)
    if (runsAvx512() && !asked("avx2"))
        return avx512Kernels;
    if (runsAvx2())
        return avx2Kernels;
#endif
    return baselineKernels;
}

} // namespace

const Kernels &kernels()
{
    static const Kernels chosen = chooseKernels();
    return chosen;
}

} // namespace fitting::detail

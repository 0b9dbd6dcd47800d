/*
 * Collects each build's kernels in a constant table of function pointers; the first kernel call
 * picks one table, and later calls go through it.
 */
#include "kernels.h"

#include <quenth/instructionsets.h>

#include <cstring>

namespace fitting::detail {
namespace {

constexpr Kernels baselineKernels{baseline::exponentialGram, baseline::weightedLogGram, baseline::summariseChunk};

#if defined(TAMSEL_FITTING_AVX2)
constexpr Kernels avx2Kernels{avx2::exponentialGram, avx2::weightedLogGram, avx2::summariseChunk};
constexpr Kernels avx512Kernels{avx512::exponentialGram, avx512::weightedLogGram, avx512::summariseChunk};
#endif

} // namespace

const Kernels *kernelBuild(const char *name)
{
    // Tested before any name, so no table is returned whose instructions would fault here.
    if (!quenth::runsInstructionSet(name))
        return nullptr;
    if (std::strcmp(name, "baseline") == 0)
        return &baselineKernels;
#if defined(TAMSEL_FITTING_AVX2)
    if (std::strcmp(name, "avx2") == 0)
        return &avx2Kernels;
    if (std::strcmp(name, "avx512") == 0)
        return &avx512Kernels;
#endif
    // Also reached for "avx2" on a capable processor when TAMSEL_FITTING_AVX2 is undefined.
    return nullptr;
}

const Kernels &kernels()
{
    // Initialised once, even when threads race to the first call.
    static const Kernels chosen = quenth::chooseInstructionSetBuild(kernelBuild);
    return chosen;
}

} // namespace fitting::detail

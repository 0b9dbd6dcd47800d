#pragma once

// The inner loops of the fits over all points, dispatched to the fastest build the processor
// runs: AVX-512, AVX2 with FMA, or the baseline instruction set.

namespace fitting::detail {

#define TAMSEL_FITTING_KERNELS                                                                                         \
    void exponentialGram(const double *t, const double *y, long n, double shift, double a, double b, double *sums);    \
    long weightedLogGram(const double *t, const double *y, long n, double shift, double sign, double divisor,          \
                         int weighted, double *sums);                                                                  \
    int summariseChunk(const double *x, const double *y, long n, int positiveX, double *summary, long *counts);

namespace baseline {
TAMSEL_FITTING_KERNELS
} // namespace baseline
#if defined(TAMSEL_FITTING_AVX2)
namespace avx2 {
TAMSEL_FITTING_KERNELS
} // namespace avx2
namespace avx512 {
TAMSEL_FITTING_KERNELS
} // namespace avx512
#endif
#undef TAMSEL_FITTING_KERNELS

struct Kernels {
    decltype(&baseline::exponentialGram) exponentialGram;
    decltype(&baseline::weightedLogGram) weightedLogGram;
    decltype(&baseline::summariseChunk) summariseChunk;
};

// The build for this processor, chosen on first use by quenth::chooseInstructionSetBuild
// (TAMSEL_FITTING_KERNELS=baseline or avx2 in the environment asks for a build, so that the tests
// can run every build on one machine).
const Kernels &kernels();

// The build of that name ("baseline", "avx2" or "avx512"), or nothing when this processor cannot
// run it.
const Kernels *kernelBuild(const char *name);

inline void exponentialGram(const double *t, const double *y, long n, double shift, double a, double b, double *sums)
{
    kernels().exponentialGram(t, y, n, shift, a, b, sums);
}

inline long weightedLogGram(const double *t, const double *y, long n, double shift, double sign, double divisor,
                            bool weighted, double *sums)
{
    return kernels().weightedLogGram(t, y, n, shift, sign, divisor, weighted, sums);
}

inline int summariseChunk(const double *x, const double *y, long n, int positiveX, double *summary, long *counts)
{
    return kernels().summariseChunk(x, y, n, positiveX, summary, counts);
}

} // namespace fitting::detail

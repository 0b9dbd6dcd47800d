#pragma once

// The inner loops of the exponential fits, dispatched to the fastest build the processor runs.

namespace fitting::detail {

namespace baseline {
void exponentialGram(const double *t, const double *y, long n, double shift, double a, double b, double *sums);
long weightedLogGram(const double *t, const double *y, long n, double shift, double sign, double divisor,
                     double *sums);
} // namespace baseline

#if defined(TAMSEL_FITTING_AVX2)
namespace avx2 {
void exponentialGram(const double *t, const double *y, long n, double shift, double a, double b, double *sums);
long weightedLogGram(const double *t, const double *y, long n, double shift, double sign, double divisor,
                     double *sums);
} // namespace avx2
#endif

inline bool processorHasAvx2()
{
#if defined(TAMSEL_FITTING_AVX2)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

inline void exponentialGram(const double *t, const double *y, long n, double shift, double a, double b, double *sums)
{
#if defined(TAMSEL_FITTING_AVX2)
    if (processorHasAvx2())
        return avx2::exponentialGram(t, y, n, shift, a, b, sums);
#endif
    baseline::exponentialGram(t, y, n, shift, a, b, sums);
}

inline long weightedLogGram(const double *t, const double *y, long n, double shift, double sign, double divisor,
                            double *sums)
{
#if defined(TAMSEL_FITTING_AVX2)
    if (processorHasAvx2())
        return avx2::weightedLogGram(t, y, n, shift, sign, divisor, sums);
#endif
    return baseline::weightedLogGram(t, y, n, shift, sign, divisor, sums);
}

} // namespace fitting::detail

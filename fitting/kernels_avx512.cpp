// Compiled with AVX-512 (F, DQ, VL), FMA, -ffast-math and -fopenmp-simd in 512-bit vectors;
// called only where the processor has them.
#include "kernels.h"

#include <math.h>
#include <string.h>

#define TAMSEL_FITTING_POLYNOMIAL_EXP

namespace fitting::detail::avx512 {
#include "kernels.inc"
} // namespace fitting::detail::avx512

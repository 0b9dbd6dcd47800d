// Compiled with -mavx2 -mfma -ffast-math -fopenmp-simd; called only where the processor has them.
#include "kernels.h"

#include <math.h>
#include <string.h>

#define TAMSEL_FITTING_POLYNOMIAL_EXP

namespace fitting::detail::avx2 {
#include "kernels.inc"
} // namespace fitting::detail::avx2

// Compiled with -mavx2 -mfma -ffast-math -fopenmp-simd; called only where the processor has them.
#include <math.h>

namespace fitting::detail::avx2 {
#include "kernels.inc"
} // namespace fitting::detail::avx2

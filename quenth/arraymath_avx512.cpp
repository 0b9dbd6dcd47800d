// Compiled with AVX-512 (F, DQ, VL), FMA, -ffast-math and -fopenmp-simd in 512-bit vectors;
// called only where the processor has them.
#include "arraymath.h"

#include <math.h>
#include <string.h>

namespace quenth::detail::avx512 {
#include "arraymath.inc"
} // namespace quenth::detail::avx512

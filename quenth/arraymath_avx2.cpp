// Compiled with -mavx2 -mfma -ffast-math -fopenmp-simd; called only where the processor has them.
#include "arraymath.h"

#include <math.h>
#include <string.h>

namespace quenth::detail::avx2 {
#include "arraymath.inc"
} // namespace quenth::detail::avx2

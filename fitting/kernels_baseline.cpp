// The baseline build: no fast-math, only the simd pragmas' permission to reorder the sums.
#include "kernels.h"

#include <math.h>
#include <string.h>

namespace fitting::detail::baseline {
#include "kernels.inc"
} // namespace fitting::detail::baseline

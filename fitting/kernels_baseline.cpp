#include "kernels.h"

#include <math.h>

namespace fitting::detail::baseline {
#include "kernels.inc"
} // namespace fitting::detail::baseline

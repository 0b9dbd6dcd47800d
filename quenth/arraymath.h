#pragma once

// Elementwise math over the arrays of block evaluation, compiled once per instruction set
// (arraymath.inc) and chosen at run time: AVX-512 or AVX2 with FMA, where the processor has them;
// on others the block steps use Eigen's functions. Eigen's exp runs in SSE2 vectors in a baseline
// build and costs several times the AVX2 loop here, and Eigen code cannot be compiled per
// instruction set in one library: its template instances would be shared between the builds.

namespace quenth::detail {

#define TAMSEL_QUENTH_ARRAY_MATH void arrayExp(const double *x, double *y, long n);

#if defined(TAMSEL_QUENTH_AVX2)
namespace avx2 {
TAMSEL_QUENTH_ARRAY_MATH
} // namespace avx2
namespace avx512 {
TAMSEL_QUENTH_ARRAY_MATH
} // namespace avx512
#endif
#undef TAMSEL_QUENTH_ARRAY_MATH

struct ArrayMath {
    // y[i] = exp(x[i]) within 2 units in the last place; null in the baseline build.
    void (*exp)(const double *x, double *y, long n);
};

// The build for this processor, chosen on first use by quenth::chooseInstructionSetBuild
// (instructionsets.h), as the fitting engine's kernels are.
const ArrayMath &arrayMath();

// The build of that name, or nothing when this processor cannot run it.
const ArrayMath *arrayMathBuild(const char *name);

} // namespace quenth::detail

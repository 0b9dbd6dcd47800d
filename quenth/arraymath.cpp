/*
 * Maps instruction set names to builds of the array loops and keeps the one chosen for this
 * processor until the program ends.
 */
#include "arraymath.h"

#include "instructionsets.h"

#include <cstring>

namespace quenth::detail {
namespace {

constexpr ArrayMath baselineMath{nullptr};

#if defined(TAMSEL_QUENTH_AVX2)
constexpr ArrayMath avx2Math{avx2::arrayExp};
constexpr ArrayMath avx512Math{avx512::arrayExp};
#endif

} // namespace

const ArrayMath *arrayMathBuild(const char *name)
{
    if (!runsInstructionSet(name))
        return nullptr;
    if (std::strcmp(name, "baseline") == 0)
        return &baselineMath;
#if defined(TAMSEL_QUENTH_AVX2)
    if (std::strcmp(name, "avx2") == 0)
        return &avx2Math;
    if (std::strcmp(name, "avx512") == 0)
        return &avx512Math;
#endif
    return nullptr;
}

const ArrayMath &arrayMath()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const ArrayMath chosen = chooseInstructionSetBuild(arrayMathBuild);
    return chosen;
}

} // namespace quenth::detail

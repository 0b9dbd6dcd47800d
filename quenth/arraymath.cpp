#include "arraymath.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace quenth::detail {
namespace {

constexpr ArrayMath baselineMath{nullptr};

#if defined(TAMSEL_QUENTH_AVX2)
constexpr ArrayMath avx2Math{avx2::arrayExp};
constexpr ArrayMath avx512Math{avx512::arrayExp};

bool runsAvx512()
{
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl");
}

bool runsAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

ArrayMath chooseMath()
{
    const char *wanted = std::getenv("TAMSEL_FITTING_KERNELS");
    for (const char *name : {"baseline", "avx2"}) {
        if (wanted && std::strcmp(wanted, name) == 0) {
            if (const ArrayMath *asked = arrayMathBuild(name))
                return *asked;
        }
    }
    for (const char *name : {"avx512", "avx2"}) {
        if (const ArrayMath *best = arrayMathBuild(name))
            return *best;
    }
    return baselineMath;
}

} // namespace

const ArrayMath *arrayMathBuild(const char *name)
{
    if (std::strcmp(name, "baseline") == 0)
        return &baselineMath;
#if defined(TAMSEL_QUENTH_AVX2)
    if (std::strcmp(name, "avx2") == 0 && runsAvx2())
        return &avx2Math;
    if (std::strcmp(name, "avx512") == 0 && runsAvx512())
        return &avx512Math;
#endif
    return nullptr;
}

const ArrayMath &arrayMath()
{
    static const ArrayMath chosen = chooseMath();
    return chosen;
}

} // namespace quenth::detail

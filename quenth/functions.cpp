// The function table of the expression language, its other spellings, the failure messages of
// checked arithmetic, and the functions that are more than one call of <cmath>: rounding to
// decimals and the variadic functions.

#include "expression_p.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quenth::detail {

namespace {

constexpr std::array<FuncInfo, 35> functionTable{{
    {QLatin1String("sin"), 1, 1},         {QLatin1String("cos"), 1, 1},          {QLatin1String("tan"), 1, 1},
    {QLatin1String("asin"), 1, 1},        {QLatin1String("acos"), 1, 1},         {QLatin1String("atan"), 1, 1},
    {QLatin1String("sinh"), 1, 1},        {QLatin1String("cosh"), 1, 1},         {QLatin1String("tanh"), 1, 1},
    {QLatin1String("exp"), 1, 1},         {QLatin1String("log"), 1, 1},          {QLatin1String("log10"), 1, 1},
    {QLatin1String("log2"), 1, 1},        {QLatin1String("sqrt"), 1, 1},         {QLatin1String("abs"), 1, 1},
    {QLatin1String("floor"), 1, 1},       {QLatin1String("ceil"), 1, 1},         {QLatin1String("pow"), 2, 2},
    {QLatin1String("atan2"), 2, 2},       {QLatin1String("trunc"), 1, 1},        {QLatin1String("round"), 1, 2},
    {QLatin1String("sign"), 1, 1},        {QLatin1String("cbrt"), 1, 1},         {QLatin1String("asinh"), 1, 1},
    {QLatin1String("acosh"), 1, 1},       {QLatin1String("atanh"), 1, 1},        {QLatin1String("hypot"), 2, 2},
    {QLatin1String("mod"), 2, 2},         {QLatin1String("fmod"), 2, 2},         {QLatin1String("min"), 1, variadic},
    {QLatin1String("max"), 1, variadic},  {QLatin1String("sum"), 1, variadic},   {QLatin1String("prod"), 1, variadic},
    {QLatin1String("mean"), 1, variadic}, {QLatin1String("count"), 1, variadic},
}};
static_assert(functionTable.size() == std::size_t(Func::Count) + 1);

struct Alias {
    QLatin1String name;
    Func func;
};

// Spellings that formulas and models copied from numpy, spreadsheets and textbooks use; the
// normalised text writes the function's own name.
constexpr std::array<Alias, 14> aliasTable{{
    {QLatin1String("ln"), Func::Log},
    {QLatin1String("power"), Func::Pow},
    {QLatin1String("arcsin"), Func::Asin},
    {QLatin1String("arccos"), Func::Acos},
    {QLatin1String("arctan"), Func::Atan},
    {QLatin1String("arctan2"), Func::Atan2},
    {QLatin1String("arcsinh"), Func::Asinh},
    {QLatin1String("arccosh"), Func::Acosh},
    {QLatin1String("arctanh"), Func::Atanh},
    {QLatin1String("absolute"), Func::Abs},
    {QLatin1String("fabs"), Func::Abs},
    {QLatin1String("remainder"), Func::Mod},
    {QLatin1String("average"), Func::Mean},
    {QLatin1String("product"), Func::Prod},
}};

// Neumaier's compensated sum of args[0..count): the rounding error of each addition is kept
// and added back at the end. With `checked`, a partial sum that overflows ends it with NotFinite.
Fault compensatedSum(const double *args, std::size_t count, double scale, bool checked, double &out) noexcept
{
    double sum = args[0] * scale;
    double compensation = 0.0;
    for (std::size_t i = 1; i < count; ++i) {
        const double x = args[i] * scale;
        const double t = sum + x;
        if (checked && !std::isfinite(t))
            return Fault::NotFinite;
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    // Adding a zero compensation would turn a sum of negative zeros into +0.
    out = compensation == 0.0 ? sum : sum + compensation;
    return checked && !std::isfinite(out) ? Fault::NotFinite : Fault::None;
}

Fault computeVariadic(Func f, const double *args, std::size_t count, bool checked, double &out) noexcept
{
    switch (f) {
    case Func::Min:
    case Func::Max: {
        const bool max = f == Func::Max;
        double best = args[0];
        for (std::size_t i = 1; i < count && !std::isnan(best); ++i) {
            const double x = args[i];
            if (std::isnan(x) || (max ? x > best : x < best))
                best = x;
        }
        out = best;
        return Fault::None;
    }
    case Func::Sum:
        return compensatedSum(args, count, 1.0, checked, out);
    case Func::Mean: {
        const double n = double(count);
        double sum = 0.0;
        // A sum beyond the range of doubles can still have a mean within it: then the
        // arguments are divided first.
        if (compensatedSum(args, count, 1.0, true, sum) == Fault::None) {
            out = sum / n;
            return Fault::None;
        }
        return compensatedSum(args, count, 1.0 / n, checked, out);
    }
    case Func::Prod: {
        double product = args[0];
        for (std::size_t i = 1; i < count; ++i) {
            product *= args[i];
            if (checked && !std::isfinite(product))
                return Fault::NotFinite;
        }
        out = product;
        return Fault::None;
    }
    case Func::Count:
        out = double(count);
        return Fault::None;
    default:
        break;
    }
    out = std::nan("");
    return Fault::None;
}

} // namespace

const FuncInfo &funcInfo(Func f) noexcept
{
    return functionTable[std::size_t(f)];
}

std::optional<Func> findFunction(QStringView name) noexcept
{
    // Every function name starts with two letters, and all but ln with three; cell labels (A1,
    // B12) fail here at once.
    if (name.size() < 2 || name.size() > 9 || !isAsciiLetter(name[1].unicode())
        || (name.size() > 2 && !isAsciiLetter(name[2].unicode())))
        return std::nullopt;
    const char first = char(toLowerAscii(name[0].unicode()));
    for (std::size_t i = 0; i < functionTable.size(); ++i) {
        const QLatin1String candidate = functionTable[i].name;
        if (candidate[0].toLatin1() == first && equalsLowerWord(name, candidate))
            return Func(i);
    }
    for (const Alias &alias : aliasTable) {
        if (alias.name[0].toLatin1() == first && equalsLowerWord(name, alias.name))
            return alias.func;
    }
    return std::nullopt;
}

QString faultMessage(Fault fault, Func f)
{
    const QString name = QString(funcInfo(f).name);
    switch (fault) {
    case Fault::None:
        break;
    case Fault::DivisionByZero:
        return QCoreApplication::translate("quenth", "division by zero");
    case Fault::NegativeRoot:
        return QCoreApplication::translate("quenth", "sqrt of a negative number");
    case Fault::LogOfZero:
        return QCoreApplication::translate("quenth", "%1 of zero").arg(name);
    case Fault::LogOfNegative:
        return QCoreApplication::translate("quenth", "%1 of a negative number").arg(name);
    case Fault::OutsideUnitRange:
        return QCoreApplication::translate("quenth", "%1 of a number outside [-1, 1]").arg(name);
    case Fault::ZeroToNegativePower:
        return QCoreApplication::translate("quenth", "zero raised to a negative power");
    case Fault::NegativeToFractionalPower:
        return QCoreApplication::translate("quenth", "negative number raised to a non-integer power");
    case Fault::NotFinite:
        return QCoreApplication::translate("quenth", "result is not a finite number");
    case Fault::BelowOne:
        return QCoreApplication::translate("quenth", "%1 of a number below 1").arg(name);
    case Fault::FractionalDecimals:
        return QCoreApplication::translate("quenth", "round to a non-integer number of decimals");
    }
    return QString();
}

double roundToDecimals(double x, double decimals) noexcept
{
    if (std::isnan(decimals) || decimals != std::trunc(decimals))
        return std::nan("");
    if (!std::isfinite(x) || x == 0.0)
        return x == 0.0 ? 0.0 : x;
    // Beyond 400 places either way the outcome no longer depends on the count: a double has at
    // most 17 significant digits, and its decimal exponent lies within -324..308.
    const int places = int(std::clamp(decimals, -400.0, 400.0));

    // The shortest digits d1 d2 ... dk and the exponent X of x = d1.d2...dk * 10^X.
    std::array<char, 40> text{};
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), std::fabs(x), std::chars_format::scientific);
    std::array<char, 24> digits{};
    int count = 0;
    const char *p = text.data();
    for (; p != written.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            digits[std::size_t(count++)] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent);

    // Digits whose place is 10^-places or more stay; the first one after them decides.
    const int kept = exponent + 1 + places;
    if (kept >= count)
        return x;
    if (kept < 0)
        return 0.0;
    std::array<char, 48> result{};
    std::size_t length = 0;
    if (std::signbit(x))
        result[length++] = '-';
    result[length++] = '0'; // room for a carry out of the leading digit
    for (int i = 0; i < kept; ++i)
        result[length++] = digits[std::size_t(i)];
    if (digits[std::size_t(kept)] >= '5') {
        std::size_t i = length;
        while (result[--i] == '9')
            result[i] = '0';
        ++result[i];
    }
    result[length++] = 'e';
    const std::to_chars_result end = std::to_chars(result.data() + length, result.data() + result.size(), -places);
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(result.data(), end.ptr, value);
    if (read.ec == std::errc::result_out_of_range)
        return std::copysign(std::numeric_limits<double>::infinity(), x);
    return value == 0.0 ? 0.0 : value;
}

double cubeRoot(double x) noexcept
{
    const double r = std::cbrt(x);
    if (!std::isfinite(r) || r == 0.0)
        return r;
    // r^3 - x, with r*r split exactly into p + q by a fused multiply-add.
    auto residual = [x](double c) {
        const double p = c * c;
        const double q = std::fma(c, c, -p);
        return std::fabs(std::fma(p, c, -x) + q * c);
    };
    double best = r;
    double bestResidual = residual(r);
    for (const double c : {std::nextafter(r, -INFINITY), std::nextafter(r, INFINITY)}) {
        const double d = residual(c);
        if (d < bestResidual) {
            best = c;
            bestResidual = d;
        }
    }
    return best;
}

double applyVariadic(Func f, const double *args, std::size_t count) noexcept
{
    double out = 0.0;
    computeVariadic(f, args, count, false, out);
    return out;
}

Fault checkedVariadic(Func f, const double *args, std::size_t count, double &out) noexcept
{
    return computeVariadic(f, args, count, true, out);
}

} // namespace quenth::detail

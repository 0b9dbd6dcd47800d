#pragma once

// Internals shared by the parser (expression.cpp) and the compiled programs (program.cpp):
// the function table, the checked arithmetic with its failure messages, and the tree and
// postfix code of a compiled expression.

#include <quenth/quenth.h>

#include <QLatin1String>

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace quenth::detail {

constexpr char16_t toLowerAscii(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

constexpr bool isAsciiLetter(char16_t c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool isAsciiDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

// Compares an identifier with a lower-case ASCII word, ignoring the identifier's letter case.
inline bool equalsLowerWord(QStringView id, QLatin1String word) noexcept
{
    if (id.size() != word.size())
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        if (toLowerAscii(id[i].unicode()) != char16_t(uchar(word[i].toLatin1())))
            return false;
    }
    return true;
}

enum class Func : std::uint8_t {
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Sinh,
    Cosh,
    Tanh,
    Exp,
    Log,
    Log10,
    Log2,
    Sqrt,
    Abs,
    Floor,
    Ceil,
    Pow,
    Atan2,
    Trunc,
    Round, // round(x) or round(x, decimals)
    Sign,
    Cbrt,
    Asinh,
    Acosh,
    Atanh,
    Hypot,
    Mod,
    Fmod,
    // Variadic: one argument or more.
    Min,
    Max,
    Sum,
    Prod,
    Mean,
    Count,
};

// The largest count of arguments; stands for "any number" in FuncInfo::max_args.
inline constexpr int variadic = 1 << 30;

struct FuncInfo {
    QLatin1String name; // lower case, as the normalised text writes it after "np."
    int min_args;
    int max_args;
};

const FuncInfo &funcInfo(Func f) noexcept;
// Looks a function up by name in any letter case, its other spellings (ln, power, arcsin,
// average, ...) included.
std::optional<Func> findFunction(QStringView name) noexcept;

inline bool isVariadic(Func f) noexcept
{
    return f >= Func::Min;
}

// Why a checked operation has no value.
enum class Fault : std::uint8_t {
    None,
    DivisionByZero,
    NegativeRoot,
    LogOfZero,
    LogOfNegative,
    OutsideUnitRange,
    ZeroToNegativePower,
    NegativeToFractionalPower,
    NotFinite,
    BelowOne,
    FractionalDecimals,
};

// The user's sentence for a fault; `f` names the function for the faults of functions.
QString faultMessage(Fault fault, Func f);

// round(x, decimals): `x` as its shortest decimal text shows it, rounded half away from zero to
// `decimals` places after the point (before it when negative), read back to the nearest double;
// so round(2.675, 2) is 2.68 although the double 2.675 lies a little below. Never negative zero.
// NaN for decimals that are not a whole number.
double roundToDecimals(double x, double decimals) noexcept;

// The variadic functions (isVariadic) over `count` >= 1 arguments, without checks. Sums are
// compensated (Neumaier), so sum(0.1, 0.2, 0.3) is 0.6; min and max pass NaN on.
double applyVariadic(Func f, const double *args, std::size_t count) noexcept;

inline double signOf(double x) noexcept
{
    if (x > 0.0)
        return 1.0;
    if (x < 0.0)
        return -1.0;
    return x == 0.0 ? 0.0 : x; // NaN stays NaN
}

// Python's and numpy's modulo: the remainder takes the sign of the divisor.
inline double floorModulo(double a, double b) noexcept
{
    double r = std::fmod(a, b);
    if (r != 0.0) {
        if ((b < 0.0) != (r < 0.0))
            r += b;
    } else {
        r = std::copysign(0.0, b);
    }
    return r;
}

// The cube root, correctly rounded where <cmath>'s is one unit off (cbrt(27) is 3).
double cubeRoot(double x) noexcept;

inline double roundHalfAway(double x) noexcept
{
    const double r = std::round(x);
    return r == 0.0 ? 0.0 : r;
}

inline double applyUnchecked(Func f, double x) noexcept
{
    switch (f) {
    case Func::Sin:
        return std::sin(x);
    case Func::Cos:
        return std::cos(x);
    case Func::Tan:
        return std::tan(x);
    case Func::Asin:
        return std::asin(x);
    case Func::Acos:
        return std::acos(x);
    case Func::Atan:
        return std::atan(x);
    case Func::Sinh:
        return std::sinh(x);
    case Func::Cosh:
        return std::cosh(x);
    case Func::Tanh:
        return std::tanh(x);
    case Func::Exp:
        return std::exp(x);
    case Func::Log:
        return std::log(x);
    case Func::Log10:
        return std::log10(x);
    case Func::Log2:
        return std::log2(x);
    case Func::Sqrt:
        return std::sqrt(x);
    case Func::Abs:
        return std::fabs(x);
    case Func::Floor:
        return std::floor(x);
    case Func::Ceil:
        return std::ceil(x);
    case Func::Trunc:
        return std::trunc(x);
    case Func::Round:
        return roundHalfAway(x);
    case Func::Sign:
        return signOf(x);
    case Func::Cbrt:
        return cubeRoot(x);
    case Func::Asinh:
        return std::asinh(x);
    case Func::Acosh:
        return std::acosh(x);
    case Func::Atanh:
        return std::atanh(x);
    case Func::Min:
    case Func::Max:
    case Func::Sum:
    case Func::Prod:
    case Func::Mean:
        return x;
    case Func::Count:
        return 1.0;
    case Func::Pow:
    case Func::Atan2:
    case Func::Hypot:
    case Func::Mod:
    case Func::Fmod:
        break;
    }
    return std::nan("");
}

inline double applyUnchecked(Func f, double a, double b) noexcept
{
    switch (f) {
    case Func::Pow:
        return std::pow(a, b);
    case Func::Atan2:
        return std::atan2(a, b);
    case Func::Hypot:
        return std::hypot(a, b);
    case Func::Mod:
        return floorModulo(a, b);
    case Func::Fmod:
        return std::fmod(a, b);
    case Func::Round:
        return roundToDecimals(a, b);
    default:
        break;
    }
    if (isVariadic(f)) {
        const double args[2] = {a, b};
        return applyVariadic(f, args, 2);
    }
    return std::nan("");
}

inline Fault finiteOrFault(double r, double &out) noexcept
{
    out = r;
    return std::isfinite(r) ? Fault::None : Fault::NotFinite;
}

inline Fault checkedAdd(double a, double b, bool subtract, double &out) noexcept
{
    return finiteOrFault(subtract ? a - b : a + b, out);
}

inline Fault checkedMultiply(double a, double b, bool divide, double &out) noexcept
{
    if (divide && b == 0.0)
        return Fault::DivisionByZero;
    return finiteOrFault(divide ? a / b : a * b, out);
}

inline Fault checkedPower(double a, double b, double &out) noexcept
{
    if (a == 0.0 && b < 0.0)
        return Fault::ZeroToNegativePower;
    if (a < 0.0 && b != std::trunc(b))
        return Fault::NegativeToFractionalPower;
    return finiteOrFault(std::pow(a, b), out);
}

// The variadic functions over finite arguments; every partial sum and product is checked.
Fault checkedVariadic(Func f, const double *args, std::size_t count, double &out) noexcept;

inline Fault checkedCall(Func f, double x, double &out) noexcept
{
    switch (f) {
    case Func::Sqrt:
        if (x < 0.0)
            return Fault::NegativeRoot;
        break;
    case Func::Log:
    case Func::Log10:
    case Func::Log2:
        if (x == 0.0)
            return Fault::LogOfZero;
        if (x < 0.0)
            return Fault::LogOfNegative;
        break;
    case Func::Asin:
    case Func::Acos:
    case Func::Atanh:
        if (x < -1.0 || x > 1.0)
            return Fault::OutsideUnitRange;
        break;
    case Func::Acosh:
        if (x < 1.0)
            return Fault::BelowOne;
        break;
    default:
        break;
    }
    return finiteOrFault(applyUnchecked(f, x), out);
}

inline Fault checkedCall(Func f, double a, double b, double &out) noexcept
{
    switch (f) {
    case Func::Pow:
        return checkedPower(a, b, out);
    case Func::Mod:
    case Func::Fmod:
        if (b == 0.0)
            return Fault::DivisionByZero;
        break;
    case Func::Round:
        if (b != std::trunc(b))
            return Fault::FractionalDecimals;
        break;
    default:
        if (isVariadic(f)) {
            const double args[2] = {a, b};
            return checkedVariadic(f, args, 2, out);
        }
        break;
    }
    return finiteOrFault(applyUnchecked(f, a, b), out);
}

// The checked value of `f` over as many arguments as it takes.
inline Fault checkedApply(Func f, std::span<const double> args, double &out) noexcept
{
    if (args.size() == 1)
        return checkedCall(f, args[0], out);
    if (args.size() == 2)
        return checkedCall(f, args[0], args[1], out);
    return checkedVariadic(f, args.data(), args.size(), out);
}

// ---- The tree of a compiled expression ------------------------------------------------------

enum class Kind : std::uint8_t { Number, Variable, Negate, Sum, Product, Power, Call };
enum class Constant : std::uint8_t { None, Pi, E };

struct Operand {
    std::int32_t term;
    // In a sum: subtracted; in a product: a divisor.
    bool inverse = false;
    // The operator in front of the operand, for messages; -1 where there is none.
    qsizetype position = -1;
};

// One node of the tree. Sums and products are n-ary and evaluate from left to right, so a long
// chain a+b+c+... is one wide node instead of a deep one; the depth of a parsed tree stays
// bounded by max_depth.
struct Term {
    Kind kind = Kind::Number;
    Func func = Func::Sin; // Call
    Constant constant = Constant::None; // Number written as pi or e
    std::int32_t variable = -1; // Variable
    double value = 0.0; // Number
    qsizetype position = -1; // where faults of this node are reported
    std::vector<Operand> operands; // Negate: 1, Power: base and exponent, Call: its arguments
};

enum class OpCode : std::uint8_t {
    Constant,
    Variable,
    Negate,
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Call1,
    Call2,
    CallN, // `variable` holds the count of arguments
    Store, // copies the top of the stack into a register, for a term that is used again
    Load, // pushes a register
};

struct Instruction {
    OpCode op;
    Func func = Func::Sin;
    std::int32_t variable = -1; // Variable: the index; Store and Load: the register; CallN: the count
    double value = 0.0;
};

// A compiled expression: its terms, which refer to each other by index, the root, the postfix
// code for fast evaluation and the normalised text.
//
// A parsed tree shares nothing, but a derivative refers to the terms it differentiates from
// several places. Every term used more than once gets a register, so that code and checked
// evaluation compute it once instead of expanding the sharing into a tree.
struct Node {
    std::vector<Term> terms;
    std::int32_t root = -1;
    std::vector<std::int32_t> registerOf; // per term: its register, or -1
    int registerCount = 0;
    std::vector<Instruction> code;
    int stackSize = 0;
    QString text;
    bool hasText = false; // derivatives print their text on demand
};

// ---- The tree of an expression as written, for showing it ---------------------------------

// Kind::Number with `constant` None holds a numeral, Kind::Variable a name; both as views into
// the parsed text, which must outlive the tree.
struct ShownTerm {
    Kind kind = Kind::Number;
    Func func = Func::Sin; // Call
    Constant constant = Constant::None;
    QStringView text;
    std::vector<Operand> operands;
};

struct ShownTree {
    std::vector<ShownTerm> terms;
    std::int32_t root = -1;
};

// Parses `text` in free-variable mode, every name accepted.
std::optional<Error> parseShownTree(QStringView text, ShownTree &tree);

// Parses `text` in free-variable mode into `node.terms`/`node.root`/`node.text`; every name
// must be one of `variables`.
std::optional<Error> parseTree(QStringView text, const QStringList &variables, Node &node);

} // namespace quenth::detail

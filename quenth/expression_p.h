#pragma once

// Internals shared by the parser (expression.cpp) and the compiled programs (program.cpp):
// the function table, the checked arithmetic with its failure messages, and the tree and
// postfix code of a compiled expression.

#include <quenth/quenth.h>

#include <QLatin1String>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace quenth::detail {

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
};

struct FuncInfo {
    QLatin1String name; // lower case, as the normalised text writes it after "np."
    int arity;
};

const FuncInfo &funcInfo(Func f) noexcept;
// Looks a function up by name in any letter case.
std::optional<Func> findFunction(QStringView name) noexcept;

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
};

// The user's sentence for a fault; `f` names the function for the faults of functions.
QString faultMessage(Fault fault, Func f);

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
    case Func::Pow:
    case Func::Atan2:
        break;
    }
    return std::nan("");
}

inline double applyUnchecked(Func f, double a, double b) noexcept
{
    return f == Func::Atan2 ? std::atan2(a, b) : std::pow(a, b);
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
        if (x < -1.0 || x > 1.0)
            return Fault::OutsideUnitRange;
        break;
    default:
        break;
    }
    return finiteOrFault(applyUnchecked(f, x), out);
}

inline Fault checkedCall(Func f, double a, double b, double &out) noexcept
{
    if (f == Func::Pow)
        return checkedPower(a, b, out);
    return finiteOrFault(std::atan2(a, b), out);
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
    std::vector<Operand> operands; // Negate: 1, Power: base and exponent, Call: arguments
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
    Store, // copies the top of the stack into a register, for a term that is used again
    Load, // pushes a register
};

struct Instruction {
    OpCode op;
    Func func = Func::Sin;
    std::int32_t variable = -1; // Variable: the index; Store and Load: the register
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

// Parses `text` in free-variable mode into `node.terms`/`node.root`/`node.text`; every name
// must be one of `variables`.
std::optional<Error> parseTree(QStringView text, const QStringList &variables, Node &node);

} // namespace quenth::detail

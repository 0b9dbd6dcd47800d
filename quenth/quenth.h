#pragma once

// quenth: the expression language of tamsel's formula cells and custom fit models.
//
// Grammar (white space between tokens is ignored):
//   expression := sum
//   sum        := product (('+' | '-') product)*
//   product    := unary (('*' | '/') unary)*
//   unary      := ('+' | '-') unary | power
//   power      := primary (('^' | '**') unary)?        right-associative, tighter than unary minus:
//                                                     -2^2 is -4, 2^-1 is 0.5, 2^3^2 is 512
//   primary    := number | name | call | '(' expression ')'
//   call       := ['np.'] function '(' argument (',' argument)* ')'
//   argument   := expression | range                 ranges: spreadsheet formulas, variadic functions
//   range      := label ':' label                      A1:B20, the cells of the rectangle
//   number     := digits ['.' digits] [exponent] | '.' digits [exponent]
//   name       := letter (letter | digit | '_')*      ASCII letters and digits
//
// Functions (names in any letter case; the normalised text writes the first name given):
//   sin cos tan, asin acos atan (also arcsin arccos arctan), sinh cosh tanh, asinh acosh atanh
//   (also arcsinh ...), exp, log = ln (natural), log10, log2, sqrt, cbrt, abs (also fabs,
//   absolute), sign (-1, 0 or 1), floor, ceil, trunc (towards zero);
//   round(x)     half away from zero: round(2.5) is 3, round(-2.5) is -3;
//   round(x, n)  to n decimals (n < 0: to tens, hundreds, ...), half away from zero on the
//                decimal number that x's shortest text shows: round(2.675, 2) is 2.68; n must be
//                a whole number. round never gives negative zero;
//   pow(x, y) = power(x, y), atan2(y, x) = arctan2, hypot(x, y),
//   mod(a, b) = remainder(a, b) with the sign of b (as numpy's mod and Python's %),
//   fmod(a, b) with the sign of a (as C's fmod);
//   any number of arguments, at least one: min, max, sum, prod = product, mean = average, count
//   (the count of its arguments). Sums and means are compensated: sum(0.1, 0.2, 0.3) is 0.6.
// Constants: pi and e (also written np.pi, np.e). Function names are reserved: one that is not
// followed by '(' is a syntax error (except that in a spreadsheet formula the names ending in a
// digit, LOG10, LOG2, ATAN2 and ARCTAN2, without '(' are the cell labels they look like), and a
// name followed by '(' that is no function is an unknown function. A numeral too large for a
// double fails ("the number '1e400' is too large"); one too small reads as zero.
//
// Ranges (spreadsheet formulas only): a range stands alone as an argument of min, max, sum, prod,
// mean or count; its corners are cell labels with row numbers from 1 and no leading zeros, in
// either order (A3:A1 is A1:A3). parse_expression expands it into the argument list, row by row
// from the top-left cell: sum(A1:B2) is written np.sum(A1,B1,A2,B2) and names the four cells, so
// that a formula cell reads each of them like a single reference (an empty or absent cell fails
// the formula as it does there) and moving the formula moves the corners. The two corners keep
// their spelling, the cells between them take the letter case of the first corner. All ranges of
// a formula together may name max_range_cells cells.
//
// Everything is computed in doubles. Nothing but the text handed in is read: there is no access
// to any object of the program, no assignment and no other name lookup than the constants above
// and the variables a caller binds explicitly.

#include <quenth/quenth_export.h>

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

namespace quenth {

inline constexpr double pi = 3.14159265358979323846264338327950288;
inline constexpr double e = 2.71828182845904523536028747135266250;

// Deepest nesting of parentheses, unary signs, powers and calls that parsing and evaluation accept.
// Deeper input fails with a message instead of exhausting the stack.
inline constexpr int max_depth = 200;

// Most cells that the ranges of one spreadsheet formula may name together (sum(A1:A10000) is
// the largest one-column range). Each cell becomes an argument of the formula, about 100 bytes
// of names, texts and dependencies in a table; a larger range fails with a message instead of
// building a huge argument list.
inline constexpr int max_range_cells = 10'000;

// A failure: a message for the user and, where it helps, the 0-based position in the text.
// Messages that name a position ("syntax error at position 4: unexpected ')'") count characters
// from 1, as users do; `position` is that number minus one.
struct Error {
    QString message;
    std::optional<qsizetype> position;
};

// Either a value or an error (quenth::Error unless a caller names its own error type).
template <typename T, typename E = Error>
class Expected {
public:
    Expected(T value) : m_data(std::move(value)) {}
    Expected(E error) : m_data(std::move(error)) {}

    bool ok() const noexcept { return m_data.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    const T &value() const & { return std::get<0>(m_data); }
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }
    const E &error() const & { return std::get<1>(m_data); }

private:
    std::variant<T, E> m_data;
};

struct ParsedExpression {
    // The normalised text: tokens without white space, function names in lower case with the
    // prefix "np." (other spellings as the function's own name: ln as np.log), constants in lower
    // case, "**" written as "^", numbers and names as typed, ranges as the list of their cells.
    QString expression;
    // The names of the expression, each distinct spelling once, in order of first appearance.
    // Every name occurs literally in `expression`. Constants and functions are not names.
    QStringList args;
};

// Parses `text`.
// free_variables == false: a spreadsheet formula. Names are cell references; function names and
//   the constants pi and e are recognised in any letter case (PI, Sin).
// free_variables == true: a model expression with free variables (x and fit parameters). Function
//   names are still case-insensitive, but only the lower-case spellings pi and e are constants, so
//   a model may call a parameter E or PI.
QUENTH_EXPORT Expected<ParsedExpression> parse_expression(QStringView text, bool free_variables = false);

// Evaluates a closed expression: the output of parse_expression after every name has been replaced
// by a number, or any text of the grammar above without names. Fails on a syntax error, an unknown
// name or function, a wrong count of arguments, division by zero, a math domain error, a result
// that is not finite and nesting deeper than max_depth. Constants are recognised in any letter
// case; inf and nan are unknown names. Every intermediate result is checked, so 10^400/10^399
// fails as not finite. A syntax error anywhere in the text is reported before an arithmetic one.
QUENTH_EXPORT Expected<double> evaluate(QStringView expression);

// The expression `text` (grammar above, any names; optionally preceded by "name =", as in the
// equation y=0.5+2*pow(x,2)) written as people write it, for showing; the machine text stays the
// one to copy. Powers with whole-number, single-letter or short simple exponents in Unicode
// superscripts (x², x⁻¹, bˣ, eᵇˣ for exp(b*x), 2ⁿ⁺¹), others as x^2.5 and exp(0.3x); a number
// next to a letter or a parenthesis without a sign (2x, 3(x + 1), 2π), × between numbers (2×3),
// · otherwise (a·x, x·2, 2·sin(x)); the minus sign U+2212 and spaces around + and − between
// terms (a + -b reads a − b); numerals with their digits as written, exponents as powers of ten
// (1.5e-05 is 1.5×10⁻⁵, 1e+16 is 10¹⁶, 2.0e+00 is 2.0); π for pi; √x, ∛x, |x|, ⌊x⌋, ⌈x⌉;
// ln for log, log₁₀, log₂, arcsin, arccos, arctan; other functions by their names with
// arguments after ", "; parentheses only where the reading needs them.
// Fails where parse_expression(text, true) fails, with its message.
// Example: "y=0.125-1.12*x+0.322*pow(x,2)" gives "y = 0.125 − 1.12x + 0.322x²".
QUENTH_EXPORT Expected<QString> readable_expression(QStringView text);

// The same as an HTML fragment for rich text: every power as <sup> (x<sup>2.5</sup>,
// 1.5×10<sup>−5</sup>, e<sup>0.3x</sup> for exp unless its exponent holds a power itself),
// log<sub>10</sub>; names escaped.
QUENTH_EXPORT Expected<QString> readable_expression_html(QStringView text);

// The shortest text that reads back to exactly `value`: positional for decimal exponents -4..15
// with ".0" appended when no digit follows the point (1.0, 0.0001, 0.30000000000000004), otherwise
// d.ddde±XX (1e-05, 1.5e+16); nan, inf and -inf for non-finite values; -0.0 for negative zero.
QUENTH_EXPORT QString shortest_number_text(double value);

// The shortest text that reads back to exactly `value` in whichever of the positional and the
// exponent layout is shorter, without a point for whole numbers: 1, 0.30000000000000004, 1e-05,
// -1.5e-20, 1e+16 (std::to_chars' shortest form); nan, inf and -inf for non-finite values. For
// numbers inside generated text such as a fitted equation, where 2*x reads better than 2.0*x.
QUENTH_EXPORT QString compact_number_text(double value);

// Reads `text` by the number syntax of cells: surrounding Unicode white space ignored, optional
// sign, decimal numeral with optional point and exponent (single underscores between digits,
// decimal digits of any script) or inf / infinity / nan in any case. Overflow reads as infinity,
// underflow as zero. Anything else is no number.
QUENTH_EXPORT std::optional<double> read_number(QStringView text);

// The text of C's "%.*f" (sci == false) or "%.*e" (sci == true) conversion with precision `dec`,
// produced locale-free and exactly (ties to even on the exact binary value, exponent with at least
// two digits, -0.00 keeps its sign); inf, -inf and nan for non-finite values. `dec` must be >= 0.
QUENTH_EXPORT QString format_number(double value, int dec, bool sci);

namespace detail {
struct Node;
}

// A compiled expression with named variables, for evaluating one model many times.
class QUENTH_EXPORT Program {
public:
    // Compiles `text` (grammar above; free-variable mode of parse_expression). Every name of the
    // text must be one of `variables`; a variable's index in that list is its index at evaluation.
    static Expected<Program> compile(QStringView text, const QStringList &variables);

    // Evaluates with values.size() == variables().size(), checking every step like evaluate();
    // a value that is not finite fails as well.
    Expected<double> evaluate(std::span<const double> values) const;
    // Evaluates without checks: domain errors and overflow give NaN or infinity as IEEE arithmetic
    // does. For inner loops of fitting; callers test std::isfinite themselves. Fewer values than
    // variables give NaN.
    double evaluateUnchecked(std::span<const double> values) const noexcept;
    // The partial derivative with respect to variable `index`, differentiated symbolically and
    // simplified trivially; it has the same variables. An index that names no variable gives 0.
    // Where a function has no derivative (abs at 0) the derivative's evaluate() fails and
    // evaluateUnchecked() gives NaN; floor, ceil, trunc, round, sign and count count as flat, and
    // min and max have the derivative of the argument they pick (at a tie, a mean of the tied
    // arguments' derivatives).
    Program derivative(qsizetype index) const;

    const QStringList &variables() const noexcept { return m_variables; }
    // The expression as normalised text (as parse_expression writes it).
    QString text() const;
    // Whether the expression refers to variable `index` (after the trivial simplification of
    // derivatives: the derivative of a*x+b by a does not refer to a).
    bool dependsOn(qsizetype index) const;

    // The structure of the expression, for analyses of a model (what a parameter multiplies, which
    // function it sits in): its terms with every operand before the terms that use it, the root
    // last. Sums and products are n-ary, left to right; `inverse` marks a subtracted term or a
    // divisor (a sum's first operand negated, a product's first operand inverted).
    struct Shape {
        enum class Kind { Number, Variable, Negate, Sum, Product, Power, Call };
        struct Operand {
            int term;
            bool inverse;
        };
        struct Term {
            Kind kind;
            double value; // Number
            int variable; // Variable: its index
            QString function; // Call: the function's name in lower case, e.g. "exp", "atan2"
            std::vector<Operand> operands;
        };
        std::vector<Term> terms;
    };
    Shape shape() const;

    Program(const Program &);
    Program &operator=(const Program &);
    Program(Program &&) noexcept;
    Program &operator=(Program &&) noexcept;
    ~Program();

private:
    friend class BlockProgram;
    Program();
    std::shared_ptr<const detail::Node> m_root;
    QStringList m_variables;
};

namespace detail {
struct BlockCode;
}

// Programs over the same variables compiled together, for evaluating them at many points at once
// (a model and its derivatives at every point of a fit). One variable, the point variable, takes
// a value per point; the others are the same for all points. Each step of the code runs over a
// block of points as one array operation, so that exp, log, sqrt and pow are vectorised; the steps
// that do not depend on the point variable run once per call, and a subexpression that several
// programs share (exp(-b*x) in a*exp(-b*x)+c and in its derivatives) is computed once.
//
// Values are those of evaluateUnchecked() (IEEE arithmetic, NaN or infinity where the math fails)
// to within a few units in the last place: integer powers up to the fourth are multiplied out and
// other powers come from a vectorised pow.
class QUENTH_EXPORT BlockProgram {
public:
    // Scratch memory of evaluate(); keep one per thread and reuse it.
    class Workspace {
    public:
        Workspace();
        ~Workspace();

    private:
        friend class BlockProgram;
        std::vector<double> m_memory;
    };

    // A program without outputs.
    BlockProgram();
    // `outputs` must be non-empty and share one list of variables; `point_variable` indexes it.
    static Expected<BlockProgram> compile(std::span<const Program> outputs, qsizetype point_variable);

    qsizetype outputCount() const noexcept;
    // Whether output `output` depends on the point variable.
    bool variesWithPoint(qsizetype output) const noexcept;

    // Evaluates every output at every point: output k at points[i] goes to out[k * stride + i]
    // (stride >= points.size()). `values` holds every variable's value (its entry for the point
    // variable is not read).
    void evaluate(std::span<const double> points, std::span<const double> values, double *out, qsizetype stride,
                  Workspace &workspace) const;

    BlockProgram(const BlockProgram &);
    BlockProgram &operator=(const BlockProgram &);
    BlockProgram(BlockProgram &&) noexcept;
    BlockProgram &operator=(BlockProgram &&) noexcept;
    ~BlockProgram();

private:
    std::shared_ptr<const detail::BlockCode> m_code;
};

} // namespace quenth

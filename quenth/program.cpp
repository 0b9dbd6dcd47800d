// Compiled expressions: checked evaluation on the tree, unchecked evaluation on flat postfix
// code, symbolic differentiation and printing back to text.

#include "expression_p.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

namespace quenth {
namespace detail {
namespace {

// ---- Postfix code ---------------------------------------------------------------------------

class CodeGenerator {
public:
    explicit CodeGenerator(Node &node) : m_node(node) {}

    // Rebuilds registers, code and stack size from the tree under m_node.root. The registers have
    // to be assigned first, because emitTerm() reads registerOf and m_emitted needs one flag per
    // register.
    void generate()
    {
        assignRegisters();
        m_node.code.clear();
        m_emitted.assign(std::size_t(m_node.registerCount), false);
        emitTerm(m_node.root);
        // The deepest point the stack reaches in this code. evaluateUnchecked() sizes its buffer
        // from it and run() places the registers right behind it, so a value that is too small
        // would let stack and registers overlap.
        m_node.stackSize = m_max;
    }

private:
    // For instructions that leave one more value on the stack. Every one of them must come through
    // here so that m_max sees the new depth.
    void push(Instruction i)
    {
        m_node.code.push_back(i);
        if (++m_depth > m_max)
            m_max = m_depth;
    }
    // For operators that replace their operands with one result: the depth falls by consumed - 1,
    // which is 0 for a negation and 1 for an addition. Only CallN carries its argument count, in
    // the field that other instructions use for a variable or register index.
    void apply(OpCode op, int consumed, Func f = Func::Sin)
    {
        m_node.code.push_back(Instruction{op, f, op == OpCode::CallN ? consumed : -1});
        m_depth -= consumed - 1;
    }

    // Counts how many operands refer to each term, with one extra use for the root. It descends
    // only on the first visit, since the code of a shared term is emitted once and its operands
    // are therefore needed once.
    void countUses(std::int32_t index, std::vector<int> &uses) const
    {
        if (uses[std::size_t(index)]++ > 0)
            return;
        for (const Operand &o : m_node.terms[std::size_t(index)].operands)
            countUses(o.term, uses);
    }

    void assignRegisters()
    {
        std::vector<int> uses(m_node.terms.size(), 0);
        countUses(m_node.root, uses);
        // -1 means that the term has no register. Terms that cannot be reached from the root keep
        // a use count of 0 and so get none either.
        m_node.registerOf.assign(m_node.terms.size(), -1);
        m_node.registerCount = 0;
        for (std::size_t i = 0; i < uses.size(); ++i) {
            const Kind kind = m_node.terms[i].kind;
            // A shared number or variable stays without a register: pushing it again takes one
            // instruction, just as loading it would.
            if (uses[i] > 1 && kind != Kind::Number && kind != Kind::Variable)
                m_node.registerOf[i] = m_node.registerCount++;
        }
    }

    // The first visit to a shared term emits its operations and a Store, later visits only a Load.
    // The code has no jumps, so the Store has run by the time any of the Loads does.
    void emitTerm(std::int32_t index)
    {
        const std::int32_t reg = m_node.registerOf[std::size_t(index)];
        if (reg < 0) {
            emitOperations(index);
            return;
        }
        if (m_emitted[std::size_t(reg)]) {
            push(Instruction{OpCode::Load, Func::Sin, reg});
            return;
        }
        emitOperations(index);
        // Store leaves its value on the stack, where the surrounding operation expects it. The
        // depth does not change, so neither push() nor apply() is used.
        m_node.code.push_back(Instruction{OpCode::Store, Func::Sin, reg});
        m_emitted[std::size_t(reg)] = true;
    }

    void emitOperations(std::int32_t index)
    {
        const Term &t = m_node.terms[std::size_t(index)];
        switch (t.kind) {
        case Kind::Number:
            push(Instruction{OpCode::Constant, Func::Sin, -1, t.value});
            return;
        case Kind::Variable:
            push(Instruction{OpCode::Variable, Func::Sin, t.variable});
            return;
        case Kind::Negate:
            emitTerm(t.operands[0].term);
            apply(OpCode::Negate, 1);
            return;
        // Operands are combined from left to right, as the checked evaluator does: a-b-c becomes
        // a, b, Subtract, c, Subtract. A leading inverse operand has nothing to be subtracted from
        // and is negated instead.
        case Kind::Sum:
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                emitTerm(t.operands[i].term);
                if (i == 0) {
                    if (t.operands[0].inverse)
                        apply(OpCode::Negate, 1);
                } else {
                    apply(t.operands[i].inverse ? OpCode::Subtract : OpCode::Add, 2);
                }
            }
            return;
        case Kind::Product:
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                // A product that starts with a divisor needs a numerator to divide: 1/a*b becomes
                // 1, a, Divide, b, Multiply.
                if (i == 0 && t.operands[0].inverse)
                    push(Instruction{OpCode::Constant, Func::Sin, -1, 1.0});
                emitTerm(t.operands[i].term);
                // A plain first factor just stays on the stack; there is nothing to combine it
                // with yet.
                if (i > 0 || t.operands[0].inverse)
                    apply(t.operands[i].inverse ? OpCode::Divide : OpCode::Multiply, 2);
            }
            return;
        case Kind::Power:
            emitTerm(t.operands[0].term);
            emitTerm(t.operands[1].term);
            apply(OpCode::Power, 2);
            return;
        // The arguments end up next to each other on the stack in call order, which is the layout
        // that run() hands to applyVariadic() for a CallN.
        case Kind::Call:
            for (const Operand &o : t.operands)
                emitTerm(o.term);
            apply(t.operands.size() == 1       ? OpCode::Call1
                      : t.operands.size() == 2 ? OpCode::Call2
                                               : OpCode::CallN,
                  int(t.operands.size()), t.func);
            return;
        }
    }

    Node &m_node;
    std::vector<bool> m_emitted; // per register
    int m_depth = 0;
    int m_max = 0;
};

// `memory` holds the stack followed by the registers.
double run(const Node &node, std::span<const double> values, double *memory) noexcept
{
    // The caller provides stackSize + registerCount doubles. They need no initial values, because
    // generated code pushes a stack slot before reading it and stores a register before loading
    // it.
    double *const stack = memory;
    double *const registers = memory + node.stackSize;
    double *top = stack; // one past the topmost value
    for (const Instruction &i : node.code) {
        switch (i.op) {
        case OpCode::Constant:
            *top++ = i.value;
            break;
        case OpCode::Variable:
            *top++ = values[std::size_t(i.variable)];
            break;
        case OpCode::Negate:
            top[-1] = -top[-1];
            break;
        // Binary operators drop the right operand and overwrite the left one. For 7-2 the stack is
        // 7, 2; after --top, top[0] is 2 and top[-1] is 7, which becomes 5.
        case OpCode::Add:
            --top;
            top[-1] += top[0];
            break;
        case OpCode::Subtract:
            --top;
            top[-1] -= top[0];
            break;
        case OpCode::Multiply:
            --top;
            top[-1] *= top[0];
            break;
        case OpCode::Divide:
            --top;
            top[-1] /= top[0];
            break;
        case OpCode::Power:
            --top;
            top[-1] = std::pow(top[-1], top[0]);
            break;
        case OpCode::Call1:
            top[-1] = applyUnchecked(i.func, top[-1]);
            break;
        case OpCode::Call2:
            --top;
            top[-1] = applyUnchecked(i.func, top[-1], top[0]);
            break;
        case OpCode::CallN:
            // With three arguments top moves down by two, so top - 1 points at the first argument
            // and the other two follow it. The result then replaces the first argument.
            top -= i.variable - 1;
            top[-1] = applyVariadic(i.func, top - 1, std::size_t(i.variable));
            break;
        case OpCode::Store:
            // Copies without popping, which matches the unchanged depth in emitTerm().
            registers[i.variable] = top[-1];
            break;
        case OpCode::Load:
            *top++ = registers[i.variable];
            break;
        }
    }
    // Each term leaves exactly one value, so the result of the whole expression is at the bottom
    // of the stack.
    return stack[0];
}

// ---- Checked evaluation ---------------------------------------------------------------------

struct Failure {
    Fault fault = Fault::None;
    Func func = Func::Sin;
    // -1 stands for no known place in the text; error() then leaves the position out.
    qsizetype position = -1;
};

// Walks the tree recursively and stops at the first fault, which it keeps for error(). An object
// serves one evaluation: the known registers belong to one set of values and are not reset. The
// node and the values are only referred to, so both must outlive it.
class CheckedEvaluator {
public:
    CheckedEvaluator(const Node &node, std::span<const double> values)
        : m_node(node), m_values(values), m_registers(std::size_t(node.registerCount)),
          m_known(std::size_t(node.registerCount), false)
    {}

    // The value, or false with m_failure set. Recursion follows the tree, whose depth is bounded.
    bool evaluate(std::int32_t index, double &out)
    {
        // A node for which no registers were assigned can still be evaluated; its shared terms are
        // then computed again at each use.
        const std::int32_t reg = m_node.registerOf.empty() ? -1 : m_node.registerOf[std::size_t(index)];
        if (reg < 0)
            return compute(index, out);
        if (m_known[std::size_t(reg)]) {
            out = m_registers[std::size_t(reg)];
            return true;
        }
        // A failure is not remembered per term. Every caller passes the false on at once, so no
        // second use of the term is reached.
        if (!compute(index, out))
            return false;
        m_registers[std::size_t(reg)] = out;
        m_known[std::size_t(reg)] = true;
        return true;
    }

    // Meaningful only after evaluate() has returned false; before that m_failure holds no fault.
    Error error() const
    {
        std::optional<qsizetype> position;
        if (m_failure.position >= 0)
            position = m_failure.position;
        return Error{faultMessage(m_failure.fault, m_failure.func), position};
    }

private:
    // Computes the term itself, without looking at its own register, and goes through evaluate()
    // for the operands so that shared ones are reused. `out` doubles as the running result, so
    // after a failure it may hold a partial value that must not be used.
    bool compute(std::int32_t index, double &out)
    {
        const Term &t = m_node.terms[std::size_t(index)];
        switch (t.kind) {
        case Kind::Number:
            out = t.value;
            return true;
        case Kind::Variable:
            out = m_values[std::size_t(t.variable)];
            // An infinite or NaN input is reported at the variable that reads it. Values of
            // variables that the evaluation does not reach are not looked at.
            if (!std::isfinite(out))
                return fail(Fault::NotFinite, Func::Sin, t.position);
            return true;
        case Kind::Negate:
            if (!evaluate(t.operands[0].term, out))
                return false;
            out = -out;
            return true;
        case Kind::Sum:
        case Kind::Product: {
            const bool sum = t.kind == Kind::Sum;
            const Operand &first = t.operands[0];
            if (!evaluate(first.term, out))
                return false;
            // A leading inverse operand means -a in a sum and 1/a in a product. Changing the sign
            // cannot fail, while the division can and is therefore checked and reported at that
            // operand.
            if (first.inverse) {
                if (sum)
                    out = -out;
                else if (!check(checkedMultiply(1.0, out, true, out), Func::Sin, first.position))
                    return false;
            }
            for (std::size_t i = 1; i < t.operands.size(); ++i) {
                const Operand &o = t.operands[i];
                double v = 0.0;
                if (!evaluate(o.term, v))
                    return false;
                // `out` is the left operand as well as the result, which keeps the order left to
                // right. The fault is tied to the operand just applied, so in a/b/c a fault in the
                // second division points at c and not at the whole product.
                const Fault fault = sum ? checkedAdd(out, v, o.inverse, out) : checkedMultiply(out, v, o.inverse, out);
                if (!check(fault, Func::Sin, o.position))
                    return false;
            }
            return true;
        }
        case Kind::Power: {
            double base = 0.0;
            double exponent = 0.0;
            // The exponent is evaluated only when the base succeeded, so m_failure keeps the first
            // fault.
            if (!evaluate(t.operands[0].term, base) || !evaluate(t.operands[1].term, exponent))
                return false;
            return check(checkedPower(base, exponent, out), Func::Pow, t.position);
        }
        case Kind::Call: {
            // Up to four arguments fit into the local array; only longer calls allocate. The array
            // starts uninitialized, and the loop fills each slot that checkedApply() gets to see.
            std::array<double, 4> few;
            std::vector<double> many;
            double *args = few.data();
            if (t.operands.size() > few.size()) {
                many.resize(t.operands.size());
                args = many.data();
            }
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                if (!evaluate(t.operands[i].term, args[i]))
                    return false;
            }
            return check(checkedApply(t.func, std::span<const double>(args, t.operands.size()), out), t.func,
                         t.position);
        }
        }
        return false;
    }

    // Returns false so that callers can record a fault and leave in one statement.
    bool fail(Fault fault, Func f, qsizetype position)
    {
        m_failure = Failure{fault, f, position};
        return false;
    }
    // True when there was no fault. Only a real fault reaches fail(), so m_failure is not touched
    // by successful steps.
    bool check(Fault fault, Func f, qsizetype position) { return fault == Fault::None || fail(fault, f, position); }

    const Node &m_node;
    std::span<const double> m_values;
    std::vector<double> m_registers;
    // Tells which entries of m_registers hold a value; the others must not be read.
    std::vector<bool> m_known;
    Failure m_failure;
};

// ---- Printing -------------------------------------------------------------------------------

// Binding strength of what a term prints as; an operand printed into a context that needs a
// stronger one is put in parentheses.
enum Level { SumLevel = 1, ProductLevel, UnaryLevel, PowerLevel, PrimaryLevel };

// Writes the tree as text in one recursive pass, comparing the level of each term with the level
// its place needs. print() moves the text out, so a Printer is good for one call, and the node and
// the variable names must outlive it.
class Printer {
public:
    Printer(const Node &node, const QStringList &variables) : m_node(node), m_variables(variables) {}

    QString print()
    {
        // SumLevel is the weakest level, so the whole expression never gets parentheses around it.
        write(m_node.root, SumLevel);
        return std::move(m_out);
    }

private:
    Level level(std::int32_t index) const
    {
        const Term &t = m_node.terms[std::size_t(index)];
        switch (t.kind) {
        case Kind::Number:
            // A negative number prints with a leading minus and so binds like a negation: as a
            // base it must become (-2)^x. signbit also catches -0.0, which a comparison with zero
            // would miss.
            return std::signbit(t.value) ? UnaryLevel : PrimaryLevel;
        case Kind::Variable:
        case Kind::Call:
            return PrimaryLevel;
        case Kind::Negate:
            return UnaryLevel;
        case Kind::Power:
            return PowerLevel;
        case Kind::Product:
            return ProductLevel;
        case Kind::Sum:
            return SumLevel;
        }
        return PrimaryLevel;
    }

    // Operands after an operator also get parentheses when they begin with a sign: a*(-b).
    void operand(std::int32_t index, Level needed)
    {
        const Level has = level(index);
        // This matters in sums: UnaryLevel is stronger than the ProductLevel needed there, so a
        // minus a negated b would come out as a--b. Asking for PrimaryLevel forces a-(-b). Where
        // PowerLevel is needed the parentheses would come anyway.
        write(index, (has == UnaryLevel && needed > SumLevel) ? PrimaryLevel : needed);
    }

    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // That takes at most 24 characters, so the buffer cannot run out. It adds no terminating null,
    // hence the explicit length.
    void number(double value)
    {
        std::array<char, 32> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        m_out += QLatin1String(buffer.data(), result.ptr - buffer.data());
    }

    // Parentheses reset the context: the nested call asks for SumLevel, which every term
    // satisfies, so this branch is taken at most once per term.
    void write(std::int32_t index, Level needed)
    {
        if (level(index) < needed) {
            m_out += u'(';
            write(index, SumLevel);
            m_out += u')';
            return;
        }
        const Term &t = m_node.terms[std::size_t(index)];
        switch (t.kind) {
        case Kind::Number:
            // A named constant prints as its name, which keeps pi from turning into a row of
            // digits.
            if (t.constant == Constant::Pi)
                m_out += QLatin1String("pi");
            else if (t.constant == Constant::E)
                m_out += u'e';
            else
                number(t.value);
            return;
        case Kind::Variable:
            m_out += m_variables.value(t.variable);
            return;
        case Kind::Negate:
            m_out += u'-';
            // PowerLevel leaves -x^2 bare, since the power binds tighter than the sign, but gives
            // -(a*b) and -(-a) their parentheses.
            write(t.operands[0].term, PowerLevel);
            return;
        case Kind::Sum:
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                const Operand &o = t.operands[i];
                // The first operand needs no protection on its left, so a sum nested there prints
                // flat: (a+b)+c becomes a+b+c, which still adds in the same order.
                if (i == 0 && !o.inverse) {
                    write(o.term, SumLevel);
                    continue;
                }
                m_out += o.inverse ? u'-' : u'+';
                // ProductLevel puts a nested sum in parentheses. Without them a-(b+c) would print
                // as a-b+c and change its value.
                operand(o.term, ProductLevel);
            }
            return;
        case Kind::Product:
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                const Operand &o = t.operands[i];
                if (i == 0 && !o.inverse) {
                    write(o.term, ProductLevel);
                    continue;
                }
                // A leading divisor needs a visible numerator: the text starts with 1/a.
                if (i == 0)
                    m_out += u'1';
                m_out += o.inverse ? u'/' : u'*';
                // Later factors need more than ProductLevel, so a/(b*c) keeps its parentheses,
                // while a product in first place prints without them.
                operand(o.term, PowerLevel);
            }
            return;
        case Kind::Power:
            // The base must be primary, so (a^b)^c and (-2)^x are parenthesized. The exponent may
            // itself be a power, and a^(b^c) prints as a^b^c.
            write(t.operands[0].term, PrimaryLevel);
            m_out += u'^';
            operand(t.operands[1].term, PowerLevel);
            return;
        case Kind::Call:
            m_out += QLatin1String("np.");
            m_out += funcInfo(t.func).name;
            m_out += u'(';
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                if (i > 0)
                    m_out += u',';
                // Commas already separate the arguments, so even a sum needs no parentheses here.
                write(t.operands[i].term, SumLevel);
            }
            m_out += u')';
            return;
        }
    }

    const Node &m_node;
    const QStringList &m_variables;
    QString m_out;
};

// ---- Differentiation ------------------------------------------------------------------------

class Differentiator {
public:
    Differentiator(Node &node, std::int32_t variable) : m_node(node), m_variable(variable) {}

    // Returns the index of a term for the derivative, appended to the same node where needed.
    // Results are remembered per term, so a shared term is differentiated once and its derivative
    // is shared in turn, which later earns it a register.
    std::int32_t derivative(std::int32_t index)
    {
        if (std::size_t(index) < m_memo.size() && m_memo[std::size_t(index)] >= 0)
            return m_memo[std::size_t(index)];
        const std::int32_t result = differentiate(index);
        // Checked again after differentiate(), because the recursion may have resized m_memo, and
        // `index` may belong to a term that was itself made during differentiation.
        if (std::size_t(index) >= m_memo.size())
            m_memo.resize(std::size_t(index) + 1, -1);
        m_memo[std::size_t(index)] = result;
        return result;
    }

private:
    // A copy: the terms vector grows while a derivative is built.
    Term term(std::int32_t index) const { return m_node.terms[std::size_t(index)]; }

    // Appending keeps the indices of existing terms valid but can invalidate every reference into
    // the vector. Code that still needs a term after building another must copy it first.
    std::int32_t add(Term t)
    {
        m_node.terms.push_back(std::move(t));
        return std::int32_t(m_node.terms.size() - 1);
    }

    std::int32_t number(double value)
    {
        // 0 and 1 come up for every variable and constant; one term each serves them all.
        const bool zero = value == 0.0 && !std::signbit(value);
        // -0.0 compares equal to 0.0, so the sign test above keeps it from being replaced by the
        // shared zero; it gets a term of its own.
        if (zero && m_zero >= 0)
            return m_zero;
        if (value == 1.0 && m_one >= 0)
            return m_one;
        Term t;
        t.value = value;
        const std::int32_t index = add(std::move(t));
        if (zero)
            m_zero = index;
        else if (value == 1.0)
            m_one = index;
        return index;
    }

    // The value of a number, also of a negated one as the parser builds -2.
    std::optional<double> numberOf(std::int32_t index) const
    {
        const Term &t = m_node.terms[std::size_t(index)];
        if (t.kind == Kind::Number)
            return t.value;
        // Looks through one negation only. Named constants are numbers too, so folding pi yields a
        // plain number that prints as digits.
        if (t.kind == Kind::Negate && m_node.terms[std::size_t(t.operands[0].term)].kind == Kind::Number)
            return -m_node.terms[std::size_t(t.operands[0].term)].value;
        return std::nullopt;
    }

    bool isNumber(std::int32_t index, double value) const
    {
        const std::optional<double> v = numberOf(index);
        // The comparison also accepts -0.0 for 0.0, so both zeros are dropped from sums and absorb
        // products.
        return v && *v == value;
    }

    // Builds the term as given, without simplifying. The constructors below use it once nothing
    // folds, and balanced() uses it directly because its grouping has to survive.
    std::int32_t node(Kind kind, std::vector<Operand> operands, Func f = Func::Sin)
    {
        Term t;
        t.kind = kind;
        t.func = f;
        t.operands = std::move(operands);
        return add(std::move(t));
    }

    // The constructors below simplify trivially: they drop neutral elements, fold numbers and
    // let a zero factor absorb its product.

    std::int32_t negate(std::int32_t a)
    {
        // Zero is handled apart so that negating it does not create a -0.0.
        if (const std::optional<double> v = numberOf(a))
            return number(*v == 0.0 ? 0.0 : -*v);
        const Term &t = m_node.terms[std::size_t(a)];
        if (t.kind == Kind::Negate)
            return t.operands[0].term;
        if (t.kind == Kind::Product && !t.operands[0].inverse) {
            // -(2*x) is written -2*x
            if (const std::optional<double> v = numberOf(t.operands[0].term)) {
                // Copied before number() is called: that may append a term and leave `t` dangling.
                std::vector<Operand> operands = t.operands;
                operands[0] = Operand{number(-*v)};
                return node(Kind::Product, std::move(operands));
            }
        }
        return node(Kind::Negate, {Operand{a}});
    }

    // Zeros go first, whatever their sign in the sum; then come the cases of nothing left, one
    // operand left and only numbers left. For example 0 - b is reduced to the single inverse
    // operand b and returned as -b.
    std::int32_t sum(std::vector<Operand> operands)
    {
        std::erase_if(operands, [this](const Operand &o) { return isNumber(o.term, 0.0); });
        if (operands.empty())
            return number(0.0);
        if (operands.size() == 1)
            return operands[0].inverse ? negate(operands[0].term) : operands[0].term;
        if (std::optional<double> folded = fold(operands, true))
            return number(*folded);
        return node(Kind::Sum, std::move(operands));
    }

    std::int32_t product(std::vector<Operand> operands)
    {
        // Only a zero factor absorbs the product. A zero divisor is passed over, since dividing by
        // it does not give zero.
        for (const Operand &o : operands) {
            if (!o.inverse && isNumber(o.term, 0.0))
                return number(0.0);
        }
        std::erase_if(operands, [this](const Operand &o) { return isNumber(o.term, 1.0); });
        if (operands.empty())
            return number(1.0);
        // A lone divisor goes on instead of being returned, because it stands for 1/a. It either
        // folds, as 1/4 does to 0.25, or becomes a product with a leading divisor.
        if (operands.size() == 1 && !operands[0].inverse)
            return operands[0].term;
        if (std::optional<double> folded = fold(operands, false))
            return number(*folded);
        return node(Kind::Product, std::move(operands));
    }

    // The value of a sum or product made only of numbers, when it is finite and well defined.
    std::optional<double> fold(const std::vector<Operand> &operands, bool sum) const
    {
        double result = sum ? 0.0 : 1.0;
        for (const Operand &o : operands) {
            const std::optional<double> v = numberOf(o.term);
            if (!v)
                return std::nullopt;
            const Fault fault =
                sum ? checkedAdd(result, *v, o.inverse, result) : checkedMultiply(result, *v, o.inverse, result);
            // A fold that fails leaves the numbers standing as terms, so the fault shows up when
            // the derivative is evaluated and not while it is built.
            if (fault != Fault::None)
                return std::nullopt;
        }
        return result;
    }

    std::int32_t multiply(std::int32_t a, std::int32_t b) { return product({Operand{a}, Operand{b}}); }
    std::int32_t divide(std::int32_t a, std::int32_t b) { return product({Operand{a}, Operand{b, true}}); }
    std::int32_t plus(std::int32_t a, std::int32_t b) { return sum({Operand{a}, Operand{b}}); }
    std::int32_t minus(std::int32_t a, std::int32_t b) { return sum({Operand{a}, Operand{b, true}}); }
    std::int32_t square(std::int32_t a) { return power(a, number(2.0)); }

    // An exponent of 1 or 0 is resolved before anything else, so the derivative of x^2, built as
    // 2*x^1, ends up as 2*x. An exponent of 0 gives 1 for any base.
    std::int32_t power(std::int32_t base, std::int32_t exponent)
    {
        if (isNumber(exponent, 1.0))
            return base;
        if (isNumber(exponent, 0.0))
            return number(1.0);
        const std::optional<double> b = numberOf(base);
        const std::optional<double> x = numberOf(exponent);
        double folded = 0.0;
        if (b && x && checkedPower(*b, *x, folded) == Fault::None)
            return number(folded);
        return node(Kind::Power, {Operand{base}, Operand{exponent}});
    }

    // Folds a call on a number, such as cos(0) to 1. If the checked call reports a fault, the call
    // stays in the tree as it is.
    std::int32_t call(Func f, std::int32_t a)
    {
        double folded = 0.0;
        if (const std::optional<double> v = numberOf(a); v && checkedCall(f, *v, folded) == Fault::None)
            return number(folded);
        return node(Kind::Call, {Operand{a}}, f);
    }

    std::int32_t differentiate(std::int32_t index)
    {
        const Term t = term(index);
        switch (t.kind) {
        case Kind::Number:
            return number(0.0);
        case Kind::Variable:
            return number(t.variable == m_variable ? 1.0 : 0.0);
        case Kind::Negate:
            return negate(derivative(t.operands[0].term));
        case Kind::Sum: {
            std::vector<Operand> terms;
            terms.reserve(t.operands.size());
            // The inverse flag carries over, so (a-b)' becomes a'-b'.
            for (const Operand &o : t.operands)
                terms.push_back(Operand{derivative(o.term), o.inverse});
            return sum(std::move(terms));
        }
        case Kind::Product:
            // A regrouped product has at most productChunk operands, so the second pass through
            // here takes the product rule and the recursion ends.
            if (t.operands.size() > longProduct)
                return derivative(balanced(t.operands));
            return productRule(t.operands);
        case Kind::Power:
            return powerRule(t.operands[0].term, t.operands[1].term, index);
        case Kind::Call:
            return chainRule(t, index);
        }
        return number(0.0);
    }

    // The product rule writes every factor once per term, so a long product is regrouped into
    // a tree of short ones first: the work stays linear and the depth logarithmic.
    static constexpr std::size_t longProduct = 8;
    // Must stay at 2 or more, or balanced() would not get shorter from round to round, and must
    // not exceed longProduct, or the groups would be regrouped again without end.
    static constexpr std::size_t productChunk = 4;

    // Twenty factors become five groups, those become two, and the two form the top product.
    // Divisors keep their flag inside their group and the groups themselves are plain factors, so
    // the value is the same up to rounding.
    std::int32_t balanced(const std::vector<Operand> &operands)
    {
        if (operands.size() <= productChunk)
            return node(Kind::Product, operands);
        std::vector<Operand> groups;
        for (std::size_t i = 0; i < operands.size(); i += productChunk) {
            const auto first = operands.begin() + std::ptrdiff_t(i);
            const auto last = operands.begin() + std::ptrdiff_t(std::min(operands.size(), i + productChunk));
            groups.push_back(Operand{node(Kind::Product, std::vector<Operand>(first, last))});
        }
        return balanced(groups);
    }

    std::int32_t productRule(const std::vector<Operand> &operands)
    {
        std::vector<Operand> terms;
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const std::int32_t d = derivative(operands[i].term);
            // A factor that does not depend on the variable adds nothing, so no copy of the
            // product is built for it. If this holds for all factors, the empty sum below gives 0.
            if (isNumber(d, 0.0))
                continue;
            std::vector<Operand> factors = operands;
            if (!operands[i].inverse) {
                factors[i] = Operand{d};
                terms.push_back(Operand{product(std::move(factors))});
            } else {
                // (1/a)' = -a'/a^2, written a'/a/a in place of the divisor
                factors[i] = Operand{d};
                const auto next = factors.begin() + std::ptrdiff_t(i) + 1;
                factors.insert(next, 2, Operand{operands[i].term, true});
                // The minus sign of the rule is expressed by subtracting the term: for b/a with
                // constant b the sum is left with just -(b*a'/a/a).
                terms.push_back(Operand{product(std::move(factors)), true});
            }
        }
        return sum(std::move(terms));
    }

    // (u^v)' in general form; the simpler forms where u or v does not depend on the variable.
    std::int32_t powerRule(std::int32_t u, std::int32_t v, std::int32_t self)
    {
        // `self` is the term of the power being differentiated. The rules refer to it again
        // instead of building a second copy, so its value is computed once.
        const std::int32_t du = derivative(u);
        const std::int32_t dv = derivative(v);
        const bool constantBase = isNumber(du, 0.0);
        const bool constantExponent = isNumber(dv, 0.0);
        if (constantBase && constantExponent)
            return number(0.0);
        // Taken before any logarithm is built: x^3 gives 3*x^2, which also has a value for
        // negative x, where log(x) has none.
        if (constantExponent)
            return product({Operand{v}, Operand{power(u, minus(v, number(1.0)))}, Operand{du}});
        const std::int32_t logU = call(Func::Log, u);
        // For 2^x this gives 2^x times the folded number log(2), as x' = 1 drops out of the
        // product.
        if (constantBase)
            return product({Operand{self}, Operand{logU}, Operand{dv}});
        return multiply(self, plus(multiply(dv, logU), product({Operand{v}, Operand{du}, Operand{u, true}})));
    }

    // max(u1, ..., un) as a chain of max(m, u) with m the maximum so far, each step
    // differentiated as (m' + u' + sign(m - u)(m' - u'))/2: the derivative of the larger
    // argument, their mean at a tie; min likewise with the sign turned.
    std::int32_t extremumRule(const Term &t)
    {
        const bool max = t.func == Func::Max;
        // `extreme` and `d` are the extremum of the arguments seen so far and its derivative. With
        // a single argument the loop does not run and its derivative is the result.
        std::int32_t extreme = t.operands[0].term;
        std::int32_t d = derivative(extreme);
        for (std::size_t i = 1; i < t.operands.size(); ++i) {
            const std::int32_t u = t.operands[i].term;
            const std::int32_t du = derivative(u);
            // While all arguments so far are constant `d` stays 0, and no sign term is needed.
            if (!isNumber(d, 0.0) || !isNumber(du, 0.0)) {
                // For max(x,3) at x = 5 the sign is 1 and the result (1+0+1)/2 = 1; at x = 1 it is
                // (1+0-1)/2 = 0, and at x = 3 it is 0.5.
                const std::int32_t side = multiply(call(Func::Sign, minus(extreme, u)), minus(d, du));
                d = divide(max ? plus(plus(d, du), side) : minus(plus(d, du), side), number(2.0));
            }
            // The new extremum is needed only for comparing with a further argument, so the last
            // step does not build it.
            if (i + 1 < t.operands.size())
                extreme = node(Kind::Call, {Operand{extreme}, Operand{u}}, t.func);
        }
        return d;
    }

    // The derivatives of the functions of several arguments.
    std::int32_t multiArgumentRule(const Term &t, std::int32_t self)
    {
        switch (t.func) {
        case Func::Min:
        case Func::Max:
            return extremumRule(t);
        case Func::Sum:
        case Func::Mean: {
            std::vector<Operand> terms;
            terms.reserve(t.operands.size());
            for (const Operand &o : t.operands)
                terms.push_back(Operand{derivative(o.term)});
            const std::int32_t total = sum(std::move(terms));
            return t.func == Func::Sum ? total : divide(total, number(double(t.operands.size())));
        }
        case Func::Prod: {
            std::vector<Operand> factors;
            factors.reserve(t.operands.size());
            for (const Operand &o : t.operands)
                factors.push_back(Operand{o.term});
            // Regrouped like a long Product term, and for the same reason.
            if (factors.size() > longProduct)
                return derivative(balanced(factors));
            return productRule(factors);
        }
        case Func::Hypot: {
            // (a a' + b b') / hypot(a, b)
            const std::int32_t a = t.operands[0].term;
            const std::int32_t b = t.operands[1].term;
            return divide(plus(multiply(a, derivative(a)), multiply(b, derivative(b))), self);
        }
        case Func::Mod:
        case Func::Fmod: {
            // a - b q with q = floor(a/b) (trunc for fmod), which is flat: a' - q b'
            const std::int32_t a = t.operands[0].term;
            const std::int32_t b = t.operands[1].term;
            const std::int32_t q = call(t.func == Func::Mod ? Func::Floor : Func::Trunc, divide(a, b));
            return minus(derivative(a), multiply(q, derivative(b)));
        }
        default:
            break;
        }
        return number(0.0); // round(x, decimals) and count are flat
    }

    std::int32_t chainRule(const Term &t, std::int32_t self)
    {
        const std::int32_t u = t.operands[0].term;
        if (t.func == Func::Pow)
            return powerRule(u, t.operands[1].term, self);
        // Atan2 is kept out because it has its own rule below. The isVariadic() test sends a
        // variadic function here even when it is called with one argument, where the operand count
        // alone would not.
        if (t.func != Func::Atan2 && (t.operands.size() > 1 || isVariadic(t.func)))
            return multiArgumentRule(t, self);
        const std::int32_t du = derivative(u);
        if (t.func == Func::Atan2) {
            // atan2(y, x)' = (x*y' - y*x') / (x^2 + y^2)
            const std::int32_t x = t.operands[1].term;
            const std::int32_t dx = derivative(x);
            if (isNumber(du, 0.0) && isNumber(dx, 0.0))
                return number(0.0);
            return divide(minus(multiply(x, du), multiply(u, dx)), plus(square(x), square(u)));
        }
        // A constant argument ends here, so the rules below build no terms that a zero factor
        // would discard again.
        if (isNumber(du, 0.0))
            return number(0.0);
        // Each case is the derivative of the function at u times du. Where that derivative
        // contains the function value itself, as for Exp, Sqrt, Abs and Cbrt, `self` is used so
        // that the value is shared.
        switch (t.func) {
        case Func::Sin:
            return multiply(call(Func::Cos, u), du);
        case Func::Cos:
            return negate(multiply(call(Func::Sin, u), du));
        case Func::Tan:
            return divide(du, square(call(Func::Cos, u)));
        case Func::Asin:
            return divide(du, call(Func::Sqrt, minus(number(1.0), square(u))));
        case Func::Acos:
            return negate(divide(du, call(Func::Sqrt, minus(number(1.0), square(u)))));
        case Func::Atan:
            return divide(du, plus(number(1.0), square(u)));
        case Func::Sinh:
            return multiply(call(Func::Cosh, u), du);
        case Func::Cosh:
            return multiply(call(Func::Sinh, u), du);
        case Func::Tanh:
            return divide(du, square(call(Func::Cosh, u)));
        case Func::Exp:
            return multiply(self, du);
        case Func::Log:
            return divide(du, u);
        case Func::Log10:
            return product({Operand{du}, Operand{u, true}, Operand{number(std::log(10.0)), true}});
        case Func::Log2:
            return product({Operand{du}, Operand{u, true}, Operand{number(std::log(2.0)), true}});
        case Func::Sqrt:
            return product({Operand{du}, Operand{number(2.0), true}, Operand{self, true}});
        case Func::Abs:
            // u/|u| is the sign of u: -3/3 = -1. At u = 0 this divides zero by zero, so the
            // derivative has no value there.
            return product({Operand{du}, Operand{u}, Operand{self, true}});
        case Func::Floor:
        case Func::Ceil:
        case Func::Trunc:
        case Func::Round:
        case Func::Sign:
            return number(0.0); // flat almost everywhere
        case Func::Cbrt:
            // The derivative is u'/(3*cbrt(u)^2); at u = 8 with u' = 1 that is 1/3/4, or 1/12.
            return product({Operand{du}, Operand{number(3.0), true}, Operand{square(self), true}});
        case Func::Asinh:
            return divide(du, call(Func::Sqrt, plus(square(u), number(1.0))));
        case Func::Acosh:
            return divide(du, call(Func::Sqrt, minus(square(u), number(1.0))));
        case Func::Atanh:
            return divide(du, minus(number(1.0), square(u)));
        default:
            break;
        }
        return number(0.0);
    }

    Node &m_node;
    std::int32_t m_variable;
    // Maps a term to the term of its derivative; -1 or an index past the end means it is not known
    // yet.
    std::vector<std::int32_t> m_memo;
    std::int32_t m_zero = -1;
    std::int32_t m_one = -1;
};

} // namespace
} // namespace detail

// Copies share one tree through m_root, which the methods below only read. A program that was
// moved from has no tree, and the methods check for that.
Program::Program() = default;
Program::Program(const Program &) = default;
Program &Program::operator=(const Program &) = default;
Program::Program(Program &&) noexcept = default;
Program &Program::operator=(Program &&) noexcept = default;
Program::~Program() = default;

// Parses first and generates code second, since the generator needs the finished tree. Its
// register assignment also serves the checked evaluator. On a parse error no program is made.
Expected<Program> Program::compile(QStringView text, const QStringList &variables)
{
    auto node = std::make_shared<detail::Node>();
    if (std::optional<Error> error = detail::parseTree(text, variables, *node))
        return std::move(*error);
    node->hasText = true;
    detail::CodeGenerator(*node).generate();
    Program program;
    program.m_root = std::move(node);
    program.m_variables = variables;
    return program;
}

Expected<double> Program::evaluate(std::span<const double> values) const
{
    if (!m_root) // moved from
        return Error{QCoreApplication::translate("quenth", "expression is empty"), std::nullopt};
    // The count must match exactly here, while evaluateUnchecked() only insists on enough values.
    if (qsizetype(values.size()) != m_variables.size()) {
        return Error{QCoreApplication::translate("quenth", "expected %1 values, got %2")
                         .arg(QString::number(m_variables.size()), QString::number(values.size())),
                     std::nullopt};
    }
    // The registers and the failure live in this local object, so an evaluation leaves nothing
    // behind in the program.
    detail::CheckedEvaluator evaluator(*m_root, values);
    double result = 0.0;
    if (!evaluator.evaluate(m_root->root, result))
        return evaluator.error();
    return result;
}

// Has no way to report an error: a missing tree or too few values give NaN, and surplus values are
// ignored.
double Program::evaluateUnchecked(std::span<const double> values) const noexcept
{
    if (!m_root || qsizetype(values.size()) < m_variables.size())
        return std::nan("");
    // Programs that need up to 128 doubles for stack and registers together run without a heap
    // allocation.
    constexpr int inlineMemory = 128;
    const int needed = m_root->stackSize + m_root->registerCount;
    if (needed <= inlineMemory) {
        std::array<double, inlineMemory> memory;
        return detail::run(*m_root, values, memory.data());
    }
    const std::unique_ptr<double[]> memory(new double[std::size_t(needed)]);
    return detail::run(*m_root, values, memory.get());
}

// Returns a program of its own over the same variables, so it takes the same values as this one
// and can be differentiated again.
Program Program::derivative(qsizetype index) const
{
    if (!m_root) // moved from
        return *this;
    auto node = std::make_shared<detail::Node>();
    // Copying the whole vector keeps all indices valid, so the new terms can refer to the old ones
    // while this program's tree stays as it is.
    node->terms = m_root->terms;
    // An index out of range becomes -1, which matches no variable, so the result is the constant
    // 0.
    const std::int32_t variable = (index >= 0 && index < m_variables.size()) ? std::int32_t(index) : -1;
    node->root = detail::Differentiator(*node, variable).derivative(m_root->root);
    // Runs after differentiation, when the root is final. Terms of the original that the
    // derivative does not use are not reached from that root and get no code.
    detail::CodeGenerator(*node).generate();
    Program program;
    program.m_root = std::move(node);
    program.m_variables = m_variables;
    return program;
}

// Asks whether the variable occurs in the tree, not whether it affects the value: x-x depends on
// x. An index that no variable has gives false.
bool Program::dependsOn(qsizetype index) const
{
    if (!m_root)
        return false;
    std::vector<bool> seen(m_root->terms.size(), false);
    std::vector<std::int32_t> pending{m_root->root};
    while (!pending.empty()) {
        const detail::Term &t = m_root->terms[std::size_t(pending.back())];
        pending.pop_back();
        if (t.kind == detail::Kind::Variable && t.variable == index)
            return true;
        for (const detail::Operand &o : t.operands) {
            // Marked when pushed, not when visited, so a term that several operands share is put
            // on the list once.
            if (!seen[std::size_t(o.term)]) {
                seen[std::size_t(o.term)] = true;
                pending.push_back(o.term);
            }
        }
    }
    return false;
}

// shape() converts between the two enumerations by number, so their values have to agree.
static_assert(int(Program::Shape::Kind::Call) == int(detail::Kind::Call)
              && int(Program::Shape::Kind::Sum) == int(detail::Kind::Sum));

Program::Shape Program::shape() const
{
    Shape shape;
    if (!m_root)
        return shape;
    // A post-order walk: chains that the parser extends in place refer to terms made after them.
    std::vector<int> index(m_root->terms.size(), -1);
    // Each entry holds a term and the number of its next operand to visit. This explicit stack
    // takes the place of recursion.
    std::vector<std::pair<std::int32_t, std::size_t>> pending{{m_root->root, 0}};
    while (!pending.empty()) {
        auto &[term, next] = pending.back();
        const detail::Term &t = m_root->terms[std::size_t(term)];
        if (next < t.operands.size()) {
            const std::int32_t operand = t.operands[next++].term;
            // An operand that already has its place in the output is not visited again, so a
            // shared term appears once. The emplace_back() may move the entries and invalidate
            // `term` and `next`, so the loop must start over before using them again.
            if (index[std::size_t(operand)] < 0)
                pending.emplace_back(operand, 0);
            continue;
        }
        if (index[std::size_t(term)] < 0) {
            Shape::Term out;
            out.kind = Shape::Kind(int(t.kind));
            out.value = t.kind == detail::Kind::Number ? t.value : 0.0;
            out.variable = t.kind == detail::Kind::Variable ? t.variable : -1;
            if (t.kind == detail::Kind::Call)
                out.function = QString(detail::funcInfo(t.func).name);
            // All operands have their output index by now, so a term refers only to earlier
            // entries and the root comes last: x*2 yields x, 2 and then the product.
            for (const detail::Operand &o : t.operands)
                out.operands.push_back(Shape::Operand{index[std::size_t(o.term)], o.inverse});
            shape.terms.push_back(std::move(out));
            index[std::size_t(term)] = int(shape.terms.size() - 1);
        }
        pending.pop_back();
    }
    return shape;
}

QString Program::text() const
{
    // The text of a derivative writes out every use of a shared term, so it is made only when
    // asked for.
    if (!m_root)
        return QString();
    if (m_root->hasText)
        return m_root->text;
    // The result is not kept, so each call for such a program prints the tree anew.
    return detail::Printer(*m_root, m_variables).print();
}

} // namespace quenth

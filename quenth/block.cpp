// Block evaluation of compiled programs: several programs merged into one table of terms (each
// distinct subexpression once), split into the terms that depend on the point variable, which
// become array steps over a block of points, and those that do not, which are computed once per
// call.

#include "arraymath.h"
#include "expression_p.h"

#include <Eigen/Core>

#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace quenth {
namespace detail {

namespace {

// Points per array step: the arrays of a model and its derivatives stay in the first-level cache.
constexpr Eigen::Index blockPoints = 256;

} // namespace

// A value the steps read: an array of the workspace, the block of points itself, or a scalar
// (the value of a term that does not depend on the point variable).
struct Ref {
    enum class Kind : std::uint8_t { Scalar, Slot, Points };
    Kind kind = Kind::Scalar;
    // A scalar index of -1 names no term: it stands for the neutral operand that Runner::with
    // supplies. Points does not use the index.
    std::int32_t index = 0; // Scalar: the term; Slot: the array
};

// The powers with an operation of their own are those emitPower picks for a constant exponent;
// other exponents go through Power.
enum class StepOp : std::uint8_t {
    Negate,
    Add,
    Subtract,
    Multiply,
    Divide,
    Reciprocal,
    Square,
    Cube,
    Fourth,
    SquareRoot, // x^0.5
    Power,
    Call1,
    Call2,
    CallN, // a variadic function of more than two arguments, point by point
};

// One array operation over a block. Steps run in the order they were written, since a later one
// may read the target of an earlier one or reuse its array. A step with one operand leaves b at
// its default, which would name scalar 0, so its case in Runner::execute must not read b.
struct Step {
    StepOp op;
    Func func = Func::Sin;
    std::int32_t target = 0; // the array written
    Ref a;
    Ref b;
    std::vector<Ref> arguments; // CallN
};

// A distinct term of the merged table. Fields that do not belong to its kind keep fixed values, so
// that equal terms also get equal keys in Merger::intern.
struct BlockTerm {
    Kind kind = Kind::Number;
    Func func = Func::Sin;
    std::int32_t variable = -1;
    double value = 0.0;
    std::vector<Operand> operands; // terms of this table
    bool varying = false; // depends on the point variable
};

// The result of BlockProgram::compile. Evaluation only reads it: what changes during a call lives
// in the scalars and in the caller's workspace.
struct BlockCode {
    std::vector<BlockTerm> terms; // every operand before the terms that use it
    std::vector<std::int32_t> uniform; // the terms computed once per call, in order
    std::vector<Step> steps;
    // The most arrays in use at once, not the number of varying terms, because StepWriter hands
    // released arrays out again.
    int slot_count = 0;
    std::vector<Ref> outputs;
    qsizetype variable_count = 0;
    qsizetype point_variable = 0;
};

namespace {

// ---- Merging the programs -------------------------------------------------------------------

class Merger {
public:
    explicit Merger(BlockCode &code) : m_code(code) {}

    // The index in the merged table of term `root` of `node`.
    std::int32_t add(const Node &node, std::int32_t root)
    {
        // Every operand is merged before the term that uses it: a post-order walk (chains that the
        // parser extends in place refer to terms made after them, so index order would not do).
        std::vector<std::int32_t> merged(node.terms.size(), -1);
        std::vector<std::pair<std::int32_t, std::size_t>> pending{{root, 0}}; // term, next operand
        while (!pending.empty()) {
            // These are references into the vector. The emplace_back below may move its elements,
            // so neither name may be used after it; that is why next is advanced before the push
            // and the loop continues right after it.
            auto &[index, next] = pending.back();
            const Term &t = node.terms[std::size_t(index)];
            if (next < t.operands.size()) {
                const std::int32_t operand = t.operands[next++].term;
                // An operand shared by several terms of the node is walked once; later users find
                // its index here.
                if (merged[std::size_t(operand)] < 0)
                    pending.emplace_back(operand, 0);
                continue;
            }
            if (merged[std::size_t(index)] < 0)
                merged[std::size_t(index)] = intern(t, merged);
            pending.pop_back();
        }
        return merged[std::size_t(root)];
    }

private:
    // A term as its kind, function, variable, value and operands packed into 64-bit words, for
    // a hash of the distinct terms.
    using Key = std::vector<std::uint64_t>;

    // The hash only picks the bucket, and the full keys are then compared, so a collision costs
    // time but never merges two different terms.
    struct KeyHash {
        std::size_t operator()(const Key &key) const noexcept
        {
            std::uint64_t h = 0x9e3779b97f4a7c15ULL;
            for (std::uint64_t word : key)
                h = (h ^ word) * 0x100000001b3ULL + (h >> 29);
            return std::size_t(h);
        }
    };

    // Returns the index of an equal term already in the table, or appends this one. All operands
    // must have their entry in `merged` by now. As m_index lives as long as the Merger,
    // subexpressions are shared between programs too, not just within one.
    std::int32_t intern(const Term &t, const std::vector<std::int32_t> &merged)
    {
        BlockTerm term;
        term.kind = t.kind;
        term.func = t.kind == Kind::Call ? t.func : Func::Sin;
        term.variable = t.kind == Kind::Variable ? t.variable : -1;
        term.value = t.kind == Kind::Number ? t.value : 0.0;
        Key key;
        key.reserve(2 + t.operands.size());
        // The kind takes the lowest byte, the function starts at bit 8 and the variable fills the
        // upper half. The cast through uint32_t keeps the sign bits of -1 from spilling over the
        // rest.
        key.push_back(std::uint64_t(term.kind) | std::uint64_t(term.func) << 8
                      | std::uint64_t(std::uint32_t(term.variable)) << 32);
        // Comparing bits instead of values keeps 0.0 and -0.0 apart, which matters under a
        // division, and lets a NaN match itself.
        key.push_back(std::bit_cast<std::uint64_t>(term.value));
        for (const Operand &o : t.operands) {
            const std::int32_t operand = merged[std::size_t(o.term)];
            term.operands.push_back(Operand{operand, o.inverse});
            // The lowest bit holds the inverse mark: operand 5 gives 10 when plain and 11 when
            // inverse. Operands stay in their order, so a+b and b+a remain two terms, each
            // evaluated in its own order.
            key.push_back(std::uint64_t(std::uint32_t(operand)) << 1 | std::uint64_t(o.inverse));
        }
        const auto found = m_index.find(key);
        if (found != m_index.end())
            return found->second;
        m_code.terms.push_back(std::move(term));
        const auto index = std::int32_t(m_code.terms.size() - 1);
        m_index.emplace(std::move(key), index);
        return index;
    }

    BlockCode &m_code;
    std::unordered_map<Key, std::int32_t, KeyHash> m_index;
};

// ---- Array steps ----------------------------------------------------------------------------

class StepWriter {
public:
    // Both arguments are kept by reference and must outlive the writer. The table of terms must be
    // complete and its varying flags set before write() runs.
    StepWriter(BlockCode &code, const std::vector<bool> &isOutput) : m_code(code), m_is_output(isOutput) {}

    void write()
    {
        const std::size_t count = m_code.terms.size();
        // The last term that reads each term, so that its array can serve later terms.
        m_last_use.assign(count, -1);
        // Users are visited in ascending order, so the last assignment that stays is the highest
        // index. A term nobody reads keeps -1.
        for (std::size_t i = 0; i < count; ++i) {
            for (const Operand &o : m_code.terms[i].operands)
                m_last_use[std::size_t(o.term)] = std::int32_t(i);
        }
        m_refs.assign(count, Ref{});
        for (std::size_t i = 0; i < count; ++i) {
            const BlockTerm &t = m_code.terms[i];
            // Because operands come first in the table, the uniform list is already in a valid
            // order of evaluation.
            if (!t.varying) {
                m_refs[i] = Ref{Ref::Kind::Scalar, std::int32_t(i)};
                m_code.uniform.push_back(std::int32_t(i));
                continue;
            }
            // Only the point variable is a varying variable, so its users read the caller's points
            // directly and no array is spent on a copy.
            if (t.kind == Kind::Variable) {
                m_refs[i] = Ref{Ref::Kind::Points, 0};
                continue;
            }
            // The target is taken before the operands are released, so it never shares an array
            // with one of them. Steps rely on this: a sum overwrites its target while further
            // operands are still to be read, and blockExp reads its argument again after writing.
            // For a*exp(x), exp(x) gets array 0 and the product array 1; only then is array 0
            // free.
            const std::int32_t slot = allocate();
            m_refs[i] = Ref{Ref::Kind::Slot, slot};
            emitTerm(t, slot);
            for (const Operand &o : t.operands)
                release(o.term, std::int32_t(i));
        }
    }

    const std::vector<Ref> &refs() const { return m_refs; }

private:
    // Prefers the array released last and raises the count only when none is free.
    std::int32_t allocate()
    {
        if (!m_free.empty()) {
            const std::int32_t slot = m_free.back();
            m_free.pop_back();
            return slot;
        }
        return m_code.slot_count++;
    }

    void release(std::int32_t term, std::int32_t user)
    {
        const Ref &ref = m_refs[std::size_t(term)];
        // Scalars and the points own no array. The array of an output must last until evaluate has
        // copied it at the end of the block, and others until their last reader is done.
        if (ref.kind != Ref::Kind::Slot || m_is_output[std::size_t(term)] || m_last_use[std::size_t(term)] != user)
            return;
        // A term may read the same operand twice, as x*x does with one merged operand. Without
        // this check its array would be listed as free twice and then given to two live terms.
        if (std::find(m_free.begin(), m_free.end(), ref.index) == m_free.end())
            m_free.push_back(ref.index);
    }

    void step(StepOp op, std::int32_t target, Ref a, Ref b = Ref{}, Func f = Func::Sin)
    {
        m_code.steps.push_back(Step{op, f, target, a, b, {}});
    }

    // The value of a literal or of a negated literal, so that an exponent held as the negation of
    // 1 counts as -1. Any other term gives nothing, even when it is uniform, since its value is
    // known only at evaluation.
    std::optional<double> constantOf(std::int32_t term) const
    {
        const BlockTerm &t = m_code.terms[std::size_t(term)];
        if (t.kind == Kind::Number)
            return t.value;
        if (t.kind == Kind::Negate && m_code.terms[std::size_t(t.operands[0].term)].kind == Kind::Number)
            return -m_code.terms[std::size_t(t.operands[0].term)].value;
        return std::nullopt;
    }

    void emitPower(std::int32_t target, std::int32_t base, std::int32_t exponent)
    {
        const Ref a = m_refs[std::size_t(base)];
        // The short forms are for a varying base. With a scalar base it is the exponent that
        // varies, and the general step handles that.
        if (a.kind != Ref::Kind::Scalar) {
            if (const std::optional<double> k = constantOf(exponent)) {
                const StepOp op = *k == 2.0 ? StepOp::Square
                    : *k == 3.0             ? StepOp::Cube
                    : *k == 4.0             ? StepOp::Fourth
                    : *k == -1.0            ? StepOp::Reciprocal
                    : *k == 0.5             ? StepOp::SquareRoot
                                            : StepOp::Power;
                // A constant such as 2.5, or one that is NaN, matches no short form and falls
                // through to the general step, which reads the exponent as a scalar.
                if (op != StepOp::Power) {
                    step(op, target, a);
                    return;
                }
            }
        }
        step(StepOp::Power, target, a, m_refs[std::size_t(exponent)]);
    }

    void emitTerm(const BlockTerm &t, std::int32_t target)
    {
        const auto ref = [this](const Operand &o) { return m_refs[std::size_t(o.term)]; };
        switch (t.kind) {
        case Kind::Number:
        case Kind::Variable:
            return; // never varying arrays of their own
        case Kind::Negate:
            step(StepOp::Negate, target, ref(t.operands[0]));
            return;
        case Kind::Sum:
        case Kind::Product: {
            const bool sum = t.kind == Kind::Sum;
            const StepOp forward = sum ? StepOp::Add : StepOp::Multiply;
            const StepOp inverse = sum ? StepOp::Subtract : StepOp::Divide;
            // Left to right, as the scalar code computes: the first operand (negated or inverted
            // when it is marked so), then each further one into the target in place.
            std::size_t next = 1;
            const Operand &first = t.operands[0];
            // For operands -a, b, -c of a sum this writes target = -a, then target + b, then
            // target - c. For a, -b, c it starts with target = a - b and goes on with + c. Keeping
            // this order keeps the rounding of the scalar code.
            if (first.inverse) {
                step(sum ? StepOp::Negate : StepOp::Reciprocal, target, ref(first));
            } else if (t.operands.size() > 1) {
                step(t.operands[1].inverse ? inverse : forward, target, ref(first), ref(t.operands[1]));
                next = 2;
            } else {
                // Index -1 makes Runner::with supply 0 for the sum and 1 for the product, so the
                // step just copies the operand.
                step(forward, target, ref(first), Ref{Ref::Kind::Scalar, -1}); // x*1 or x+0
            }
            // Reading and writing the same array is fine here because these four operations work
            // element by element.
            const Ref self{Ref::Kind::Slot, target};
            for (; next < t.operands.size(); ++next)
                step(t.operands[next].inverse ? inverse : forward, target, self, ref(t.operands[next]));
            return;
        }
        case Kind::Power:
            emitPower(target, t.operands[0].term, t.operands[1].term);
            return;
        case Kind::Call:
            if (t.operands.size() == 1) {
                step(StepOp::Call1, target, ref(t.operands[0]), Ref{}, t.func);
            } else if (t.func == Func::Pow) {
                emitPower(target, t.operands[0].term, t.operands[1].term);
            } else if (t.operands.size() == 2) {
                step(StepOp::Call2, target, ref(t.operands[0]), ref(t.operands[1]), t.func);
            } else {
                // The arguments are added to the step just appended, so no other step may be
                // written in between.
                step(StepOp::CallN, target, Ref{}, Ref{}, t.func);
                for (const Operand &o : t.operands)
                    m_code.steps.back().arguments.push_back(ref(o));
            }
            return;
        }
    }

    BlockCode &m_code;
    const std::vector<bool> &m_is_output;
    std::vector<std::int32_t> m_last_use;
    std::vector<Ref> m_refs;
    std::vector<std::int32_t> m_free;
};

// ---- Evaluation -----------------------------------------------------------------------------

double uniformValue(const BlockTerm &t, const std::vector<double> &scalars, std::span<const double> values)
{
    const auto at = [&](std::size_t k) { return scalars[std::size_t(t.operands[k].term)]; };
    switch (t.kind) {
    case Kind::Number:
        return t.value;
    case Kind::Variable:
        return values[std::size_t(t.variable)];
    case Kind::Negate:
        return -at(0);
    case Kind::Sum: {
        double r = t.operands[0].inverse ? -at(0) : at(0);
        for (std::size_t k = 1; k < t.operands.size(); ++k)
            r = t.operands[k].inverse ? r - at(k) : r + at(k);
        return r;
    }
    case Kind::Product: {
        double r = t.operands[0].inverse ? 1.0 / at(0) : at(0);
        for (std::size_t k = 1; k < t.operands.size(); ++k)
            r = t.operands[k].inverse ? r / at(k) : r * at(k);
        return r;
    }
    case Kind::Power:
        return std::pow(at(0), at(1));
    case Kind::Call:
        if (t.operands.size() == 1)
            return applyUnchecked(t.func, at(0));
        if (t.operands.size() == 2)
            return applyUnchecked(t.func, at(0), at(1));
        {
            std::vector<double> arguments;
            for (std::size_t k = 0; k < t.operands.size(); ++k)
                arguments.push_back(at(k));
            return applyVariadic(t.func, arguments.data(), arguments.size());
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

using Array = Eigen::Map<Eigen::ArrayXd>;
using ConstArray = Eigen::Map<const Eigen::ArrayXd>;

template <typename Target, typename Expression>
void assign(Target &target, const Expression &expression)
{
    // An expression of scalars alone is a plain double, which an array cannot be assigned from. It
    // does occur: in a + b + x with uniform a and b, the first step adds two scalars and fills the
    // whole target with the sum.
    if constexpr (std::is_arithmetic_v<Expression>)
        target.setConstant(expression);
    else
        target = expression;
}

// exp and log of a block through Eigen's vectorised functions, with the arguments where those
// differ from the C library (results below the smallest normal number) done again by the latter.
void blockExp(Array &target, const ConstArray &x)
{
    // The argument is read again below, so target and x must not share memory.
    target = x.exp();
    // The first pass over the block is cheap and usually spares the loop. The limit lies just
    // above the logarithm of the smallest normal number, about -708.4, so that every argument with
    // a subnormal result is included.
    if ((x < -708.0).any()) {
        for (Eigen::Index i = 0; i < x.size(); ++i) {
            if (x[i] < -708.0)
                target[i] = std::exp(x[i]);
        }
    }
}

void blockLog(Array &target, const ConstArray &x)
{
    target = x.log();
    constexpr double smallest = std::numeric_limits<double>::min();
    // Only positive subnormal arguments are done again; zero, negative numbers and NaN keep the
    // result of Eigen.
    if ((x < smallest && x > 0.0).any()) {
        for (Eigen::Index i = 0; i < x.size(); ++i) {
            if (x[i] < smallest && x[i] > 0.0)
                target[i] = std::log(x[i]);
        }
    }
}

// Executes the steps on one block at a time. The memory must hold slot_count arrays of blockPoints
// values, and the memory, code and scalars must outlive the runner.
class Runner {
public:
    Runner(const BlockCode &code, double *memory, const std::vector<double> &scalars)
        : m_code(code), m_memory(memory), m_scalars(scalars)
    {}

    void run(const double *points, Eigen::Index count)
    {
        m_points = points;
        m_count = count;
        for (const Step &s : m_code.steps)
            execute(s);
    }

    // Valid until the next run() overwrites it. Arrays always start blockPoints apart, also in a
    // last block that is shorter, where only the first m_count values count.
    ConstArray array(std::int32_t slot) const { return ConstArray(m_memory + slot * blockPoints, m_count); }

private:
    Array target(std::int32_t slot) const { return Array(m_memory + slot * blockPoints, m_count); }

    // Calls f with the operand: a double for a scalar, an array expression otherwise. The scalar
    // of index -1 is the neutral operand of a one-operand sum or product.
    template <typename F>
    void with(const Ref &r, bool product, F &&f) const
    {
        // Since the operand's kind is known only at run time, f is compiled for a double as well
        // as for an array, and its body must be valid for both.
        switch (r.kind) {
        case Ref::Kind::Scalar:
            f(r.index < 0 ? (product ? 1.0 : 0.0) : m_scalars[std::size_t(r.index)]);
            return;
        case Ref::Kind::Slot:
            f(array(r.index));
            return;
        case Ref::Kind::Points:
            f(ConstArray(m_points, m_count));
            return;
        }
    }

    template <typename F>
    void withBoth(const Step &s, bool product, F &&f) const
    {
        // Nesting the two calls yields all four pairs of scalar and array; the callers sort out
        // the pairs that Eigen cannot take directly.
        with(s.a, product, [&](const auto &a) { with(s.b, product, [&](const auto &b) { f(a, b); }); });
    }

    void execute(const Step &s) const
    {
        Array out = target(s.target);
        switch (s.op) {
        case StepOp::Negate:
            with(s.a, false, [&](const auto &a) { assign(out, -a); });
            return;
        case StepOp::Add:
            withBoth(s, false, [&](const auto &a, const auto &b) { assign(out, a + b); });
            return;
        case StepOp::Subtract:
            withBoth(s, false, [&](const auto &a, const auto &b) { assign(out, a - b); });
            return;
        case StepOp::Multiply:
            withBoth(s, true, [&](const auto &a, const auto &b) { assign(out, a * b); });
            return;
        case StepOp::Divide:
            withBoth(s, true, [&](const auto &a, const auto &b) { assign(out, a / b); });
            return;
        case StepOp::Reciprocal:
            with(s.a, true, [&](const auto &a) { assign(out, 1.0 / a); });
            return;
        case StepOp::Square:
            with(s.a, false, [&](const auto &a) { assign(out, a * a); });
            return;
        case StepOp::Cube:
            with(s.a, false, [&](const auto &a) { assign(out, a * a * a); });
            return;
        case StepOp::Fourth:
            with(s.a, false, [&](const auto &a) {
                // emitPower writes this step only for an array, but the lambda is compiled for a
                // double too.
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(a)>>) {
                    assign(out, std::pow(a, 4.0));
                } else {
                    // Squaring twice takes two multiplications instead of three. The second line
                    // reads only the target, which is possible because the target is never the
                    // operand's array.
                    out = a * a;
                    out = out * out;
                }
            });
            return;
        case StepOp::SquareRoot:
            // pow(x, 0.5) is +0 at -0 and +inf at -inf, where sqrt gives -0 and NaN.
            with(s.a, false, [&](const auto &a) {
                // In the array case, select replaces the NaN at -inf, and adding 0.0 turns -0 into
                // +0 while leaving other values as they are.
                if constexpr (std::is_arithmetic_v<std::decay_t<decltype(a)>>)
                    assign(out, std::pow(a, 0.5));
                else
                    out = (a == -std::numeric_limits<double>::infinity())
                              .select(std::numeric_limits<double>::infinity(), a.sqrt() + 0.0);
            });
            return;
        case StepOp::Power:
            withBoth(s, false, [&](const auto &a, const auto &b) {
                using A = std::decay_t<decltype(a)>;
                using B = std::decay_t<decltype(b)>;
                // Power takes a different Eigen function for a scalar base than for an array base,
                // hence the separate branches.
                if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>)
                    assign(out, std::pow(a, b));
                else if constexpr (std::is_arithmetic_v<A>)
                    out = Eigen::pow(a, b);
                else
                    out = a.pow(b);
            });
            return;
        case StepOp::Call1:
            callOne(s.func, s.a, out);
            return;
        case StepOp::CallN:
            callMany(s, out);
            return;
        case StepOp::Call2:
            withBoth(s, false, [&](const auto &a, const auto &b) {
                using A = std::decay_t<decltype(a)>;
                using B = std::decay_t<decltype(b)>;
                // Two-argument functions have no vector form here and are called point by point; a
                // scalar operand is captured by value.
                const Func f = s.func;
                if constexpr (std::is_arithmetic_v<A> && std::is_arithmetic_v<B>)
                    assign(out, applyUnchecked(f, a, b));
                else if constexpr (std::is_arithmetic_v<A>)
                    out = b.unaryExpr([f, a](double v) { return applyUnchecked(f, a, v); });
                else if constexpr (std::is_arithmetic_v<B>)
                    out = a.unaryExpr([f, b](double v) { return applyUnchecked(f, v, b); });
                else
                    out = a.binaryExpr(b, [f](double u, double v) { return applyUnchecked(f, u, v); });
            });
            return;
        }
    }

    void callMany(const Step &s, Array &out) const
    {
        // One buffer serves all points of the block; it is refilled for each of them.
        std::vector<double> arguments(s.arguments.size());
        for (Eigen::Index i = 0; i < m_count; ++i) {
            for (std::size_t k = 0; k < s.arguments.size(); ++k)
                arguments[k] = valueAt(s.arguments[k], i);
            out[i] = applyVariadic(s.func, arguments.data(), arguments.size());
        }
    }

    double valueAt(const Ref &r, Eigen::Index i) const
    {
        switch (r.kind) {
        case Ref::Kind::Scalar:
            // Arguments of CallN come straight from the refs of real terms, so the neutral index
            // -1 does not occur here.
            return m_scalars[std::size_t(r.index)];
        case Ref::Kind::Slot:
            return m_memory[r.index * blockPoints + i];
        case Ref::Kind::Points:
            return m_points[i];
        }
        return std::numeric_limits<double>::quiet_NaN();
    }

    void callOne(Func f, const Ref &operand, Array &out) const
    {
        with(operand, false, [&](const auto &a) {
            if constexpr (std::is_arithmetic_v<std::decay_t<decltype(a)>>) {
                assign(out, applyUnchecked(f, a));
            } else {
                switch (f) {
                case Func::Exp:
                    // The pointer is null in the baseline build, and Eigen does the work then.
                    // Both array kinds are maps over contiguous doubles, so data() can be passed
                    // to the loop.
                    if (const auto vectorExp = arrayMath().exp)
                        vectorExp(a.data(), out.data(), long(a.size()));
                    else
                        blockExp(out, a);
                    return;
                case Func::Log:
                    blockLog(out, a);
                    return;
                case Func::Sqrt:
                    out = a.sqrt();
                    return;
                case Func::Abs:
                    out = a.abs();
                    return;
                // Functions without a case above run through the scalar code, one call per point.
                default:
                    out = a.unaryExpr([f](double v) { return applyUnchecked(f, v); });
                    return;
                }
            }
        });
    }

    const BlockCode &m_code;
    double *m_memory;
    const std::vector<double> &m_scalars;
    const double *m_points = nullptr;
    Eigen::Index m_count = 0;
};

} // namespace
} // namespace detail

BlockProgram::Workspace::Workspace() = default;
BlockProgram::Workspace::~Workspace() = default;

BlockProgram::BlockProgram() = default;
BlockProgram::BlockProgram(const BlockProgram &) = default;
BlockProgram &BlockProgram::operator=(const BlockProgram &) = default;
BlockProgram::BlockProgram(BlockProgram &&) noexcept = default;
BlockProgram &BlockProgram::operator=(BlockProgram &&) noexcept = default;
BlockProgram::~BlockProgram() = default;

// Merges the programs, marks what varies, and writes the steps. Each output then refers to an
// array, to the points or to a scalar, so a program that is just the point variable or a constant
// needs no step at all.
Expected<BlockProgram> BlockProgram::compile(std::span<const Program> outputs, qsizetype point_variable)
{
    if (outputs.empty())
        return Error{QCoreApplication::translate("quenth", "no program to compile"), std::nullopt};
    const QStringList &variables = outputs.front().variables();
    if (point_variable < 0 || point_variable >= variables.size())
        return Error{QCoreApplication::translate("quenth", "the point variable is not a variable of the programs"),
                     std::nullopt};
    for (const Program &p : outputs) {
        // Terms refer to variables by position, so the lists must agree in order as well as in
        // names; otherwise merging would equate different variables.
        if (!p.m_root || p.variables() != variables)
            return Error{QCoreApplication::translate("quenth", "the programs do not share their variables"),
                         std::nullopt};
    }

    auto code = std::make_shared<detail::BlockCode>();
    code->variable_count = variables.size();
    code->point_variable = point_variable;
    detail::Merger merger(*code);
    std::vector<std::int32_t> roots;
    // Equal programs get the same root, and their outputs then refer to the same array.
    for (const Program &p : outputs)
        roots.push_back(merger.add(*p.m_root, p.m_root->root));
    // One pass is enough, because the flags of all operands are final before the terms that use
    // them are reached.
    for (detail::BlockTerm &t : code->terms) {
        t.varying = t.kind == detail::Kind::Variable && t.variable == point_variable;
        for (const detail::Operand &o : t.operands)
            t.varying = t.varying || code->terms[std::size_t(o.term)].varying;
    }
    std::vector<bool> isOutput(code->terms.size(), false);
    for (std::int32_t root : roots)
        isOutput[std::size_t(root)] = true;
    detail::StepWriter writer(*code, isOutput);
    writer.write();
    for (std::int32_t root : roots)
        code->outputs.push_back(writer.refs()[std::size_t(root)]);

    BlockProgram program;
    program.m_code = std::move(code);
    return program;
}

qsizetype BlockProgram::outputCount() const noexcept
{
    return m_code ? qsizetype(m_code->outputs.size()) : 0;
}

// False also for an empty program and for an index out of range. An output that is the point
// variable itself counts as varying.
bool BlockProgram::variesWithPoint(qsizetype output) const noexcept
{
    return m_code && output >= 0 && output < outputCount()
        && m_code->outputs[std::size_t(output)].kind != detail::Ref::Kind::Scalar;
}

// Writes output k to out[k * stride] onwards, one value per point, so stride must be at least the
// number of points or the outputs overlap. The entry of `values` for the point variable must be
// present but is not read. The workspace is overwritten, so calls running at the same time need
// one each.
void BlockProgram::evaluate(std::span<const double> points, std::span<const double> values, double *out,
                            qsizetype stride, Workspace &workspace) const
{
    if (!m_code)
        return;
    const detail::BlockCode &code = *m_code;
    // With too few values the scalars stay NaN instead of being read past the end, and the steps
    // carry on with NaN.
    std::vector<double> scalars(code.terms.size(), std::numeric_limits<double>::quiet_NaN());
    if (qsizetype(values.size()) >= code.variable_count) {
        for (std::int32_t index : code.uniform)
            scalars[std::size_t(index)] = detail::uniformValue(code.terms[std::size_t(index)], scalars, values);
    }
    // Contents need not survive between calls, since each array is written before it is read;
    // reusing a workspace only saves allocations.
    workspace.m_memory.resize(std::size_t(std::max(code.slot_count, 1)) * std::size_t(detail::blockPoints));
    detail::Runner runner(code, workspace.m_memory.data(), scalars);
    const auto n = Eigen::Index(points.size());
    for (Eigen::Index start = 0; start < n; start += detail::blockPoints) {
        // 600 points make blocks of 256, 256 and 88.
        const Eigen::Index count = std::min(detail::blockPoints, n - start);
        runner.run(points.data() + start, count);
        // The outputs have to be copied out here, before the next block reuses the same arrays.
        for (std::size_t k = 0; k < code.outputs.size(); ++k) {
            Eigen::Map<Eigen::ArrayXd> column(out + qsizetype(k) * stride + start, count);
            const detail::Ref &r = code.outputs[k];
            switch (r.kind) {
            case detail::Ref::Kind::Scalar:
                column.setConstant(scalars[std::size_t(r.index)]);
                break;
            case detail::Ref::Kind::Slot:
                column = runner.array(r.index);
                break;
            case detail::Ref::Kind::Points:
                column = Eigen::Map<const Eigen::ArrayXd>(points.data() + start, count);
                break;
            }
        }
    }
}

} // namespace quenth

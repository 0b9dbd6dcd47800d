/*
 * Turns the structure of a model's expression and the spread of the data into starting values for
 * a fit. analyseParameters solves for the units of the parameters in powers of x and y, then walks
 * the terms to find roles such as location or phase. Separately, dataScales condenses the points
 * into range, size, peak positions and widths. candidateValues and typicalValue combine the two
 * results, the first into a list to try, the second into a single value. The analysis relies on a
 * term's operands standing before it in the list.
 */
#include "starts.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace fitting::detail {
namespace {

using Shape = quenth::Program::Shape;

// The units of a term: constant + sum_p coefficient[p] * units(p), per unit (x, y). A bare number
// takes whatever units its place asks for.
struct Units {
    bool wildcard = false;
    // Component 0 is the power of x and component 1 the power of y.
    Eigen::Vector2d constant = Eigen::Vector2d::Zero();
    // One entry per parameter. It is empty by default, so a value used in arithmetic has to start
    // from none() or a copy.
    Eigen::VectorXd coefficient;
};

// One linear equation in the unknown units. The same coefficients hold for the powers of x and of
// y, so solve() needs one matrix with two right-hand sides.
struct Constraint {
    Eigen::VectorXd coefficient;
    Eigen::Vector2d value; // coefficient . units = value
};

// Finds the units of the parameters by treating consistency of units as linear equations. For
// a*exp(-x/t) the exponent must be free of units, which gives t the power 1 of x; the result must
// have the units of y, which gives a the power 1 of y. unitsOf() records equations as a side
// effect while it works out a term, and solve() then solves them together. Constraints are not
// cleared, so an object serves for one solve(), and the shape must outlive it.
class UnitAnalysis {
public:
    UnitAnalysis(const Shape &shape, int parameterCount) : m_shape(shape), m_count(parameterCount) {}

    std::vector<Eigen::Vector2d> solve()
    {
        std::vector<Units> units(m_shape.terms.size());
        // unitsOf reads the entries of the operands, so this must go forwards: an operand has to
        // be filled in before the term that uses it.
        for (std::size_t i = 0; i < m_shape.terms.size(); ++i)
            units[i] = unitsOf(m_shape.terms[i], units);
        // The last term stands for the whole expression, whose units are those of y.
        if (!m_shape.terms.empty())
            require(units.back(), Eigen::Vector2d(0.0, 1.0));
        std::vector<Eigen::Vector2d> solution(static_cast<std::size_t>(m_count), Eigen::Vector2d::Zero());
        if (m_constraints.empty() || m_count == 0)
            return solution;
        Eigen::MatrixXd a(Eigen::Index(m_constraints.size()), m_count);
        Eigen::MatrixXd b(Eigen::Index(m_constraints.size()), 2);
        for (std::size_t r = 0; r < m_constraints.size(); ++r) {
            a.row(Eigen::Index(r)) = m_constraints[r].coefficient.transpose();
            b.row(Eigen::Index(r)) = m_constraints[r].value.transpose();
        }
        // The least-squares solution of least norm: parameters the constraints leave open get no
        // units, and a model that is not consistent in its units still gets a compromise.
        const Eigen::MatrixXd u = a.completeOrthogonalDecomposition().solve(b);
        for (int p = 0; p < m_count; ++p) {
            // Units come in simple fractions; rounding keeps the scales clean.
            solution[std::size_t(p)] =
                Eigen::Vector2d(std::round(u(p, 0) * 2.0) / 2.0, std::round(u(p, 1) * 2.0) / 2.0);
        }
        return solution;
    }

private:
    // Free of units, which differs from a wildcard: this states that the powers are zero, while a
    // wildcard fits anything.
    Units none() const
    {
        Units u;
        u.coefficient = Eigen::VectorXd::Zero(m_count);
        return u;
    }

    bool involvesParameters(const Units &u) const { return !u.wildcard && u.coefficient.cwiseAbs().sum() > 0.0; }

    // units(u) = value, when it says something about a parameter.
    void require(const Units &u, const Eigen::Vector2d &value)
    {
        // An equation without parameters has nothing to solve for, so a mismatch such as x + x^2
        // is passed over silently.
        if (!involvesParameters(u))
            return;
        m_constraints.push_back(Constraint{u.coefficient, value - u.constant});
    }

    void requireEqual(const Units &a, const Units &b)
    {
        if (a.wildcard || b.wildcard)
            return;
        Units difference = none();
        difference.constant = a.constant - b.constant;
        difference.coefficient = a.coefficient - b.coefficient;
        require(difference, Eigen::Vector2d::Zero());
    }

    // The units of the first `count` operands of `t`, which must all be the same where they have
    // units (the operands of a sum, the arguments of min); a wildcard when none has.
    Units sharedUnits(const Shape::Term &t, const std::vector<Units> &units, std::size_t count)
    {
        // Comparing with the first operand is enough, as equality with it makes the others equal
        // too. In a + b*x the equation for the powers is a - b = x, so b has the units of a
        // divided by x.
        const Units *first = nullptr;
        for (std::size_t k = 0; k < count; ++k) {
            const Units &operand = units[std::size_t(t.operands[k].term)];
            if (operand.wildcard)
                continue;
            if (first)
                requireEqual(*first, operand);
            else
                first = &operand;
        }
        if (first)
            return *first;
        Units u = none();
        u.wildcard = true;
        return u;
    }

    Units unitsOf(const Shape::Term &t, const std::vector<Units> &units)
    {
        const auto of = [&](std::size_t k) -> const Units & { return units[std::size_t(t.operands[k].term)]; };
        Units u = none();
        switch (t.kind) {
        case Shape::Kind::Number:
            u.wildcard = true;
            return u;
        case Shape::Kind::Variable:
            // Variable 0 is x and parameters are numbered from 1, so parameter number p sits at
            // index p - 1.
            if (t.variable == 0)
                u.constant = Eigen::Vector2d(1.0, 0.0);
            else if (t.variable - 1 < m_count)
                u.coefficient[t.variable - 1] = 1.0;
            return u;
        case Shape::Kind::Negate:
            return of(0);
        case Shape::Kind::Sum:
            return sharedUnits(t, units, t.operands.size());
        case Shape::Kind::Product:
            for (std::size_t k = 0; k < t.operands.size(); ++k) {
                if (of(k).wildcard)
                    continue;
                // Multiplying adds powers and dividing subtracts them: x/t gives the constant (1,
                // 0) and the coefficient -1 for t.
                const double sign = t.operands[k].inverse ? -1.0 : 1.0;
                u.constant += sign * of(k).constant;
                u.coefficient += sign * of(k).coefficient;
            }
            return u;
        case Shape::Kind::Power:
            return power(of(0), m_shape.terms[std::size_t(t.operands[1].term)], of(1));
        case Shape::Kind::Call:
            return call(t, units);
        }
        return u;
    }

    Units power(const Units &base, const Shape::Term &exponentTerm, const Units &exponent)
    {
        // A plain number as exponent scales the powers, so a^2 has twice the powers of a. A bare
        // number as base stays a wildcard.
        if (exponentTerm.kind == Shape::Kind::Number) {
            if (base.wildcard)
                return base;
            Units u = base;
            u.constant *= exponentTerm.value;
            u.coefficient *= exponentTerm.value;
            return u;
        }
        // A power that depends on a parameter or on x: base and exponent without units.
        require(base, Eigen::Vector2d::Zero());
        require(exponent, Eigen::Vector2d::Zero());
        return none();
    }

    Units call(const Shape::Term &t, const std::vector<Units> &units)
    {
        const auto of = [&](std::size_t k) -> const Units & { return units[std::size_t(t.operands[k].term)]; };
        const QString &f = t.function;
        if (f == QLatin1String("pow") && t.operands.size() == 2)
            return power(of(0), m_shape.terms[std::size_t(t.operands[1].term)], of(1));
        if (f == QLatin1String("sqrt") || f == QLatin1String("cbrt")) {
            Units u = of(0);
            if (!u.wildcard) {
                const double factor = f == QLatin1String("sqrt") ? 0.5 : 1.0 / 3.0;
                u.constant *= factor;
                u.coefficient *= factor;
            }
            return u;
        }
        // Functions whose result has the units of their arguments, which share them.
        static const char *sameUnits[] = {"abs", "floor", "ceil", "trunc", "round", "min",
                                          "max", "sum",   "mean", "hypot", "mod",   "fmod"};
        for (const char *name : sameUnits) {
            // Only the first argument of round gives its units; a second one is not held to match.
            if (f == QLatin1String(name))
                return sharedUnits(t, units, f == QLatin1String("round") ? 1 : t.operands.size());
        }
        if (f == QLatin1String("atan2") && t.operands.size() == 2) {
            requireEqual(of(0), of(1));
            return none();
        }
        if (f == QLatin1String("prod")) {
            Units u = none();
            for (std::size_t k = 0; k < t.operands.size(); ++k) {
                if (!of(k).wildcard) {
                    u.constant += of(k).constant;
                    u.coefficient += of(k).coefficient;
                }
            }
            return u;
        }
        if (f == QLatin1String("sign") || f == QLatin1String("count"))
            return none();
        // exp, log, the trigonometric and hyperbolic functions: arguments without units.
        for (std::size_t k = 0; k < t.operands.size(); ++k)
            require(of(k), Eigen::Vector2d::Zero());
        return none();
    }

    const Shape &m_shape;
    int m_count;
    std::vector<Constraint> m_constraints;
};

bool isPeriodicFunction(const QString &f)
{
    return f == QLatin1String("sin") || f == QLatin1String("cos") || f == QLatin1String("tan");
}

// For every term: the parameters (variables 1..count) it depends on, and whether it depends on x.
struct Dependence {
    std::vector<std::vector<bool>> parameters;
    std::vector<bool> onX;
};

// One forward pass is enough because operands come before the terms built on them; a term takes
// over what its operands depend on. Variables beyond count are ignored.
Dependence dependenceOf(const Shape &shape, int count)
{
    Dependence d;
    d.parameters.assign(shape.terms.size(), std::vector<bool>(std::size_t(count), false));
    d.onX.assign(shape.terms.size(), false);
    for (std::size_t i = 0; i < shape.terms.size(); ++i) {
        const Shape::Term &t = shape.terms[i];
        if (t.kind == Shape::Kind::Variable) {
            if (t.variable == 0)
                d.onX[i] = true;
            else if (t.variable - 1 < count)
                d.parameters[i][std::size_t(t.variable - 1)] = true;
        }
        for (const Shape::Operand &o : t.operands) {
            d.onX[i] = d.onX[i] || d.onX[std::size_t(o.term)];
            for (int p = 0; p < count; ++p) {
                if (d.parameters[std::size_t(o.term)][std::size_t(p)])
                    d.parameters[i][std::size_t(p)] = true;
            }
        }
    }
    return d;
}

// Whether term `index` is x, or x times numbers only (2*x, x/3).
bool isScaledX(const Shape &shape, int index)
{
    const Shape::Term &t = shape.terms[std::size_t(index)];
    if (t.kind == Shape::Kind::Variable)
        return t.variable == 0;
    if (t.kind == Shape::Kind::Negate)
        return isScaledX(shape, t.operands[0].term);
    if (t.kind != Shape::Kind::Product)
        return false;
    // Exactly one factor may be x: 2*x and x/3 pass, x*x counts two, a product of numbers counts
    // none, and 2/x fails on the inverse.
    int xs = 0;
    for (const Shape::Operand &o : t.operands) {
        const Shape::Term &factor = shape.terms[std::size_t(o.term)];
        if (factor.kind == Shape::Kind::Number)
            continue;
        if (isScaledX(shape, o.term) && !o.inverse)
            ++xs;
        else
            return false;
    }
    return xs == 1;
}

// The parameter a term is, possibly negated or times numbers; -1 for anything else.
int bareParameter(const Shape &shape, int index, int count)
{
    const Shape::Term &t = shape.terms[std::size_t(index)];
    if (t.kind == Shape::Kind::Variable)
        return t.variable >= 1 && t.variable - 1 < count ? t.variable - 1 : -1;
    if (t.kind == Shape::Kind::Negate)
        return bareParameter(shape, t.operands[0].term, count);
    if (t.kind == Shape::Kind::Product) {
        int found = -1;
        for (const Shape::Operand &o : t.operands) {
            if (shape.terms[std::size_t(o.term)].kind == Shape::Kind::Number)
                continue;
            // A parameter in the denominator, a second parameter or a factor of another kind ends
            // the search: 2*a gives a, while a*b and 1/a give -1.
            const int p = o.inverse ? -1 : bareParameter(shape, o.term, count);
            if (p < 0 || found >= 0)
                return -1;
            found = p;
        }
        return found;
    }
    return -1;
}

} // namespace

// Units are solved first because the periodic and phase roles below are decided by x_power and
// y_power. Parameters that match no pattern keep the role of a fresh ParameterAnalysis. For
// a*sin(w*x + p), w has the power -1 of x and becomes Periodic, p has no units and becomes Phase,
// and a keeps its initial role.
std::vector<ParameterAnalysis> analyseParameters(const quenth::Program &program, int parameterCount)
{
    const Shape shape = program.shape();
    std::vector<ParameterAnalysis> analysis(static_cast<std::size_t>(parameterCount));
    const std::vector<Eigen::Vector2d> units = UnitAnalysis(shape, parameterCount).solve();
    for (int p = 0; p < parameterCount; ++p) {
        analysis[std::size_t(p)].x_power = units[std::size_t(p)][0];
        analysis[std::size_t(p)].y_power = units[std::size_t(p)][1];
    }
    const Dependence dependence = dependenceOf(shape, parameterCount);
    for (std::size_t i = 0; i < shape.terms.size(); ++i) {
        const Shape::Term &t = shape.terms[i];
        if (t.kind == Shape::Kind::Sum) {
            // x - m, m + 2*x: m is a location.
            bool besideX = false;
            for (const Shape::Operand &o : t.operands)
                besideX = besideX || isScaledX(shape, o.term);
            if (!besideX)
                continue;
            for (const Shape::Operand &o : t.operands) {
                const int p = bareParameter(shape, o.term, parameterCount);
                if (p >= 0 && analysis[std::size_t(p)].role == ParameterRole::General)
                    analysis[std::size_t(p)].role = ParameterRole::Location;
            }
        }
        const bool power = t.kind == Shape::Kind::Power
            || (t.kind == Shape::Kind::Call && t.function == QLatin1String("pow") && t.operands.size() == 2);
        // Only an exponent containing x makes its base a Base, as in c^x; c^2 does not.
        if (power && dependence.onX[std::size_t(t.operands[1].term)]) {
            const int p = bareParameter(shape, t.operands[0].term, parameterCount);
            if (p >= 0)
                analysis[std::size_t(p)].role = ParameterRole::Base;
        }
        if (t.kind == Shape::Kind::Call && isPeriodicFunction(t.function) && !t.operands.empty()) {
            const int argument = t.operands[0].term;
            if (!dependence.onX[std::size_t(argument)])
                continue;
            // The parameters added to the argument are phases; the others that scale x in it
            // frequencies or periods.
            std::vector<int> phases;
            const Shape::Term &a = shape.terms[std::size_t(argument)];
            if (a.kind == Shape::Kind::Sum) {
                for (const Shape::Operand &o : a.operands) {
                    const int p = bareParameter(shape, o.term, parameterCount);
                    if (p >= 0 && !dependence.onX[std::size_t(o.term)])
                        phases.push_back(p);
                }
            }
            std::vector<int> periodic;
            for (int p = 0; p < parameterCount; ++p) {
                if (!dependence.parameters[std::size_t(argument)][std::size_t(p)]
                    || std::find(phases.begin(), phases.end(), p) != phases.end())
                    continue;
                // A parameter that scales x inside the argument needs a power of x to cancel its
                // units: -1 for w in w*x, 1 for t in x/t. Without one it is treated as neither
                // frequency nor period.
                if (analysis[std::size_t(p)].x_power != 0.0) {
                    analysis[std::size_t(p)].role = ParameterRole::Periodic;
                    periodic.push_back(p);
                }
            }
            for (int p : phases) {
                // A summand with units of x is not a phase: in sin(2*x + p) the p must match x, so
                // it keeps the role Location given by the sum.
                if (analysis[std::size_t(p)].x_power == 0.0 && analysis[std::size_t(p)].y_power == 0.0) {
                    analysis[std::size_t(p)].role = ParameterRole::Phase;
                    for (int f : periodic) {
                        analysis[std::size_t(p)].companions.push_back(f);
                        analysis[std::size_t(f)].companions.push_back(p);
                    }
                }
            }
        }
    }
    return analysis;
}

// Reads y at each index of x, so y must be at least as long. The points are sorted by x first, as
// range, gaps, smoothing and features rest on neighbours in x. Without points the defaults are
// returned, and with fewer than five no features or widths are sought.
DataScales dataScales(std::span<const double> x, std::span<const double> y)
{
    DataScales scales;
    scales.points = int(x.size());
    if (x.empty())
        return scales;
    std::vector<std::pair<double, double>> sorted;
    sorted.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        sorted.emplace_back(x[i], y[i]);
    std::sort(sorted.begin(), sorted.end());
    scales.x_min = sorted.front().first;
    scales.x_max = sorted.back().first;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Repeated x values are skipped, since their zero gaps would pull the median down.
        if (sorted[i].first > sorted[i - 1].first)
            gaps.push_back(sorted[i].first - sorted[i - 1].first);
    }
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
        scales.x_spacing = gaps[gaps.size() / 2];
    }
    scales.y_size = 0.0;
    for (const auto &point : sorted)
        scales.y_size = std::max(scales.y_size, std::abs(point.second));
    // unitScale raises y_size to powers that may be negative, so the size 0 of data that are all
    // zero is replaced by 1.
    if (!(scales.y_size > 0.0))
        scales.y_size = 1.0;

    // Features: y smoothed over a few neighbours, less the line through its ends; the positions of
    // its largest departures of either sign and of its steepest change.
    const auto n = std::ptrdiff_t(sorted.size());
    if (n < 5)
        return scales;
    // The window grows with the data: up to 119 points it reaches one neighbour on either side,
    // and with 300 points five.
    const std::ptrdiff_t half = std::max<std::ptrdiff_t>(1, n / 60);
    std::vector<double> smooth(static_cast<std::size_t>(n));
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, i - half);
        const std::ptrdiff_t hi = std::min(n - 1, i + half);
        double sum = 0.0;
        for (std::ptrdiff_t j = lo; j <= hi; ++j)
            sum += sorted[std::size_t(j)].second;
        smooth[std::size_t(i)] = sum / double(hi - lo + 1);
    }
    const double x0 = sorted.front().first;
    const double span = scales.x_max - scales.x_min;
    // The line joins the smoothed end points, so a steady trend does not pass for a peak; it is
    // level when all x are equal.
    const double slope = span > 0.0 ? (smooth.back() - smooth.front()) / span : 0.0;
    const auto departure = [&](std::ptrdiff_t j) {
        return smooth[std::size_t(j)] - smooth.front() - slope * (sorted[std::size_t(j)].first - x0);
    };
    std::vector<std::pair<double, std::ptrdiff_t>> departures; // (|departure|, index) at local extrema
    for (std::ptrdiff_t i = 1; i + 1 < n; ++i) {
        const double d = std::abs(departure(i));
        // The mixed comparison counts a flat top once, at its right end.
        if (d >= std::abs(departure(i - 1)) && d > std::abs(departure(i + 1)))
            departures.emplace_back(d, i);
    }
    std::sort(departures.rbegin(), departures.rend());
    for (std::size_t k = 0; k < departures.size() && k < 4; ++k) {
        const std::ptrdiff_t i = departures[k].second;
        scales.features.push_back(sorted[std::size_t(i)].first);
        // Out to half the height on either side (or to the end of the data).
        const double half = departures[k].first / 2.0;
        std::ptrdiff_t left = i;
        while (left > 0 && std::abs(departure(left)) > half)
            --left;
        std::ptrdiff_t right = i;
        while (right + 1 < n && std::abs(departure(right)) > half)
            ++right;
        // Half the distance between the two sides: 2 and 6 give a width of 2.
        const double width = (sorted[std::size_t(right)].first - sorted[std::size_t(left)].first) / 2.0;
        // A peak without a usable width adds none, so widths[k] need not belong to features[k].
        if (width > 0.0)
            scales.widths.push_back(width);
    }
    double steepest = 0.0;
    double steepestX = x0 + span / 2.0;
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        const double dx = sorted[std::size_t(i)].first - sorted[std::size_t(i - 1)].first;
        if (!(dx > 0.0))
            continue;
        const double change = std::abs(smooth[std::size_t(i)] - smooth[std::size_t(i - 1)]);
        if (change > steepest) {
            steepest = change;
            steepestX = (sorted[std::size_t(i)].first + sorted[std::size_t(i - 1)].first) / 2.0;
        }
    }
    // The steepest place comes last, after the peaks; in flat data it is the middle of the range.
    scales.features.push_back(steepestX);
    return scales;
}

namespace {

// Orders of magnitude in steps of 1, 2, 5, the likeliest first: a grid that the iteration refines
// from any of its points to the optimum nearby.
constexpr double multipliers[] = {1.0, 0.3, 3.0, 0.1, 10.0, 0.03, 30.0, 0.01, 100.0, 3e-3, 300.0, 1e-3, 1e3};

// The size a parameter should have from its units alone: with x spanning 10 and y up to 50, the
// powers -1 of x and 1 of y give 50/10 = 5. When all x are equal, the size of x_max, but at least
// 1, stands in for the span.
double unitScale(const ParameterAnalysis &analysis, const DataScales &data)
{
    const double span = data.x_max - data.x_min;
    const double xScale = span > 0.0 ? span : std::max(std::abs(data.x_max), 1.0);
    const double scale = std::pow(xScale, analysis.x_power) * std::pow(data.y_size, analysis.y_power);
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

// Keeps the order of arrival, so earlier values stay ahead. Values within about one part in 1e9
// count as equal, and those that are not finite are dropped, which lets candidateValues pass in
// overflowed results unchecked.
void appendDistinct(std::vector<double> &values, double v)
{
    if (!std::isfinite(v))
        return;
    for (double w : values) {
        if (std::abs(w - v) <= 1e-9 * std::max(std::abs(w), std::abs(v)))
            return;
    }
    values.push_back(v);
}

} // namespace

// Values special to the role come first. Phase returns right away, Periodic and Base can return
// once x has a span, and the rest go on to multiples of the unit scale in both signs.
std::vector<double> candidateValues(const ParameterAnalysis &analysis, const DataScales &data)
{
    std::vector<double> values;
    const double scale = unitScale(analysis, data);
    const double span = data.x_max - data.x_min;
    switch (analysis.role) {
    case ParameterRole::Phase:
        for (double v : {0.0, std::numbers::pi / 2, std::numbers::pi, -std::numbers::pi / 2})
            appendDistinct(values, v);
        return values;
    case ParameterRole::Periodic:
        if (span > 0.0 && (analysis.x_power == -1.0 || analysis.x_power == 1.0)) {
            // From half a cycle over the data to one cycle per two points, 8 % apart (a sum of
            // squares over k cycles has minima about 1/k wide in the frequency).
            const double most = std::max(2.0, std::min(0.5 * data.points, 2000.0));
            // With 100 points the limit is 50 cycles, and steps of 8 % from 0.5 give 60 values.
            for (double cycles = 0.5; cycles <= most; cycles *= 1.08) {
                const double frequency = cycles / span;
                // Power -1 is read as an angular frequency, power 1 as a period: half a cycle over
                // a span of 10 gives 0.314 or 20.
                appendDistinct(values, analysis.x_power < 0.0 ? 2.0 * std::numbers::pi * frequency : 1.0 / frequency);
            }
            return values;
        }
        break;
    case ParameterRole::Location:
        // Positions in the data, for x - m; their negatives, for x + m, come with the general
        // values of both signs below.
        for (double feature : data.features)
            appendDistinct(values, feature);
        for (int k = 0; k <= 8; ++k)
            appendDistinct(values, data.x_min + span * k / 8.0);
        break;
    case ParameterRole::Base:
        // c^x = exp(x ln c): ln c is a rate of either sign over the range of x.
        if (span > 0.0) {
            for (double m : multipliers) {
                // Over a span of 10, m = 1 gives 1.105 and 0.905, growth or decay by a factor e
                // across the data. Returning after this loop keeps negative bases out of the list.
                appendDistinct(values, std::exp(m / span));
                appendDistinct(values, std::exp(-m / span));
            }
            return values;
        }
        break;
    case ParameterRole::General:
        // Something of the units of x that is no location: a width, first of the peaks seen.
        if (analysis.x_power == 1.0 && analysis.y_power == 0.0 && !data.widths.empty()) {
            for (double w : data.widths) {
                for (double m : {1.0, 0.6, 1.6})
                    appendDistinct(values, m * w);
            }
        }
        break;
    }
    for (double m : multipliers) {
        appendDistinct(values, m * scale);
        appendDistinct(values, -m * scale);
    }
    return values;
}

// Gives one value where candidateValues gives many. ordinal counts from 0 among count parameters
// and separates those that would otherwise start alike.
double typicalValue(const ParameterAnalysis &analysis, const DataScales &data, int ordinal, int count)
{
    const double span = data.x_max - data.x_min;
    switch (analysis.role) {
    case ParameterRole::Location:
        // At the peaks seen, in order, else spread over the data, so that two peaks do not start on
        // top of each other.
        if (std::size_t(ordinal) < data.features.size() && count <= int(data.features.size()))
            return data.features[std::size_t(ordinal)];
        // Reached when there are more locations than features, so that the whole set is spread
        // evenly: two locations over 0 to 3 start at 1 and 2.
        return data.x_min + span * (ordinal + 1.0) / (count + 1.0);
    case ParameterRole::Phase:
        return 0.0;
    case ParameterRole::Base:
        return std::exp(1.0 / std::max(span, 1e-300));
    case ParameterRole::General:
        // With more parameters than widths, the surplus ones share the last width.
        if (analysis.x_power == 1.0 && analysis.y_power == 0.0 && !data.widths.empty())
            return data.widths[std::min(std::size_t(ordinal), data.widths.size() - 1)];
        break;
    case ParameterRole::Periodic:
        break;
    }
    return unitScale(analysis, data);
}

} // namespace fitting::detail

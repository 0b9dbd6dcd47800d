/*
 * Fits a polynomial by weighted least squares, optionally with a fixed intercept, and wraps the
 * result as a curve that can be evaluated, printed and solved for x. The x values are mapped to u,
 * about -1 to 1, and the fit runs in Chebyshev polynomials of u, whose columns stay far better
 * separated than plain powers of x. ChebyshevForm holds that mapping and the coefficients; the
 * same basis row fills the design matrix and the model's gradient. The points are reduced to one
 * small triangle, from which the coefficients, the covariance and the residual all come. Power
 * coefficients of x are derived afterwards for display and reporting, while evaluation stays in
 * the Chebyshev form.
 */
#include "internal.h"

#include <unsupported/Eigen/Polynomials>

#include <algorithm>
#include <cmath>
#include <complex>

namespace fitting::detail {
namespace {

// Power-basis coefficients (of u) of sum c[k] T_k(u).
std::vector<long double> chebyshevToPower(std::span<const double> chebyshev)
{
    // Builds each T_k from the two before it, T_k = 2u T_{k-1} - T_{k-2}, and adds its share at
    // once. For c = {1, 2, 3}, T_2 = 2u^2 - 1 gives -2 + 2u + 6u^2.
    const std::size_t size = chebyshev.size();
    std::vector<long double> result(size, 0.0L);
    std::vector<long double> previous(size, 0.0L); // T_{k-1}
    std::vector<long double> current(size, 0.0L); // T_k
    previous[0] = 1.0L;
    if (size > 0)
        result[0] += chebyshev[0];
    if (size > 1) {
        current[1] = 1.0L;
        result[1] += chebyshev[1];
    }
    for (std::size_t k = 2; k < size; ++k) {
        std::vector<long double> next(size, 0.0L);
        // T_{k-1} has degree k - 1, at most size - 2, so the shift by one power drops nothing.
        for (std::size_t j = 0; j + 1 < size; ++j)
            next[j + 1] += 2.0L * current[j];
        for (std::size_t j = 0; j < size; ++j)
            next[j] -= previous[j];
        for (std::size_t j = 0; j <= k; ++j)
            result[j] += chebyshev[k] * next[j];
        previous = std::move(current);
        current = std::move(next);
    }
    return result;
}

// Coefficients of x of p(alpha*x + beta), given those of u.
std::vector<long double> substituteLinear(const std::vector<long double> &ofU, long double alpha, long double beta)
{
    // Horner's scheme on whole polynomials, from the highest coefficient down. For u^2 with alpha
    // = 2 and beta = 1 the result grows from 1 to 1 + 2x to 1 + 4x + 4x^2.
    std::vector<long double> result(ofU.size(), 0.0L);
    for (std::size_t k = ofU.size(); k-- > 0;) {
        // result = result * (alpha*x + beta) + ofU[k]
        for (std::size_t j = result.size(); j-- > 0;) {
            const long double shifted = j > 0 ? result[j - 1] * alpha : 0.0L;
            result[j] = result[j] * beta + shifted;
        }
        result[0] += ofU[k];
    }
    return result;
}

// The polynomial in the form that evaluates accurately: a Chebyshev series in u = (x - centre) /
// halfWidth, multiplied by x / scale and offset by the fixed intercept when there is one.
struct ChebyshevForm {
    double centre = 0.0;
    double half_width = 1.0;
    // Must equal 1 / half_width: evaluation multiplies by this one, the conversions to powers
    // divide by the other, and they describe the same curve only while both agree.
    double inverse_width = 1.0;
    std::vector<double> chebyshev;
    // When set, the series is multiplied by x / scale, so the curve passes through this value at x
    // = 0 whatever the coefficients are, and the series needs one coefficient fewer for the same
    // degree.
    std::optional<double> intercept;
    double scale = 1.0;

    // Clenshaw's recurrence, which sums the series without forming any T_k. For c = {1, 2, 3} at u
    // = 0.5 the loop yields 3, then 5, and the result is 1 + 0.5 * 5 - 3 = 0.5.
    double series(double u) const
    {
        double next = 0.0;
        double afterNext = 0.0;
        for (std::size_t k = chebyshev.size(); k-- > 1;) {
            const double current = chebyshev[k] + 2.0 * u * next - afterNext;
            afterNext = next;
            next = current;
        }
        return chebyshev[0] + u * next - afterNext;
    }

    double value(double x) const
    {
        const double q = series((x - centre) * inverse_width);
        return intercept ? *intercept + (x / scale) * q : q;
    }

    // Row `row` of `m`, columns 0 to columns - 1: the basis the fit uses at x, T_k(u) at the mapped
    // u = (x - centre) / half_width, times x / scale with a fixed intercept.
    template <class Matrix>
    void basisRow(double x, double u, Matrix &m, Eigen::Index row, Eigen::Index columns) const
    {
        // The recurrence is linear, so scaling its first two terms scales the entire row. With a
        // fixed intercept the row is all zeros at x = 0.
        const double factor = intercept ? x / scale : 1.0;
        double previous = factor;
        double current = factor * u;
        m(row, 0) = previous;
        if (columns > 1)
            m(row, 1) = current;
        for (Eigen::Index j = 2; j < columns; ++j) {
            const double next = 2.0 * u * current - previous;
            previous = current;
            current = next;
            m(row, j) = current;
        }
    }

    // Power-basis coefficients of x, a0 first.
    std::vector<long double> rawCoefficients() const
    {
        const std::vector<long double> ofU = chebyshevToPower(chebyshev);
        // u = x / half_width - centre / half_width; for x from 10 to 20 that is 0.2x - 3.
        // Expanding its powers cancels digits when the centre is large against the half width,
        // hence long double.
        std::vector<long double> ofX =
            substituteLinear(ofU, 1.0L / half_width, -static_cast<long double>(centre) / half_width);
        if (!intercept)
            return ofX;
        // The factor x / scale raises every power by one, so coefficient k moves to k + 1 and the
        // constant is the intercept alone.
        std::vector<long double> raw(ofX.size() + 1, 0.0L);
        raw[0] = *intercept;
        for (std::size_t k = 0; k < ofX.size(); ++k)
            raw[k + 1] = ofX[k] / scale;
        return raw;
    }

    // Power-basis coefficients of u of the polynomial minus y.
    std::vector<double> shiftedCoefficientsOfU(double y) const
    {
        const std::vector<long double> q = chebyshevToPower(chebyshev);
        std::vector<long double> ofU;
        if (!intercept) {
            ofU = q;
        } else {
            ofU.assign(q.size() + 1, 0.0L);
            ofU[0] = *intercept;
            for (std::size_t k = 0; k < q.size(); ++k) {
                // In terms of u, x / scale is centre / scale + (half_width / scale) * u, so each
                // q[k] feeds powers k and k + 1. With centre 15, half width 5 and scale 20 the
                // shares are 0.75 and 0.25.
                ofU[k] += static_cast<long double>(centre) / scale * q[k];
                ofU[k + 1] += static_cast<long double>(half_width) / scale * q[k];
            }
        }
        ofU[0] -= y;
        return std::vector<double>(ofU.begin(), ofU.end());
    }
};

class PolynomialModel final : public Model {
public:
    explicit PolynomialModel(ChebyshevForm form) : m_form(std::move(form))
    {
        const std::vector<long double> raw = m_form.rawCoefficients();
        // Rounded to double for the formula, the constancy test and the reported values;
        // evaluate() does not use them.
        m_raw.assign(raw.begin(), raw.end());
    }

    const std::vector<double> &rawCoefficients() const { return m_raw; }

    void evaluate(std::span<const double> x, std::span<double> y) const override
    {
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = m_form.value(x[i]);
    }

    // In the fitted parameters: the Chebyshev coefficients (times x / scale with a fixed intercept).
    void gradient(std::span<const double> x, Eigen::MatrixXd &derivatives) const override
    {
        const auto columns = Eigen::Index(m_form.chebyshev.size());
        derivatives.resize(Eigen::Index(x.size()), columns);
        for (std::size_t i = 0; i < x.size(); ++i) {
            m_form.basisRow(x[i], (x[i] - m_form.centre) * m_form.inverse_width, derivatives, Eigen::Index(i), columns);
        }
    }

    bool isConstant() const override
    {
        return std::all_of(m_raw.begin() + 1, m_raw.end(), [](double a) { return a == 0.0; });
    }

    QString formula(std::optional<NumberStyle> style) const override
    {
        QString text;
        for (std::size_t k = 0; k < m_raw.size(); ++k) {
            // Exact zeros are left out, and the first term printed carries no plus sign. The power
            // comes from k, not from the position in the text; if everything is zero, a single 0
            // is printed.
            if (m_raw[k] == 0.0)
                continue;
            text += text.isEmpty() ? formatNumber(m_raw[k], style) : signedTermText(m_raw[k], style);
            if (k == 1)
                text += QStringLiteral("*x");
            else if (k > 1)
                text += QStringLiteral("*pow(x,%1)").arg(k);
        }
        return text.isEmpty() ? formatNumber(0.0, style) : text;
    }

    std::vector<double> solve(double y, double lo, double hi) const override
    {
        // Two independent searches supply candidates, so the same root may turn up twice, and
        // companion roots may lie outside lo to hi; acceptedRoots gets the interval and the
        // combined list.
        std::vector<double> candidates = sampledRoots(*this, y, lo, hi);
        for (double root : companionRoots(y))
            candidates.push_back(root);
        return acceptedRoots(*this, y, std::move(candidates), lo, hi);
    }

private:
    // Real roots from the eigenvalues of the companion matrix, in x; polished by Newton steps
    // on the accurate Chebyshev form.
    std::vector<double> companionRoots(double y) const
    {
        std::vector<double> coefficients = m_form.shiftedCoefficientsOfU(y);
        // The companion matrix divides by the leading coefficient, so it must not be zero. A
        // polynomial left with only its constant yields no roots, even if it equals y everywhere.
        while (coefficients.size() > 1 && coefficients.back() == 0.0)
            coefficients.pop_back();
        if (coefficients.size() < 2)
            return {};
        const Eigen::Map<const Eigen::VectorXd> ofU(coefficients.data(),
                                                    static_cast<Eigen::Index>(coefficients.size()));
        Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
        solver.compute(ofU);
        std::vector<double> roots;
        for (const std::complex<double> &root : solver.roots()) {
            // Rounding can split a double root into a conjugate pair with tiny imaginary parts;
            // the tolerance keeps these. A root 2 + 1e-7i passes, since the limit there is 3e-6.
            if (std::abs(root.imag()) > 1e-6 * (1.0 + std::abs(root.real())))
                continue;
            roots.push_back(polished(m_form.centre + m_form.half_width * root.real(), y));
        }
        return roots;
    }

    double polished(double x, double y) const
    {
        // The slope is a central difference with a step tied to the half width. A step is taken
        // only if it strictly shrinks the residual, so the result is never worse than the start;
        // the negated comparisons also stop on NaN.
        double residual = m_form.value(x) - y;
        for (int step = 0; step < 8 && residual != 0.0; ++step) {
            const double h = 1e-7 * m_form.half_width;
            const double slope = (m_form.value(x + h) - m_form.value(x - h)) / (2.0 * h);
            if (!(slope != 0.0) || !std::isfinite(slope))
                break;
            const double next = x - residual / slope;
            const double nextResidual = m_form.value(next) - y;
            if (!(std::abs(nextResidual) < std::abs(residual)))
                break;
            x = next;
            residual = nextResidual;
        }
        return x;
    }

    ChebyshevForm m_form;
    std::vector<double> m_raw;
};

// Distinct values of x (distinct nonzero ones when `skipZero`), counting up to `enough`.
int distinctValues(std::span<const double> x, int enough, bool skipZero)
{
    // Values are compared exactly. Stopping at `enough` keeps the list short, so the linear search
    // stays cheap for many points.
    std::vector<double> seen;
    for (double value : x) {
        if (skipZero && value == 0.0)
            continue;
        if (std::find(seen.begin(), seen.end(), value) == seen.end()) {
            seen.push_back(value);
            if (static_cast<int>(seen.size()) >= enough)
                break;
        }
    }
    return static_cast<int>(seen.size());
}

// The triangular factor of the augmented design matrix [A | y - intercept].
Eigen::MatrixXd augmentedTriangle(const ChebyshevForm &form, int columns, const Points &points)
{
    const double offset = form.intercept.value_or(0.0);
    const double inverseWidth = 1.0 / form.half_width;
    const auto fill = [&](Eigen::Index start, Eigen::Index rows, auto &block) {
        for (Eigen::Index i = 0; i < rows; ++i) {
            const double x = points.x[start + i];
            form.basisRow(x, (x - form.centre) * inverseWidth, block, i, columns);
            block(i, columns) = points.y[start + i] - offset;
        }
        // The weight multiplies the whole row, y column included, so that the residual read from
        // the triangle is the weighted one.
        if (!points.weights.empty())
            block = Eigen::Map<const Eigen::VectorXd>(points.weights.data() + start, rows).asDiagonal() * block;
    };
    return stackedTriangle(static_cast<Eigen::Index>(points.x.size()), columns + 1, fill);
}

} // namespace

Expected<Solution> fitPolynomial(int degree, std::optional<double> intercept, const Points &points)
{
    // A fixed intercept removes one unknown: a cubic has 4 free coefficients, or 3 with a0 given.
    const int free = intercept ? degree : degree + 1;
    const int n = static_cast<int>(points.x.size());
    if (n < free)
        return tooFewPoints(free, n);
    // With a fixed intercept, points at x = 0 give zero rows and determine nothing, so they do not
    // count.
    const int distinct = distinctValues(points.x, free, intercept.has_value());
    if (distinct < free) {
        const QString message = intercept
            ? QCoreApplication::translate("fitting",
                                          "A polynomial of degree %1 needs at least %2 distinct nonzero x values; the "
                                          "data has %3.")
            : QCoreApplication::translate(
                "fitting", "A polynomial of degree %1 needs at least %2 distinct x values; the data has %3.");
        return Error{ErrorKind::RankDeficient, message.arg(degree).arg(free).arg(distinct)};
    }

    ChebyshevForm form;
    form.centre = points.x_min + (points.x_max - points.x_min) / 2.0;
    form.half_width = (points.x_max - points.x_min) / 2.0;
    form.intercept = intercept;
    form.scale = std::max(std::abs(points.x_min), std::abs(points.x_max));
    // All x equal leaves no width, which a constant fit still allows. The fallback avoids dividing
    // by zero and must come before inverse_width is computed; for x = 3 throughout, the width
    // becomes 3 and u is 0.
    if (!(form.half_width > 0.0))
        form.half_width = std::max(std::abs(form.centre), 1.0);
    if (!(form.scale > 0.0))
        form.scale = 1.0;
    form.inverse_width = 1.0 / form.half_width;

    const Eigen::MatrixXd triangle = augmentedTriangle(form, free, points);
    // The small triangle has the same least-squares solution as the full design. Column pivoting
    // exposes the rank, and pivots below 1e-13 of the largest count as zero.
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(free, free);
    qr.setThreshold(1e-13);
    qr.compute(triangle.topLeftCorner(free, free));
    if (qr.rank() < free)
        return Error{ErrorKind::RankDeficient,
                     QCoreApplication::translate("fitting",
                                                 "The x values cannot determine a polynomial of degree %1: they "
                                                 "are too close together for that degree.")
                         .arg(degree)};
    const Eigen::VectorXd chebyshev = qr.solve(triangle.col(free).head(free));
    form.chebyshev.assign(chebyshev.begin(), chebyshev.end());
    if (!std::all_of(form.chebyshev.begin(), form.chebyshev.end(), [](double c) { return std::isfinite(c); }))
        return Error{ErrorKind::RankDeficient,
                     QCoreApplication::translate("fitting", "The polynomial fit has no finite solution.")};

    // The free power-basis coefficients depend linearly on the Chebyshev ones; the same map
    // carries their covariance over.
    Eigen::MatrixXd toRaw(free, free);
    // Column j holds the power coefficients of T_j alone. The intercept is set to 0 to keep the
    // map linear, and its row is skipped. For u = 0.2x - 3 without an intercept, column 1 starts
    // with -3 and 0.2.
    for (int j = 0; j < free; ++j) {
        ChebyshevForm unit = form;
        unit.intercept = intercept ? std::optional<double>(0.0) : std::nullopt;
        unit.chebyshev.assign(free, 0.0);
        unit.chebyshev[j] = 1.0;
        const std::vector<long double> raw = unit.rawCoefficients();
        for (int k = 0; k < free; ++k)
            toRaw(k, j) = static_cast<double>(raw[intercept ? k + 1 : k]);
    }
    const Eigen::MatrixXd chebyshevCovariance = unscaledCovarianceFrom(qr);

    auto model = std::make_shared<PolynomialModel>(form);
    // Stays in the Chebyshev basis, because gradient() returns derivatives by those coefficients;
    // the covariance in powers of x goes into the solution instead.
    model->band_covariance = chebyshevCovariance;
    Solution solution;
    solution.values = model->rawCoefficients();
    // Names and flags cover a0 to the full degree, a fixed a0 included, whereas the covariance has
    // rows for the free coefficients only.
    for (int k = 0; k <= degree; ++k) {
        solution.names.push_back(QStringLiteral("a%1").arg(k));
        solution.fixed.push_back(intercept && k == 0);
    }
    solution.unscaled_covariance = toRaw * chebyshevCovariance * toRaw.transpose();
    // The last diagonal entry of the factor of [A | y] is the norm of the least-squares residual.
    solution.residual_squares = triangle(free, free) * triangle(free, free);
    solution.model = std::move(model);
    return solution;
}

} // namespace fitting::detail

#include "internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fitting::detail {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

class LogarithmicModel final : public Model {
public:
    LogarithmicModel(double a, double b) : m_a(a), m_b(b) {}

    void evaluate(std::span<const double> x, std::span<double> y) const override
    {
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = x[i] > 0.0 ? m_a + m_b * std::log(x[i]) : notANumber;
    }

    bool isConstant() const override { return m_b == 0.0; }

    QString formula(std::optional<NumberStyle> style) const override
    {
        return numberText(m_a, style) + signedTermText(m_b, style) + QStringLiteral("*log(x)");
    }

    std::vector<double> solve(double y, double lo, double hi) const override
    {
        if (m_b == 0.0)
            return {};
        return acceptedRoots(*this, y, {std::exp((y - m_a) / m_b)}, lo, hi);
    }

private:
    double m_a;
    double m_b;
};

// a*exp(b*x), a*b^x and a*x^b are one model, A*exp(B*t) with t = x or t = ln x, kept as
// shifted*exp(B*(t - t0)) with t0 inside the data so that large t neither overflows nor
// loses digits.
class ExponentialModel final : public Model {
public:
    ExponentialModel(ModelKind kind, double shifted, double rate, double t0)
        : m_kind(kind), m_shifted(shifted), m_rate(rate), m_t0(t0)
    {
    }

    double a() const { return m_shifted * std::exp(-m_rate * m_t0); }
    double b() const { return m_kind == ModelKind::ExponentialBase ? std::exp(m_rate) : m_rate; }

    double value(double x) const
    {
        double t = x;
        if (m_kind == ModelKind::Power) {
            if (!(x > 0.0))
                return notANumber;
            t = std::log(x);
        }
        return m_shifted * std::exp(m_rate * (t - m_t0));
    }

    void evaluate(std::span<const double> x, std::span<double> y) const override
    {
        for (std::size_t i = 0; i < x.size(); ++i)
            y[i] = value(x[i]);
    }

    bool isConstant() const override { return m_shifted == 0.0 || m_rate == 0.0; }

    QString formula(std::optional<NumberStyle> style) const override
    {
        const QString a = numberText(this->a(), style);
        const QString b = numberText(this->b(), style);
        switch (m_kind) {
        case ModelKind::Exponential:
            return a + QStringLiteral("*exp(") + b + QStringLiteral("*x)");
        case ModelKind::ExponentialBase:
            return a + QStringLiteral("*pow(") + b + QStringLiteral(",x)");
        default:
            return a + QStringLiteral("*pow(x,") + b + QLatin1Char(')');
        }
    }

    std::vector<double> solve(double y, double lo, double hi) const override
    {
        const double ratio = y / m_shifted;
        if (!(ratio > 0.0) || m_rate == 0.0)
            return {};
        const double t = m_t0 + std::log(ratio) / m_rate;
        const double x = m_kind == ModelKind::Power ? std::exp(t) : t;
        return acceptedRoots(*this, y, {x}, lo, hi);
    }

private:
    ModelKind m_kind;
    double m_shifted;
    double m_rate;
    double m_t0;
};

// Residuals A*exp(B*tau) - y in the parameters (A, B), or (B) with A fixed.
struct ExponentialResiduals {
    Eigen::Map<const Eigen::ArrayXd> tau;
    Eigen::Map<const Eigen::ArrayXd> y;
    std::optional<double> fixedA;

    int values() const { return static_cast<int>(y.size()); }

    double amplitude(const Eigen::VectorXd &p) const { return fixedA ? *fixedA : p[0]; }
    double rate(const Eigen::VectorXd &p) const { return fixedA ? p[0] : p[1]; }

    int operator()(const Eigen::VectorXd &p, Eigen::VectorXd &residuals) const
    {
        residuals = (amplitude(p) * (rate(p) * tau).exp() - y).matrix();
        if (!residuals.allFinite())
            residuals = residuals.unaryExpr([](double r) { return std::isfinite(r) ? r : hugeResidual; });
        return 0;
    }

    int df(const Eigen::VectorXd &p, Eigen::MatrixXd &jacobian) const
    {
        const Eigen::ArrayXd growth = (rate(p) * tau).exp();
        if (!fixedA)
            jacobian.col(0) = growth.matrix();
        jacobian.col(jacobian.cols() - 1) = (amplitude(p) * tau * growth).matrix();
        return 0;
    }
};

int majoritySign(std::span<const double> y)
{
    qsizetype positive = 0;
    qsizetype negative = 0;
    for (double v : y) {
        positive += v > 0.0;
        negative += v < 0.0;
    }
    return negative > positive ? -1 : 1;
}

// The start (A, B) from the line through (tau, ln|y|), weighted by y^2 so that it approximates
// the fit in y; only points with y of sign `sign` enter.
Eigen::VectorXd linearisedStart(std::span<const double> tau, std::span<const double> y, int sign,
                                std::optional<double> fixedA, int &unusable)
{
    std::vector<double> rows;
    std::vector<double> columnT;
    std::vector<double> right;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (!(y[i] * sign > 0.0))
            continue;
        const double weight = std::abs(y[i]);
        const double logValue = fixedA ? std::log(y[i] / *fixedA) : std::log(std::abs(y[i]));
        rows.push_back(weight);
        columnT.push_back(weight * tau[i]);
        right.push_back(weight * logValue);
    }
    unusable = static_cast<int>(y.size() - rows.size());
    const auto m = static_cast<Eigen::Index>(rows.size());
    if (fixedA) {
        const Eigen::Map<const Eigen::VectorXd> t(columnT.data(), m);
        const Eigen::Map<const Eigen::VectorXd> r(right.data(), m);
        const double norm = t.squaredNorm();
        Eigen::VectorXd start(1);
        start[0] = norm > 0.0 ? t.dot(r) / norm : 0.0;
        return start;
    }
    Eigen::MatrixXd design(m, 2);
    design.col(0) = Eigen::Map<const Eigen::VectorXd>(rows.data(), m);
    design.col(1) = Eigen::Map<const Eigen::VectorXd>(columnT.data(), m);
    Eigen::VectorXd start(2);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(design);
    if (m >= 2 && qr.rank() == 2) {
        const Eigen::Vector2d line = qr.solve(Eigen::Map<const Eigen::VectorXd>(right.data(), m));
        start << sign * std::exp(line[0]), line[1];
    } else {
        double meanAbs = 0.0;
        for (double v : y)
            meanAbs += std::abs(v);
        start << sign * std::max(meanAbs / static_cast<double>(y.size()), 1e-300), 0.0;
    }
    if (!start.allFinite())
        start << sign, 0.0;
    return start;
}

Error outOfRange()
{
    return Error {ErrorKind::NoConvergence,
                  QStringLiteral("The fitted coefficients are outside the range of numbers; try shifting or "
                                 "rescaling x.")};
}

} // namespace

Expected<Solution> fitLogarithmic(std::optional<double> intercept, const Points &points)
{
    const int free = intercept ? 1 : 2;
    const auto n = static_cast<Eigen::Index>(points.x.size());
    if (n < free)
        return tooFewPoints(free, static_cast<int>(n));
    Eigen::VectorXd t(n);
    for (Eigen::Index i = 0; i < n; ++i)
        t[i] = std::log(points.x[i]);
    // ln x centred on its mean keeps the two columns apart.
    const double centre = intercept ? 0.0 : t.mean();
    Eigen::MatrixXd design(n, free);
    if (!intercept)
        design.col(0).setOnes();
    design.col(free - 1) = t.array() - centre;
    const Eigen::VectorXd right = Eigen::Map<const Eigen::VectorXd>(points.y.data(), n).array() - intercept.value_or(0.0);
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(n, free);
    qr.setThreshold(1e-13);
    qr.compute(design);
    if (qr.rank() < free)
        return Error {ErrorKind::RankDeficient,
                      intercept ? QStringLiteral("With a fixed a the fit needs an x other than 1.")
                                : QStringLiteral("The logarithmic fit needs at least 2 distinct x values.")};
    const Eigen::VectorXd solution = qr.solve(right);
    const Eigen::MatrixXd covariance = unscaledCovarianceFrom(qr);

    Solution result;
    result.names = {QStringLiteral("a"), QStringLiteral("b")};
    double a;
    double b;
    if (intercept) {
        a = *intercept;
        b = solution[0];
        result.fixed = {true, false};
        result.unscaledCovariance = covariance;
    } else {
        b = solution[1];
        a = solution[0] - b * centre;
        result.fixed = {false, false};
        Eigen::Matrix2d toAB;
        toAB << 1.0, -centre, 0.0, 1.0;
        result.unscaledCovariance = toAB * covariance * toAB.transpose();
    }
    result.values = {a, b};
    result.model = std::make_shared<LogarithmicModel>(a, b);
    return result;
}

Expected<Solution> fitExponential(ModelKind kind, std::optional<double> intercept, const Points &points)
{
    const int free = intercept ? 1 : 2;
    const auto n = static_cast<Eigen::Index>(points.x.size());
    if (n < free)
        return tooFewPoints(free, static_cast<int>(n));
    if (intercept && *intercept == 0.0)
        return Error {ErrorKind::RankDeficient, QStringLiteral("With a fixed at 0 the function is 0 everywhere and b "
                                                               "cannot be determined.")};

    std::vector<double> t(points.x.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = kind == ModelKind::Power ? std::log(points.x[i]) : points.x[i];
    const auto [lowest, highest] = std::minmax_element(t.begin(), t.end());
    const bool spread = *lowest < *highest;
    const bool anyNonzero = std::any_of(t.begin(), t.end(), [](double v) { return v != 0.0; });
    if (intercept ? !anyNonzero : !spread) {
        const QString what = kind == ModelKind::Power ? (intercept ? QStringLiteral("an x other than 1") : QStringLiteral("2 distinct x values"))
                                                      : (intercept ? QStringLiteral("an x other than 0") : QStringLiteral("2 distinct x values"));
        return Error {ErrorKind::RankDeficient, QStringLiteral("The fit needs at least %1.").arg(what)};
    }
    const double t0 = intercept ? 0.0 : *lowest + (*highest - *lowest) / 2.0;
    std::vector<double> tau(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        tau[i] = t[i] - t0;

    const int sign = intercept ? (*intercept < 0.0 ? -1 : 1) : majoritySign(points.y);
    int unusable = 0;
    Eigen::VectorXd parameters = linearisedStart(tau, points.y, sign, intercept, unusable);

    ExponentialResiduals residuals {Eigen::Map<const Eigen::ArrayXd>(tau.data(), n),
                                    Eigen::Map<const Eigen::ArrayXd>(points.y.data(), n), intercept};
    if (!minimizeLeastSquares(residuals, parameters))
        return Error {ErrorKind::NoConvergence,
                      QStringLiteral("The exponential fit did not converge from the log-linear start.")};

    Eigen::MatrixXd jacobian(n, free);
    residuals.df(parameters, jacobian);
    Eigen::MatrixXd covariance;
    if (jacobian.allFinite()) {
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(jacobian);
        if (qr.rank() == free)
            covariance = unscaledCovarianceFrom(qr);
    }

    const double shifted = intercept ? *intercept : parameters[0];
    const double rate = parameters[free - 1];
    auto model = std::make_shared<ExponentialModel>(kind, shifted, rate, t0);
    const double a = model->a();
    const double b = model->b();
    if (!std::isfinite(a) || !std::isfinite(b) || (a == 0.0 && shifted != 0.0))
        return outOfRange();

    // From the fitted (A', B) to the reported (a, b): a = A' exp(-B t0), b = B or exp(B).
    const double rateToB = kind == ModelKind::ExponentialBase ? b : 1.0;
    Solution solution;
    solution.names = {QStringLiteral("a"), QStringLiteral("b")};
    solution.values = {a, b};
    solution.fixed = {intercept.has_value(), false};
    solution.excludedFromStart = unusable;
    if (covariance.size() > 0) {
        if (intercept) {
            solution.unscaledCovariance = covariance * (rateToB * rateToB);
        } else {
            Eigen::Matrix2d toAB;
            toAB << std::exp(-rate * t0), -t0 * a, 0.0, rateToB;
            solution.unscaledCovariance = toAB * covariance * toAB.transpose();
        }
    }
    solution.model = std::move(model);
    return solution;
}

} // namespace fitting::detail

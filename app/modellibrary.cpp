#include "modellibrary.h"

#include <quenth/quenth.h>

#include <QCoreApplication>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tamsel::app {

namespace {

// The finite points in ascending order of x.
struct Points {
    std::vector<double> x;
    std::vector<double> y;
    qsizetype size() const { return qsizetype(x.size()); }
    double span() const { return x.empty() ? 0.0 : x.back() - x.front(); }
};

Points sortedPoints(std::span<const double> x, std::span<const double> y)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    Points points;
    points.x.reserve(order.size());
    points.y.reserve(order.size());
    for (const std::size_t i : order) {
        points.x.push_back(x[i]);
        points.y.push_back(y[i]);
    }
    return points;
}

// At most a few thousand of the points, evenly spread over x: a start needs the shape of the data,
// which they show as well as a million, at a small part of the cost.
Points evenSample(Points points)
{
    constexpr qsizetype most = 4096;
    if (points.size() <= most)
        return points;
    Points sample;
    for (qsizetype k = 0; k < most; ++k) {
        const std::size_t i = std::size_t(k * (points.size() - 1) / (most - 1));
        sample.x.push_back(points.x[i]);
        sample.y.push_back(points.y[i]);
    }
    return sample;
}

// Least squares of `a` c = b with the columns scaled to unit length first, so that columns of very
// different magnitude (1, x, integrals of y) do not hide one another; nothing when the columns are
// dependent or the solution is not finite.
std::optional<Eigen::VectorXd> leastSquares(Eigen::MatrixXd a, const Eigen::VectorXd &b)
{
    if (a.rows() < a.cols())
        return std::nullopt;
    Eigen::VectorXd scale(a.cols());
    for (Eigen::Index j = 0; j < a.cols(); ++j) {
        scale(j) = a.col(j).norm();
        if (!(scale(j) > 0.0) || !std::isfinite(scale(j)))
            return std::nullopt;
        a.col(j) /= scale(j);
    }
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
    if (qr.rank() < a.cols())
        return std::nullopt;
    Eigen::VectorXd c = qr.solve(b);
    c.array() /= scale.array();
    if (!c.allFinite())
        return std::nullopt;
    return c;
}

// The index of the point farthest from zero: the top of a peak.
std::size_t peakIndex(const Points &p)
{
    std::size_t peak = 0;
    for (std::size_t i = 1; i < p.y.size(); ++i)
        if (std::abs(p.y[i]) > std::abs(p.y[peak]))
            peak = i;
    return peak;
}

// The full width at half maximum of the peak at `peak`, from the crossings of half its height on
// either side (one side doubled when the other is outside the data).
std::optional<double> fullWidthAtHalfMaximum(const Points &p, std::size_t peak)
{
    const double half = std::abs(p.y[peak]) / 2.0;
    const auto crossing = [&](int direction) -> std::optional<double> {
        for (std::ptrdiff_t i = std::ptrdiff_t(peak) + direction; i >= 0 && i < std::ptrdiff_t(p.y.size());
             i += direction) {
            const double level = std::abs(p.y[std::size_t(i)]);
            if (level <= half) {
                const std::size_t inner = std::size_t(i - direction);
                const double innerLevel = std::abs(p.y[inner]);
                const double t = innerLevel > level ? (innerLevel - half) / (innerLevel - level) : 0.0;
                return p.x[inner] + t * (p.x[std::size_t(i)] - p.x[inner]);
            }
        }
        return std::nullopt;
    };
    const std::optional<double> left = crossing(-1);
    const std::optional<double> right = crossing(+1);
    if (left && right)
        return *right - *left;
    if (left)
        return 2.0 * (p.x[peak] - *left);
    if (right)
        return 2.0 * (*right - p.x[peak]);
    return std::nullopt;
}

// The points of the peak's sign that rise above a fifth of its height: where the shape of the
// peak, not the noise of its tails, decides a fit of its logarithm or reciprocal.
std::vector<std::size_t> peakTop(const Points &p, std::size_t peak)
{
    std::vector<std::size_t> top;
    const double height = p.y[peak];
    for (std::size_t i = 0; i < p.y.size(); ++i)
        if (p.y[i] / height > 0.2)
            top.push_back(i);
    return top;
}

// The parabola c0 + c1·u + c2·u² (u = x minus the peak's x) through target(y) over the top of the
// peak, each point weighed by weight(y): the fit of a peak's logarithm or reciprocal.
template <typename Weight, typename Target>
std::optional<Eigen::VectorXd> parabolaOverTop(const Points &p, std::size_t peak, Weight weight, Target target)
{
    const std::vector<std::size_t> top = peakTop(p, peak);
    if (top.size() < 3)
        return std::nullopt;
    Eigen::MatrixXd a(Eigen::Index(top.size()), 3);
    Eigen::VectorXd b(Eigen::Index(top.size()));
    for (Eigen::Index r = 0; r < a.rows(); ++r) {
        const std::size_t i = top[std::size_t(r)];
        const double u = p.x[i] - p.x[peak];
        const double w = weight(p.y[i]);
        a.row(r) << w, w * u, w * u * u;
        b(r) = w * target(p.y[i]);
    }
    return leastSquares(a, b);
}

// A*exp(-(x-xc)^2/(2*w^2)): ln y is a parabola in x, fitted with weights y^2 over the top of the
// peak (which keeps the noise of small y out); the half-width when that fails.
std::optional<std::vector<double>> gaussianStarts(const Points &p)
{
    if (p.size() < 3)
        return std::nullopt;
    const std::size_t peak = peakIndex(p);
    const double height = p.y[peak];
    if (height == 0.0)
        return std::nullopt;
    const auto q = parabolaOverTop(
        p, peak, [height](double y) { return y / height; }, [height](double y) { return std::log(y / height); });
    if (q && (*q)(2) < 0.0) {
        const double centre = -(*q)(1) / (2.0 * (*q)(2));
        const double level = (*q)(0) - (*q)(1) * (*q)(1) / (4.0 * (*q)(2));
        const double width = std::sqrt(-1.0 / (2.0 * (*q)(2)));
        if (std::isfinite(level) && std::isfinite(width))
            return std::vector<double>{height * std::exp(level), p.x[peak] + centre, width};
    }
    const double fwhm = fullWidthAtHalfMaximum(p, peak).value_or(p.span() / 2.0);
    return std::vector<double>{height, p.x[peak], fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)))};
}

// A/(1+((x-xc)/w)^2): 1/y is a parabola in x, fitted with weights y^2 over the top of the peak.
std::optional<std::vector<double>> lorentzianStarts(const Points &p)
{
    if (p.size() < 3)
        return std::nullopt;
    const std::size_t peak = peakIndex(p);
    const double height = p.y[peak];
    if (height == 0.0)
        return std::nullopt;
    const auto q = parabolaOverTop(
        p, peak, [height](double y) { return (y / height) * (y / height); }, [height](double y) { return height / y; });
    if (q && (*q)(2) > 0.0) {
        const double centre = -(*q)(1) / (2.0 * (*q)(2));
        const double level = (*q)(0) - (*q)(1) * (*q)(1) / (4.0 * (*q)(2)); // height / A
        if (level > 0.0) {
            const double amplitude = height / level;
            const double width = std::sqrt(level / (*q)(2));
            if (std::isfinite(amplitude) && std::isfinite(width))
                return std::vector<double>{amplitude, p.x[peak] + centre, width};
        }
    }
    const double fwhm = fullWidthAtHalfMaximum(p, peak).value_or(p.span() / 2.0);
    return std::vector<double>{height, p.x[peak], fwhm / 2.0};
}

// A/(1+exp(-k*(x-xc))): for an A beyond the data, ln(y/(A-y)) = k*(x-xc) is a line. How far
// beyond the data the plateau lies is not known, so a few A are tried and the one whose curve
// comes closest to the points is kept.
std::optional<std::vector<double>> logisticStartsFor(const Points &p, double amplitude)
{
    // The middle of the slope, where noise moves the logit least; further out when it is short.
    std::vector<std::size_t> slope;
    for (const double margin : {0.1, 0.02}) {
        slope.clear();
        for (std::size_t i = 0; i < p.y.size(); ++i) {
            const double fraction = p.y[i] / amplitude;
            if (fraction > margin && fraction < 1.0 - margin)
                slope.push_back(i);
        }
        if (slope.size() >= 4)
            break;
    }
    if (slope.size() < 2)
        return std::nullopt;
    Eigen::MatrixXd a(Eigen::Index(slope.size()), 2);
    Eigen::VectorXd b(Eigen::Index(slope.size()));
    for (Eigen::Index r = 0; r < a.rows(); ++r) {
        const std::size_t i = slope[std::size_t(r)];
        const double fraction = p.y[i] / amplitude;
        // The logit's error grows as y nears either asymptote: weight by y (A - y) / A^2.
        const double weight = fraction * (1.0 - fraction);
        a.row(r) << weight, weight * p.x[i];
        b(r) = weight * std::log(fraction / (1.0 - fraction));
    }
    const auto line = leastSquares(a, b);
    if (!line || (*line)(1) == 0.0)
        return std::nullopt;
    return std::vector<double>{amplitude, (*line)(1), -(*line)(0) / (*line)(1)};
}

std::optional<std::vector<double>> logisticStarts(const Points &p)
{
    if (p.size() < 3)
        return std::nullopt;
    const double top = p.y[peakIndex(p)];
    if (top == 0.0)
        return std::nullopt;
    std::optional<std::vector<double>> best;
    double bestSse = std::numeric_limits<double>::infinity();
    for (const double beyond : {1.001, 1.003, 1.01, 1.03, 1.1, 1.3, 1.7, 2.5}) {
        const auto candidate = logisticStartsFor(p, top * beyond);
        if (!candidate)
            continue;
        const double a = (*candidate)[0], k = (*candidate)[1], xc = (*candidate)[2];
        double sse = 0.0;
        for (std::size_t i = 0; i < p.y.size(); ++i) {
            const double r = p.y[i] - a / (1.0 + std::exp(-k * (p.x[i] - xc)));
            sse += r * r;
        }
        if (sse < bestSse) {
            bestSse = sse;
            best = candidate;
        }
    }
    if (best)
        return best;
    // Too few points on the slope: a step at the half height, as steep as the spacing allows.
    const bool rising = std::abs(p.y.back()) >= std::abs(p.y.front());
    const double rate = (rising ? 8.0 : -8.0) / std::max(p.span(), 1e-300);
    return std::vector<double>{top, rate, (p.x.front() + p.x.back()) / 2.0};
}

// Vmax*x/(Km+x): x/y = x/Vmax + Km/Vmax is a line (Hanes-Woolf).
std::optional<std::vector<double>> michaelisMentenStarts(const Points &p)
{
    Eigen::MatrixXd a(p.size(), 2);
    Eigen::VectorXd b(p.size());
    Eigen::Index rows = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (p.y[std::size_t(i)] == 0.0 || p.x[std::size_t(i)] <= 0.0)
            continue;
        a.row(rows) << 1.0, p.x[std::size_t(i)];
        b(rows) = p.x[std::size_t(i)] / p.y[std::size_t(i)];
        ++rows;
    }
    if (rows >= 2) {
        if (const auto line = leastSquares(a.topRows(rows), b.head(rows)); line && (*line)(1) > 0.0) {
            const double vmax = 1.0 / (*line)(1);
            const double km = (*line)(0) * vmax;
            if (km > 0.0)
                return std::vector<double>{vmax, km};
        }
    }
    if (p.size() < 2)
        return std::nullopt;
    const double vmax = p.y[peakIndex(p)];
    std::size_t halfway = 0;
    for (std::size_t i = 1; i < p.y.size(); ++i)
        if (std::abs(p.y[i] - vmax / 2.0) < std::abs(p.y[halfway] - vmax / 2.0))
            halfway = i;
    return std::vector<double>{vmax, std::max(p.x[halfway], p.span() / 10.0)};
}

// The running integrals of y and of that integral from the first x (trapezoids): an exponential
// or a damped oscillation satisfies a linear equation in them, which a line fit then solves.
struct Integrals {
    std::vector<double> once;
    std::vector<double> twice;
};

Integrals integrals(const Points &p)
{
    Integrals s;
    s.once.assign(p.y.size(), 0.0);
    s.twice.assign(p.y.size(), 0.0);
    for (std::size_t i = 1; i < p.y.size(); ++i) {
        const double dx = p.x[i] - p.x[i - 1];
        s.once[i] = s.once[i - 1] + dx * (p.y[i] + p.y[i - 1]) / 2.0;
        s.twice[i] = s.twice[i - 1] + dx * (s.once[i] + s.once[i - 1]) / 2.0;
    }
    return s;
}

// y'' = p*y' + q*y integrated twice: y = c0 + c1*(x-x0) + p*S1 + q*S2; gives (p, q).
std::optional<std::pair<double, double>> secondOrderCoefficients(const Points &p)
{
    if (p.size() < 6)
        return std::nullopt;
    const Integrals s = integrals(p);
    Eigen::MatrixXd a(p.size(), 4);
    Eigen::VectorXd b(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        const std::size_t k = std::size_t(i);
        a.row(i) << 1.0, p.x[k] - p.x.front(), s.once[k], s.twice[k];
        b(i) = p.y[k];
    }
    const auto c = leastSquares(a, b);
    if (!c)
        return std::nullopt;
    return std::pair{(*c)(2), (*c)(3)};
}

// Amplitudes of given functions of x by linear least squares.
std::optional<Eigen::VectorXd> amplitudes(const Points &p, const std::vector<std::function<double(double)>> &basis)
{
    Eigen::MatrixXd a(p.size(), Eigen::Index(basis.size()));
    Eigen::VectorXd b(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        for (std::size_t j = 0; j < basis.size(); ++j)
            a(i, Eigen::Index(j)) = basis[j](p.x[std::size_t(i)]);
        b(i) = p.y[std::size_t(i)];
    }
    return leastSquares(a, b);
}

// A*exp(-k*x)+y0: y - y(x0) = -k*S1 + k*y0*(x-x0), a linear fit for k; then A and y0 linearly.
std::optional<std::vector<double>> exponentialDecayStarts(const Points &p)
{
    if (p.size() < 3)
        return std::nullopt;
    const Integrals s = integrals(p);
    Eigen::MatrixXd a(p.size(), 3);
    Eigen::VectorXd b(p.size());
    for (qsizetype i = 0; i < p.size(); ++i) {
        const std::size_t k = std::size_t(i);
        a.row(i) << 1.0, s.once[k], p.x[k] - p.x.front();
        b(i) = p.y[k];
    }
    const double fallbackRate = 1.0 / std::max(p.span(), 1e-300);
    double rate = fallbackRate;
    if (const auto c = leastSquares(a, b); c && (*c)(1) != 0.0)
        rate = -(*c)(1);
    const auto amplitude =
        amplitudes(p, {[rate](double x) { return std::exp(-rate * x); }, [](double) { return 1.0; }});
    if (!amplitude)
        return std::nullopt;
    return std::vector<double>{(*amplitude)(0), rate, (*amplitude)(1)};
}

// A1*exp(-k1*x)+A2*exp(-k2*x): the rates are the negated roots of r^2 = p*r + q; the faster first.
std::optional<std::vector<double>> twoExponentialStarts(const Points &p)
{
    if (p.size() < 4)
        return std::nullopt;
    double fast = 3.0 / std::max(p.span(), 1e-300);
    double slow = fast / 10.0;
    if (const auto pq = secondOrderCoefficients(p)) {
        const auto [c1, c2] = *pq;
        const double discriminant = c1 * c1 + 4.0 * c2;
        if (discriminant > 0.0) {
            const double root = std::sqrt(discriminant);
            // The roots without cancellation: the larger in magnitude first, the other by Vieta.
            const double big = (c1 + std::copysign(root, c1)) / 2.0;
            const double small = big != 0.0 ? -c2 / big : 0.0;
            if (small != 0.0 && std::abs(big - small) > 1e-9 * std::abs(big)) {
                fast = -big;
                slow = -small;
            }
        }
    }
    if (std::abs(slow) > std::abs(fast))
        std::swap(fast, slow);
    const auto amplitude = amplitudes(
        p, {[fast](double x) { return std::exp(-fast * x); }, [slow](double x) { return std::exp(-slow * x); }});
    if (!amplitude)
        return std::nullopt;
    return std::vector<double>{(*amplitude)(0), fast, (*amplitude)(1), slow};
}

// The angular frequency of an oscillation from its crossings of the mean: half a period between two.
double crossingFrequency(const Points &p)
{
    const double mean = std::accumulate(p.y.begin(), p.y.end(), 0.0) / double(p.y.size());
    std::vector<double> crossings;
    for (std::size_t i = 1; i < p.y.size(); ++i)
        if ((p.y[i - 1] - mean) * (p.y[i] - mean) < 0.0)
            crossings.push_back(p.x[i]);
    if (crossings.size() < 2)
        return 2.0 * M_PI / std::max(p.span(), 1e-300);
    return M_PI * double(crossings.size() - 1) / (crossings.back() - crossings.front());
}

// The sum of squares of A*exp(-k*x)*sin(w*x+phi) with its best A and phi for the rate and
// frequency, and those two; nothing when they cannot be solved for.
struct DampedSine {
    double sse = std::numeric_limits<double>::infinity();
    std::vector<double> parameters;
};

DampedSine dampedSineFor(const Points &p, double rate, double frequency)
{
    const auto amplitude = amplitudes(p,
                                      {[=](double x) { return std::exp(-rate * x) * std::sin(frequency * x); },
                                       [=](double x) { return std::exp(-rate * x) * std::cos(frequency * x); }});
    DampedSine fit;
    if (!amplitude)
        return fit;
    const double a = std::hypot((*amplitude)(0), (*amplitude)(1));
    const double phase = std::atan2((*amplitude)(1), (*amplitude)(0));
    fit.sse = 0.0;
    for (std::size_t i = 0; i < p.y.size(); ++i) {
        const double r = p.y[i] - a * std::exp(-rate * p.x[i]) * std::sin(frequency * p.x[i] + phase);
        fit.sse += r * r;
    }
    fit.parameters = {a, rate, frequency, phase};
    return fit;
}

// A*exp(-k*x)*sin(w*x+phi): the roots -k +/- i*w of r^2 = p*r + q give the rate and frequency, A
// and phi follow linearly. Noise biases the integral form, and the fit's valley in w is narrow,
// so the two are then refined on a grid around the estimate, A and phi solved at each node.
std::optional<std::vector<double>> dampedSineStarts(const Points &p)
{
    if (p.size() < 4)
        return std::nullopt;
    double rate = 0.0;
    double frequency = crossingFrequency(p);
    if (const auto pq = secondOrderCoefficients(p)) {
        const auto [c1, c2] = *pq;
        const double k = -c1 / 2.0;
        const double w2 = -c2 - k * k;
        if (w2 > 0.0) {
            rate = k;
            frequency = std::sqrt(w2);
        }
    }
    DampedSine best = dampedSineFor(p, rate, frequency);
    const double rateScale = std::max(std::abs(rate), 1.0 / std::max(p.span(), 1e-300));
    for (double reach = 0.25; reach > 0.01; reach /= 4.0) {
        const double centreRate = best.parameters.empty() ? rate : best.parameters[1];
        const double centreFrequency = best.parameters.empty() ? frequency : best.parameters[2];
        for (int i = -10; i <= 10; ++i)
            for (int j = -10; j <= 10; ++j) {
                const DampedSine node = dampedSineFor(p, centreRate + rateScale * reach * j / 5.0,
                                                      centreFrequency * (1.0 + reach * i / 10.0));
                if (node.sse < best.sse)
                    best = node;
            }
    }
    if (best.parameters.empty())
        return std::nullopt;
    return best.parameters;
}

QString withoutSpaces(QStringView text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact += c;
    return compact;
}

} // namespace

QString LibraryModel::name() const
{
    switch (id) {
    case Id::Gaussian:
        return QCoreApplication::translate("ModelLibrary", "Gaussian");
    case Id::Lorentzian:
        return QCoreApplication::translate("ModelLibrary", "Lorentzian");
    case Id::Logistic:
        return QCoreApplication::translate("ModelLibrary", "Logistic");
    case Id::MichaelisMenten:
        return QCoreApplication::translate("ModelLibrary", "Michaelis–Menten");
    case Id::ExponentialDecay:
        return QCoreApplication::translate("ModelLibrary", "Exponential decay with offset");
    case Id::DampedSine:
        return QCoreApplication::translate("ModelLibrary", "Damped sine");
    case Id::TwoExponential:
        return QCoreApplication::translate("ModelLibrary", "Two exponentials");
    }
    return QString();
}

const std::vector<LibraryModel> &modelLibrary()
{
    using Id = LibraryModel::Id;
    static const std::vector<LibraryModel> models{
        {Id::Gaussian,
         QStringLiteral("A*exp(-(x-xc)^2/(2*w^2))"),
         {QStringLiteral("A"), QStringLiteral("xc"), QStringLiteral("w")},
         QStringLiteral("A·e^(−(x−xc)²/2w²)")},
        {Id::Lorentzian,
         QStringLiteral("A/(1+((x-xc)/w)^2)"),
         {QStringLiteral("A"), QStringLiteral("xc"), QStringLiteral("w")},
         QStringLiteral("A / (1 + ((x−xc)/w)²)")},
        {Id::Logistic,
         QStringLiteral("A/(1+exp(-k*(x-xc)))"),
         {QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("xc")},
         QStringLiteral("A / (1 + e^(−k(x−xc)))")},
        {Id::MichaelisMenten,
         QStringLiteral("Vmax*x/(Km+x)"),
         {QStringLiteral("Vmax"), QStringLiteral("Km")},
         QStringLiteral("Vmax·x / (Km + x)")},
        {Id::ExponentialDecay,
         QStringLiteral("A*exp(-k*x)+y0"),
         {QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("y0")},
         QStringLiteral("A·e^(−kx) + y0")},
        {Id::DampedSine,
         QStringLiteral("A*exp(-k*x)*sin(w*x+phi)"),
         {QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("w"), QStringLiteral("phi")},
         QStringLiteral("A·e^(−kx)·sin(wx + phi)")},
        {Id::TwoExponential,
         QStringLiteral("A1*exp(-k1*x)+A2*exp(-k2*x)"),
         {QStringLiteral("A1"), QStringLiteral("k1"), QStringLiteral("A2"), QStringLiteral("k2")},
         QStringLiteral("A1·e^(−k1·x) + A2·e^(−k2·x)")},
    };
    return models;
}

const LibraryModel *findLibraryModel(QStringView expression)
{
    const QString compact = withoutSpaces(expression);
    for (const LibraryModel &model : modelLibrary())
        if (model.expression == compact)
            return &model;
    return nullptr;
}

double roundedStart(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    return quenth::read_number(quenth::format_number(value, 3, true)).value_or(value);
}

std::vector<fitting::ParameterSetting> addEstimatedStarts(fitting::FitRequest &request, std::span<const double> x,
                                                          std::span<const double> y)
{
    if (request.kind != fitting::ModelKind::Custom)
        return {};
    const fitting::Expected<fitting::ModelText> text = fitting::parseModelText(request.expression);
    if (!text)
        return {}; // the fit says what is wrong with the text
    const LibraryModel *model = findLibraryModel(text->expression);
    if (!model)
        return {};
    const std::optional<std::vector<double>> starts = estimateStarts(*model, x, y);
    if (!starts)
        return {};
    const auto isSet = [&](const QString &name) {
        const auto named = [&name](const fitting::ParameterSetting &s) { return s.name == name; };
        return std::any_of(text->parameters.begin(), text->parameters.end(), named)
            || std::any_of(request.parameters.begin(), request.parameters.end(), named);
    };
    std::vector<fitting::ParameterSetting> added;
    for (qsizetype k = 0; k < model->parameters.size(); ++k) {
        const QString &name = model->parameters[k];
        if (isSet(name))
            continue;
        fitting::ParameterSetting setting;
        setting.name = name;
        setting.start = roundedStart((*starts)[std::size_t(k)]);
        added.push_back(setting);
    }
    request.parameters.insert(request.parameters.end(), added.begin(), added.end());
    return added;
}

std::optional<std::vector<double>> estimateStarts(const LibraryModel &model, std::span<const double> x,
                                                  std::span<const double> y)
{
    const Points points = evenSample(sortedPoints(x, y));
    if (points.size() < qsizetype(model.parameters.size()) || !(points.span() > 0.0))
        return std::nullopt;
    std::optional<std::vector<double>> starts;
    switch (model.id) {
    case LibraryModel::Id::Gaussian:
        starts = gaussianStarts(points);
        break;
    case LibraryModel::Id::Lorentzian:
        starts = lorentzianStarts(points);
        break;
    case LibraryModel::Id::Logistic:
        starts = logisticStarts(points);
        break;
    case LibraryModel::Id::MichaelisMenten:
        starts = michaelisMentenStarts(points);
        break;
    case LibraryModel::Id::ExponentialDecay:
        starts = exponentialDecayStarts(points);
        break;
    case LibraryModel::Id::DampedSine:
        starts = dampedSineStarts(points);
        break;
    case LibraryModel::Id::TwoExponential:
        starts = twoExponentialStarts(points);
        break;
    }
    if (starts && std::all_of(starts->begin(), starts->end(), [](double v) { return std::isfinite(v); }))
        return starts;
    return std::nullopt;
}

} // namespace tamsel::app

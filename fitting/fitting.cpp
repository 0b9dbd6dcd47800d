/*
 * Takes a curve fit from request to result and answers questions about the fitted curve
 * afterwards. fit() checks the request, filters and summarises the data into detail::Points, hands
 * those to the solver for the chosen model, then has the statistics and the equation text filled
 * in. The FitResult it returns is what the later calls share: evaluation, solving for x, residuals
 * and bands read its model, and answer a missing model with NaN or an Error. Failures travel as
 * Error values with translated messages rather than as exceptions thrown here.
 */
#include "internal.h"
#include "kernels.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fitting {
namespace detail {

Model::~Model() = default;

// Evaluates one point through the batch evaluate(), using spans of length one over the parameter
// and a local, so nothing is allocated and both paths share the same arithmetic.
double Model::at(double x) const
{
    double y = 0.0;
    evaluate(std::span<const double>(&x, 1), std::span<double>(&y, 1));
    return y;
}

std::vector<double> Model::solve(double y, double lo, double hi) const
{
    return sampledRoots(*this, y, lo, hi);
}

// Joins two separately translated clauses, with singular forms of their own so that no language
// has to force "1" into a plural. tooFewPoints(3, 1) gives "The fit needs at least 3 usable
// points; the data has only 1."
Error tooFewPoints(int needed, int available)
{
    const QString need = needed == 1
        ? QCoreApplication::translate("fitting", "The fit needs at least 1 usable point")
        : QCoreApplication::translate("fitting", "The fit needs at least %1 usable points").arg(needed);
    const QString have = available == 0 ? QCoreApplication::translate("fitting", "the data has none.")
        : available == 1                ? QCoreApplication::translate("fitting", "the data has only 1.")
                         : QCoreApplication::translate("fitting", "the data has only %1.").arg(available);
    return Error{ErrorKind::TooFewPoints, need + QStringLiteral("; ") + have};
}

// Reported under NoConvergence, so a caller that branches on the kind treats numbers leaving the
// double range like a failed iteration; the message alone tells them apart.
Error outOfRange()
{
    return Error{ErrorKind::NoConvergence,
                 QCoreApplication::translate("fitting",
                                             "The fit leaves the range of numbers; try shifting or rescaling x, or "
                                             "dividing y by a power of ten.")};
}

// Returns true when no progress callback is set, so a fit without one runs to its end. Otherwise
// the callback's answer decides, and false means stop. The fraction is clamped because an estimate
// of the work done may overshoot 1.
bool keepGoing(const FitRequest &request, double fraction)
{
    return !request.progress || request.progress(std::clamp(fraction, 0.0, 1.0));
}

Error cancelled()
{
    return Error{ErrorKind::Cancelled, QCoreApplication::translate("fitting", "The fit was cancelled.")};
}

} // namespace detail

namespace {

// Both models work on ln x over the reals, which does not exist for x ≤ 0. Custom expressions are
// not filtered this way, even if they contain a logarithm.
bool needsPositiveX(ModelKind kind)
{
    return kind == ModelKind::Logarithmic || kind == ModelKind::Power;
}

// Filters the points for an unweighted fit and gathers the range of x, the signs of y, and the
// mean and squared deviation of y in the same sweep. If no point is dropped, the result views the
// caller's arrays; otherwise it owns compacted copies. With no usable point, x_min stays at
// +infinity and x_max at -infinity, so the caller must test for emptiness before using the range.
detail::Points usablePoints(ModelKind kind, std::span<const double> x, std::span<const double> y)
{
    const bool positiveX = needsPositiveX(kind);
    const auto usable = [positiveX](double u, double v) {
        return std::isfinite(u) && std::isfinite(v) && (!positiveX || u > 0.0);
    };
    detail::Points points;
    std::size_t count = 0;
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -xMin;
    // Mean and sum of squared deviations of y: exact two-pass sums within each chunk (which is
    // still in cache for the second), chunks combined by the pairwise update of Chan et al.
    std::size_t combined = 0;
    double mean = 0.0;
    double deviation = 0.0;
    // Merges one chunk into the running mean and deviation. For y = 1, 3 then 5: the first chunk
    // gives mean 2 and deviation 2; the second has delta = 3 and total = 3, so the deviation
    // becomes 2 + 0 + 9·2·1/3 = 8 and the mean 2 + 3·1/3 = 3, as a direct sum over all three
    // gives. The parameter `count` hides the outer `count`, which is why `combined` keeps its own
    // tally here.
    const auto combine = [&](std::size_t count, double sum, double squares) {
        // A chunk with no usable points has no mean; dividing by zero here would turn the running
        // mean into NaN for the rest of the data.
        if (count == 0)
            return;
        const double chunkMean = sum / static_cast<double>(count);
        const double delta = chunkMean - mean;
        const double total = static_cast<double>(combined + count);
        deviation += squares + delta * delta * static_cast<double>(combined) * static_cast<double>(count) / total;
        mean += delta * static_cast<double>(count) / total;
        combined += count;
    };
    // Chunks in which every point is usable (the common case) are summarised by a vectorised kernel.
    constexpr std::size_t chunk = 4096;
    for (std::size_t start = 0; start < x.size(); start += chunk) {
        const std::size_t end = std::min(x.size(), start + chunk);
        double summary[4];
        long signs[2];
        // The kernel's outputs are read only when it returns true. On false the scalar branch
        // recomputes the whole chunk from the input, so nothing is counted twice. The summary
        // holds the smallest x, the largest x, the sum of y and its squared deviations, in that
        // order.
        if (detail::summariseChunk(x.data() + start, y.data() + start, static_cast<long>(end - start), positiveX,
                                   summary, signs)) {
            xMin = std::min(xMin, summary[0]);
            xMax = std::max(xMax, summary[1]);
            count += end - start;
            combine(end - start, summary[2], summary[3]);
            points.positive_y += signs[0];
            points.negative_y += signs[1];
        } else {
            double ySum = 0.0;
            qsizetype positive = 0;
            qsizetype negative = 0;
            const std::size_t before = count;
            for (std::size_t i = start; i < end; ++i) {
                if (!usable(x[i], y[i]))
                    continue;
                ++count;
                xMin = std::min(xMin, x[i]);
                xMax = std::max(xMax, x[i]);
                positive += y[i] > 0.0;
                negative += y[i] < 0.0;
                ySum += y[i];
            }
            const std::size_t used = count - before;
            const double chunkMean = used > 0 ? ySum / static_cast<double>(used) : 0.0;
            double squares = 0.0;
            // The second pass must apply the same test as the first, or the squares would cover
            // other points than the mean they are taken about.
            for (std::size_t i = start; i < end; ++i) {
                if (usable(x[i], y[i]))
                    squares += (y[i] - chunkMean) * (y[i] - chunkMean);
            }
            combine(used, ySum, squares);
            points.positive_y += positive;
            points.negative_y += negative;
        }
    }
    points.y_mean = mean;
    points.y_deviation = deviation;
    // Without σ each point weighs 1, so the total weight is the number of points; weightedPoints
    // stores the sum of 1/σ² in the same field.
    points.weight_total = static_cast<double>(count);
    points.x_min = xMin;
    points.x_max = xMax;
    // Nothing was dropped, so the arrays are viewed in place without a copy. The caller's x and y
    // must therefore outlive the returned points. Empty input also ends here, with empty spans.
    if (count == x.size()) {
        points.x = x;
        points.y = y;
        return points;
    }
    points.owned_x.reserve(count);
    points.owned_y.reserve(count);
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (usable(x[i], y[i])) {
            points.owned_x.push_back(x[i]);
            points.owned_y.push_back(y[i]);
        }
    }
    // The spans point into the vectors of the same object. They survive a move, which hands over
    // the heap buffers, but a memberwise copy would still view the source's buffers. Set them only
    // after the last push_back, since a reallocation would leave them dangling.
    points.x = points.owned_x;
    points.y = points.owned_y;
    points.excluded = static_cast<int>(x.size() - count);
    return points;
}

// The coefficients the model of `request` fits: what the fewest usable points must number.
int freeCoefficients(const FitRequest &request)
{
    // A fixed intercept removes one unknown: a cubic has 3 + 1 = 4 coefficients, or 3 with the
    // intercept given. Custom expressions ignore the intercept, as fit() does when it chooses the
    // reference for the statistics.
    const int fixed = request.intercept && request.kind != ModelKind::Custom ? 1 : 0;
    switch (request.kind) {
    case ModelKind::Polynomial:
        return request.degree + 1 - fixed;
    case ModelKind::Custom:
        // Counts the names in the part before the first semicolon, leaving out the variable x:
        // a*x+b has the arguments a, b and x and so needs 2 points. The floor of 1 covers an
        // expression without parameters. A text that does not parse also counts as 1, since this
        // number serves only the message about having no points.
        if (const auto parsed =
                quenth::parse_expression(QStringView(request.expression).split(QLatin1Char(';')).front(), true))
            return std::max<int>(1, int(parsed->args.size() - parsed->args.count(QStringLiteral("x"))));
        return 1;
    default:
        return 2 - fixed;
    }
}

// Why points were left out, e.g. "The logarithmic model needs x > 0, and 3 points have x ≤ 0;
// 1 point has a value that is not a finite number."
QString exclusionText(ModelKind kind, std::span<const double> x, std::span<const double> y,
                      std::span<const double> sigma)
{
    qsizetype notFinite = 0;
    qsizetype outside = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Tested before the sign of x, so a point with x = NaN or -infinity counts once, as not
        // finite, and the two counts never overlap. Their sum equals points.excluded as long as
        // these tests match the ones that filtered the points.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (!sigma.empty() && !std::isfinite(sigma[i])))
            ++notFinite;
        else if (needsPositiveX(kind) && !(x[i] > 0.0))
            ++outside;
    }
    QStringList parts;
    if (outside > 0) {
        const QString model = kind == ModelKind::Logarithmic
            ? QCoreApplication::translate("fitting", "The logarithmic model needs x > 0")
            : QCoreApplication::translate("fitting", "The power model needs x > 0");
        parts << (outside == 1
                      ? QCoreApplication::translate("fitting", "%1, and 1 point has x ≤ 0").arg(model)
                      : QCoreApplication::translate("fitting", "%1, and %2 points have x ≤ 0").arg(model).arg(outside));
    }
    if (notFinite > 0)
        parts << (notFinite == 1
                      ? QCoreApplication::translate("fitting", "1 point has a value that is not a finite number")
                      : QCoreApplication::translate("fitting", "%1 points have values that are not finite numbers")
                            .arg(notFinite));
    // The parts are clauses of one sentence, punctuated as the language does.
    const QString clauses = parts.size() == 2
        ? QCoreApplication::translate("fitting", "%1; %2", "two clauses of a sentence").arg(parts[0], parts[1])
        : parts.join(QString());
    return QCoreApplication::translate("fitting", "%1.", "the end of a sentence").arg(clauses);
}

// The points with weights 1/sigma: those with x, y and sigma finite (and x > 0 where the model
// needs it), with the weighted mean and deviation of y. Not a hot path: one plain loop.
detail::Points weightedPoints(ModelKind kind, std::span<const double> x, std::span<const double> y,
                              std::span<const double> sigma, SigmaMode mode)
{
    const bool positiveX = needsPositiveX(kind);
    detail::Points points;
    points.sigma_mode = mode;
    double xMin = std::numeric_limits<double>::infinity();
    double xMax = -xMin;
    long double weightSum = 0.0L;
    long double weightedY = 0.0L;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(sigma[i]) || (positiveX && !(x[i] > 0.0)))
            continue;
        points.owned_x.push_back(x[i]);
        points.owned_y.push_back(y[i]);
        points.owned_weights.push_back(1.0 / sigma[i]);
        xMin = std::min(xMin, x[i]);
        xMax = std::max(xMax, x[i]);
        points.positive_y += y[i] > 0.0;
        points.negative_y += y[i] < 0.0;
        // The stored weight is 1/σ, which scales a residual, while the mean needs 1/σ², which
        // scales its square. With y = 1, σ = 1 and y = 6, σ = 2 the mean is (1 + 0.25·6)/1.25 = 2.
        const double w2 = 1.0 / (sigma[i] * sigma[i]);
        weightSum += w2;
        weightedY += w2 * y[i];
        // Accumulates the sum of ln σ² over the kept points, written as 2·ln σ so that squaring a
        // very small or large σ cannot underflow or overflow first.
        points.log_sigma_squares += 2.0 * std::log(sigma[i]);
    }
    points.excluded = int(x.size() - points.owned_x.size());
    points.x_min = xMin;
    points.x_max = xMax;
    points.y_mean = weightSum > 0.0L ? double(weightedY / weightSum) : 0.0;
    points.weight_total = double(weightSum);
    long double deviation = 0.0L;
    for (std::size_t i = 0; i < points.owned_y.size(); ++i) {
        // The residual is scaled before squaring, giving the sum of (y - mean)²/σ². In the example
        // with mean 2 that is (-1)² + (4·0.5)² = 5.
        const long double r = (points.owned_y[i] - points.y_mean) * points.owned_weights[i];
        deviation += r * r;
    }
    points.y_deviation = double(deviation);
    points.x = points.owned_x;
    points.y = points.owned_y;
    points.weights = points.owned_weights;
    return points;
}

// Returns the first problem found, or nullopt. The order matters: the lengths are compared first
// because the σ loop then indexes x and y with the positions of σ.
std::optional<Error> checkRequest(const FitRequest &request, std::span<const double> x, std::span<const double> y)
{
    if (x.size() != y.size())
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "The x and y columns differ in length (%1 and %2).")
                         .arg(x.size())
                         .arg(y.size())};
    if (!request.sigma.empty() && request.sigma.size() != x.size())
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "The σ column and the data differ in length (%1 and %2).")
                         .arg(request.sigma.size())
                         .arg(x.size())};
    // Refuses a zero or negative σ only where x and y are finite, because a point with a
    // non-finite value is dropped anyway. A σ of NaN or infinity is no error here: weightedPoints
    // leaves that point out and counts it as excluded. The message numbers points from 1, while
    // the Error carries the index from 0.
    for (std::size_t i = 0; i < request.sigma.size(); ++i) {
        const double s = request.sigma[i];
        if (std::isfinite(s) && !(s > 0.0) && std::isfinite(x[i]) && std::isfinite(y[i]))
            return Error{ErrorKind::InvalidInput,
                         QCoreApplication::translate("fitting",
                                                     "The σ of point %1 is %2: every σ must be positive, since the "
                                                     "point's weight is 1/σ².")
                             .arg(i + 1)
                             .arg(formatNumber(s)),
                         qsizetype(i)};
    }
    if (!request.parameters.empty() && request.kind != ModelKind::Custom)
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "Parameter settings apply to custom expressions only.")};
    // The counts of used and excluded points are stored as int, so this limit is what keeps the
    // later casts from overflowing.
    if (x.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Error{ErrorKind::InvalidInput, QCoreApplication::translate("fitting", "Too many points.")};
    // A kind cast from an arbitrary integer can hold a value outside the enumeration; it is turned
    // away before any switch on the kind sees it.
    if (!modelKindFromIndex(static_cast<int>(request.kind)))
        return Error{ErrorKind::InvalidInput, QCoreApplication::translate("fitting", "Unknown function type.")};
    if (request.kind == ModelKind::Polynomial && (request.degree < 1 || request.degree > maxPolynomialDegree))
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "The polynomial degree must be from 1 to %1.")
                         .arg(maxPolynomialDegree)};
    if (request.intercept && !std::isfinite(*request.intercept) && request.kind != ModelKind::Custom)
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "The intercept is not a finite number.")};
    return std::nullopt;
}

// Picks the solver by kind; the exponential and power forms share one. The return after the switch
// is for a value that matches no case, which checkRequest has already refused on the way through
// fit().
Expected<detail::Solution> solve(const FitRequest &request, const detail::Points &points)
{
    switch (request.kind) {
    case ModelKind::Polynomial:
        return detail::fitPolynomial(request.degree, request.intercept, points);
    case ModelKind::Logarithmic:
        return detail::fitLogarithmic(request.intercept, points);
    case ModelKind::Exponential:
    case ModelKind::ExponentialBase:
    case ModelKind::Power:
        return detail::fitExponential(request.kind, request.intercept, points);
    case ModelKind::Custom:
        return detail::fitCustom(request, points);
    }
    return Error{ErrorKind::InvalidInput, QCoreApplication::translate("fitting", "Unknown function type.")};
}

} // namespace

// Accepts 0 up to the value of Custom, so Custom must stay the last enumerator and the values must
// stay contiguous; a kind added after it would be refused here and in checkRequest.
std::optional<ModelKind> modelKindFromIndex(int index)
{
    if (index < 0 || index > static_cast<int>(ModelKind::Custom))
        return std::nullopt;
    return static_cast<ModelKind>(index);
}

Expected<FitResult> fit(const FitRequest &request, std::span<const double> x, std::span<const double> y)
{
    if (auto error = checkRequest(request, x, y))
        return *error;
    // Kept alive until the statistics are done, because the solver and fillStatistics both read it
    // and its spans may view either its own vectors or the caller's arrays.
    const detail::Points points = request.sigma.empty()
        ? usablePoints(request.kind, x, y)
        : weightedPoints(request.kind, x, y, request.sigma, request.sigma_mode);
    // Without points the solver is skipped and the error names how many the model needs. A
    // logarithmic fit with free intercept on x ≤ 0 only reports at least 2 points needed, none
    // available.
    auto solution = points.x.empty() ? Expected<detail::Solution>(detail::tooFewPoints(freeCoefficients(request), 0))
                                     : solve(request, points);
    // Too few points is often the result of filtering, so the reasons for leaving points out are
    // appended if there were any. Other errors pass through unchanged.
    if (!solution) {
        if (solution.error().kind == ErrorKind::TooFewPoints && points.excluded > 0)
            return Error{ErrorKind::TooFewPoints,
                         solution.error().message + QLatin1Char(' ')
                             + exclusionText(request.kind, x, y, request.sigma)};
        return solution.error();
    }

    FitResult result;
    result.kind = request.kind;
    result.used = static_cast<int>(points.x.size());
    result.excluded = points.excluded;
    result.excluded_from_start = solution->excluded_from_start;
    result.x_min = points.x_min;
    result.x_max = points.x_max;
    result.weighted = !request.sigma.empty();
    result.sigma_mode = request.sigma_mode;
    result.model = solution->model;

    // The fixed intercept is passed on as the reference for the statistics, but a custom
    // expression has none, even if the request carries a value.
    const std::optional<double> reference = request.kind == ModelKind::Custom ? std::nullopt : request.intercept;
    detail::fillStatistics(result, *solution, points, reference);
    result.equation = equationText(result);
    return result;
}

double evaluate(const FitResult &result, double x)
{
    if (!result.model)
        return std::numeric_limits<double>::quiet_NaN();
    return result.model->at(x);
}

// The vector starts out as NaN, so a result without a model gives one NaN per x instead of an
// empty or zero-filled answer.
std::vector<double> evaluate(const FitResult &result, std::span<const double> x)
{
    std::vector<double> y(x.size(), std::numeric_limits<double>::quiet_NaN());
    if (result.model)
        result.model->evaluate(x, y);
    return y;
}

// The bounds may come in either order: 10 and 0 search [0, 10]. An empty list of roots is turned
// into a NoSolution error, so a successful answer holds at least one x.
Expected<std::vector<double>> solveForX(const FitResult &result, double y, double xmin, double xmax)
{
    if (!result.model)
        return Error{ErrorKind::InvalidInput, QCoreApplication::translate("fitting", "There is no fitted function.")};
    if (!std::isfinite(y) || !std::isfinite(xmin) || !std::isfinite(xmax))
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "The value and the range must be finite numbers.")};
    if (xmin > xmax)
        std::swap(xmin, xmax);
    // A constant equal to y has infinitely many solutions, which no list of roots can express, so
    // it gets its own message. A constant that differs from y goes on to the search.
    if (result.model->isConstant()) {
        if (result.model->at(xmin) == y)
            return Error{ErrorKind::NoSolution,
                         QCoreApplication::translate("fitting", "The fitted function is constant: every x gives y=%1.")
                             .arg(formatNumber(y))};
    }
    std::vector<double> roots = result.model->solve(y, xmin, xmax);
    if (roots.empty())
        return Error{ErrorKind::NoSolution,
                     QCoreApplication::translate("fitting", "No x in [%1, %2] gives y=%3.")
                         .arg(formatNumber(xmin), formatNumber(xmax), formatNumber(y))};
    return roots;
}

// Searches the range of x that the fit used, so crossings that lie only in the extrapolated curve
// are not found; pass bounds to look further.
Expected<std::vector<double>> solveForX(const FitResult &result, double y)
{
    return solveForX(result, y, result.x_min, result.x_max);
}

QString equationText(const FitResult &result, std::optional<NumberStyle> style)
{
    if (!result.model)
        return QString();
    return QStringLiteral("y=") + result.model->formula(style);
}

// Gives observed minus fitted. If the lengths differ, the shorter one sets the size, which keeps
// y[i] in range. A non-finite y gives NaN in its own place, so the positions still match the
// input.
std::vector<double> residuals(const FitResult &result, std::span<const double> x, std::span<const double> y)
{
    std::vector<double> r = evaluate(result, x.first(std::min(x.size(), y.size())));
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = std::isfinite(y[i]) ? y[i] - r[i] : std::numeric_limits<double>::quiet_NaN();
    return r;
}

// Computes a band around the curve as value ± factor·sqrt(variance), where the variance comes from
// the model's gradient and the covariance of its coefficients. A confidence band covers the curve
// itself; the other kind adds the scatter of a new point. Without a level the half-width is one
// standard error.
Expected<Band> band(const FitResult &result, std::span<const double> x, BandKind kind, std::optional<double> level)
{
    if (!result.model)
        return Error{ErrorKind::InvalidInput, QCoreApplication::translate("fitting", "There is no fitted function.")};
    // Written as a negated range test so that NaN, for which each comparison is false, is refused
    // as well.
    if (level && !(*level > 0.0 && *level < 1.0))
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting", "The level of a band must lie between 0 and 1.")};
    const detail::Model &model = *result.model;
    const Eigen::MatrixXd &covariance = model.band_covariance;
    const int dof = result.used - result.free_coefficients;
    // Absolute σ states the variance outright, so nothing is estimated from the residuals: the
    // covariance needs no scaling, the normal quantile applies, and a fit with no degrees of
    // freedom can still have a band. In the other cases dof must be positive.
    const bool knownVariance = result.weighted && result.sigma_mode == SigmaMode::Absolute;
    if (covariance.size() == 0 || !result.new_point_variance || (!knownVariance && dof <= 0))
        return Error{ErrorKind::InvalidInput,
                     QCoreApplication::translate("fitting",
                                                 "The fit has no standard errors, so it has no band: it needs more "
                                                 "points than coefficients and coefficients that the data determine.")};
    // The scale of (J^T J)^-1 and the variance of a new point, as the statistics took them.
    const double variance = knownVariance ? 1.0 : *result.residual_std_error * *result.residual_std_error;
    const double newPoint = *result.new_point_variance;
    double factor = 1.0;
    if (level) {
        // Turns a two-sided level into the upper tail point: 0.95 gives (1 + 0.95)/2 = 0.975, for
        // which the normal factor is about 1.96, and Student's t with 10 degrees of freedom about
        // 2.23.
        const double tail = (1.0 + *level) / 2.0;
        factor = knownVariance ? detail::normalQuantile(tail) : studentTQuantile(tail, dof);
    }

    Band band;
    band.value = evaluate(result, x);
    band.lower.resize(x.size());
    band.upper.resize(x.size());
    // Working in blocks bounds the gradient matrix to 1024 rows however many x are asked for; 2500
    // points run as 1024, 1024 and 452.
    constexpr std::size_t blockSize = 1024;
    Eigen::MatrixXd gradient;
    for (std::size_t start = 0; start < x.size(); start += blockSize) {
        const std::size_t count = std::min(blockSize, x.size() - start);
        model.gradient(x.subspan(start, count), gradient);
        // g^T C g for every row g of the gradient at once.
        const Eigen::VectorXd curve = ((gradient * covariance).array() * gradient.array()).rowwise().sum() * variance;
        for (std::size_t i = 0; i < count; ++i) {
            const double f = band.value[start + i];
            // Variances add, not half-widths: 0.09 for the curve and 0.16 for a new point give
            // 0.25, so the half-width is 0.5 times the factor.
            const double spread =
                kind == BandKind::Confidence ? curve[Eigen::Index(i)] : curve[Eigen::Index(i)] + newPoint;
            // Rounding can push a variance near zero slightly below it, and the square root would
            // then be NaN. The argument order matters: std::max returns its first argument when
            // that is NaN, so an undefined variance is not disguised as zero width.
            const double half = factor * std::sqrt(std::max(spread, 0.0));
            const bool defined = std::isfinite(f) && std::isfinite(half);
            band.lower[start + i] = defined ? f - half : std::numeric_limits<double>::quiet_NaN();
            band.upper[start + i] = defined ? f + half : std::numeric_limits<double>::quiet_NaN();
        }
    }
    return band;
}

// The switch has no default label, so a compiler that checks enumerations can point out a new
// Convergence value without a text. The empty string after it covers values outside the
// enumeration.
QString convergenceText(Convergence convergence)
{
    switch (convergence) {
    case Convergence::Exact:
        return QCoreApplication::translate("fitting", "solved exactly: the model is linear in its coefficients");
    case Convergence::SmallReduction:
        return QCoreApplication::translate("fitting", "converged: the sum of squares no longer decreased");
    case Convergence::SmallStep:
        return QCoreApplication::translate("fitting", "converged: the coefficients no longer changed");
    case Convergence::SmallGradient:
        return QCoreApplication::translate("fitting",
                                           "converged: the residuals are orthogonal to the model's derivatives");
    case Convergence::ZeroResidual:
        return QCoreApplication::translate("fitting", "converged: the model passes through every point");
    case Convergence::IterationLimit:
        return QCoreApplication::translate("fitting", "stopped at the iteration limit without converging");
    case Convergence::Stalled:
        return QCoreApplication::translate("fitting", "stalled: no step reduced the sum of squares");
    }
    return QString();
}

// Words the warning for the coefficients it names, joined by commas. The singular and plural are
// whole sentences of their own, so translators need not assemble them from fragments.
QString warningText(const Warning &warning)
{
    const QString names = warning.parameters.join(QStringLiteral(", "));
    const bool one = warning.parameters.size() == 1;
    switch (warning.doubt) {
    case Doubt::IterationLimit:
        return QCoreApplication::translate(
            "fitting",
            "The iteration stopped at its limit before it converged: the result may not be the "
            "best fit.");
    case Doubt::Stalled:
        return QCoreApplication::translate(
            "fitting", "The iteration stalled before it converged: the result may not be the best fit.");
    case Doubt::Undetermined:
        if (names.isEmpty())
            return QCoreApplication::translate("fitting",
                                               "The data cannot determine the coefficients: other values fit as well.");
        // One name means that coefficient has no effect the data can pin down; several mean they
        // can trade off against each other, so a and b read "cannot determine a, b apart".
        return one ? QCoreApplication::translate("fitting", "The data cannot determine %1: other values fit as well.")
                         .arg(names)
                   : QCoreApplication::translate(
                         "fitting",
                         "The data cannot determine %1 apart: other combinations of their values fit as "
                         "well.")
                         .arg(names);
    case Doubt::AtBound:
        return one
            ? QCoreApplication::translate("fitting", "%1 ended at a bound: the best fit may lie beyond it.").arg(names)
            : QCoreApplication::translate("fitting", "%1 ended at bounds: the best fit may lie beyond them.")
                  .arg(names);
    case Doubt::NoBetterThanConstant:
        return QCoreApplication::translate("fitting", "The model fits the data no better than a constant (r^2 <= 0).");
    case Doubt::EqualsStart:
        return QCoreApplication::translate(
            "fitting", "The result is the start the iteration began with: the fit found no way to improve it.");
    case Doubt::BeyondPrecision:
        return QCoreApplication::translate(
            "fitting",
            "The values are too small or too large for the statistics: their squares leave the range of numbers, "
            "so r^2, the standard errors and the sums of squares may be wrong or missing.");
    case Doubt::NoDegreesOfFreedom:
        return QCoreApplication::translate(
            "fitting",
            "The fit has as many coefficients as points: it passes through every point, and nothing is left to "
            "estimate the errors from.");
    }
    return QString();
}

// The counterpart of warningText: that one says what is doubtful, this one what to do about it. It
// depends on the doubt alone, without coefficient names, and the two ways of ending before
// convergence share one answer.
QString adviceText(Doubt doubt)
{
    switch (doubt) {
    case Doubt::IterationLimit:
    case Doubt::Stalled:
        return QCoreApplication::translate(
            "fitting", "Give start values closer to the expected answer, or rescale x and y to ordinary sizes.");
    case Doubt::Undetermined:
        return QCoreApplication::translate(
            "fitting",
            "Fix one of these coefficients, remove one from the model, or use data that separates "
            "their effects.");
    case Doubt::AtBound:
        return QCoreApplication::translate(
            "fitting", "Widen the bound if the model allows it, or fix the coefficient at the bound.");
    case Doubt::NoBetterThanConstant:
        return QCoreApplication::translate(
            "fitting", "Check that the model suits the data, and give start values of the right size.");
    case Doubt::EqualsStart:
        return QCoreApplication::translate("fitting",
                                           "Give other start values: at this start the model does not change with its "
                                           "coefficients.");
    case Doubt::BeyondPrecision:
        return QCoreApplication::translate(
            "fitting", "Rescale y (and σ) to ordinary sizes, e.g. by a power of ten, and fit again.");
    case Doubt::NoDegreesOfFreedom:
        return QCoreApplication::translate("fitting",
                                           "Use more points than coefficients, or a model with fewer coefficients.");
    }
    return QString();
}

// Marks an r² not measured about the mean of y, so that readers do not compare it with an ordinary
// one.
QString r2Label(const FitResult &result)
{
    return result.uncentered_r2 ? QCoreApplication::translate("fitting", "r^2 (uncentered)") : QStringLiteral("r^2");
}

} // namespace fitting

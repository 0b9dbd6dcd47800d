#pragma once

// fitting: the least-squares engine behind tamsel's fit tab.
//
// Models, by the index of the function type chooser:
//   0 Polynomial       y = a0 + a1*x + ... + an*x^n          coefficients a0 .. an
//   1 Exponential      y = a*exp(b*x)                        coefficients a, b
//   2 ExponentialBase  y = a*b^x   (b > 0)                    coefficients a, b
//   3 Logarithmic      y = a + b*ln(x)   (x > 0)              coefficients a, b
//   4 Power            y = a*x^b   (x > 0)                    coefficients a, b
//   5 Custom           an expression in x and named parameters, e.g. a1*x+exp(b*x)-c^x;
//                      the coefficients are its names other than x, in order of first appearance.
//
// Fixed intercept (FitRequest::intercept) pins the coefficient that gives the model's value at a
// natural anchor point:
//   Polynomial        a0 = intercept              (value at x = 0)
//   Logarithmic       a  = intercept              (value at x = 1)
//   Exponential       a  = intercept              (value at x = 0)
//   ExponentialBase   a  = intercept              (value at x = 0)
//   Power             a  = intercept              (value at x = 1)
//   Custom            no anchor: the intercept is ignored.
// With a fixed intercept c the reported r^2 is uncentered: 1 - SSE / sum (y - c)^2, measured
// against the model with every free coefficient at its neutral value (which is the constant c);
// for c = 0 this is the classical uncentered r^2 of a fit through the origin.
//
// Every fit is a true least-squares fit in y. Polynomials and the logarithmic model are linear and
// solved by column-pivoted Householder QR (the polynomial on x mapped to [-1, 1] in a Chebyshev
// basis). The exponential and power models are fitted by Levenberg-Marquardt with an analytic
// Jacobian, started from the log-linearised fit.
//
// Custom expressions use the symbolic derivatives of the expression. The parameters that enter
// linearly (a and c in a*exp(-b*x)+c) are solved by linear least squares inside the iteration
// (variable projection), so only the others need starts; those get automatic starts from the
// expression and the data (their units by dimensional analysis, their role beside x or inside a
// sine, the range and spacing of x, the size of y, the positions and widths of its peaks), screened
// on a sample of 256 points when there are more than 512, the best refined on all points.
//
// Weights (FitRequest::sigma): with sigma_i given, the fit minimises sum ((y_i - f(x_i)) / sigma_i)^2.
// SSE, RMSE, r^2 and the information criteria are then those of the weighted residuals (r^2 with
// the weighted mean, or 1 - SSE / sum w (y - c)^2 with w = 1/sigma^2 and a fixed intercept c).
// With SigmaMode::Absolute the sigmas are the standard deviations of y: the
// covariance is (J^T W J)^-1 as it is and the intervals use the normal quantile; with
// SigmaMode::Relative they only weigh the points against each other: the covariance is scaled by
// SSE / (n - p) as without weights. A sigma that is not positive is refused (Error::point names
// the point); a point whose sigma is not finite is excluded and counted like a point without y.
//
// Parameter settings of a custom model (FitRequest::parameters, or written after the expression):
// a start value, bounds and whether the parameter is fixed. The text form, after a semicolon:
//
//     b1*(1-exp(-b2*x)); b1=500, b2=1e-4 [0, 1]
//
//   name=value            start at value
//   name==value           fixed at value (also: name=value fixed)
//   name [lo, hi]         bounds, inclusive; either may be left empty or be -inf / inf
//   name=value [lo, hi]   start and bounds
// Settings are separated by commas (or semicolons); numbers are written as in the cells, with a
// decimal point whatever the language of the desktop. A bounded parameter is not solved linearly;
// a parameter that ends at a bound makes the fit doubtful (Doubt::AtBound). Settings in
// FitRequest::parameters override those of the text for the same name. An automatic search still
// runs beside a start that is given, and the better of the two wins.
//
// Points are excluded, and counted, when x or y is not finite or x is outside the model's domain
// (x <= 0 for the logarithmic and power models). Points whose y has the sign opposite to the
// majority (or to a fixed a) cannot enter the log-linearised start of the exponential and power
// models; they still take part in the least-squares fit and are counted in excluded_from_start.

#include <fitting/fitting_export.h>

#include <quenth/quenth.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace fitting {

enum class ModelKind {
    Polynomial = 0,
    Exponential = 1,
    ExponentialBase = 2,
    Logarithmic = 3,
    Power = 4,
    Custom = 5,
};

// The model of the function type chooser's item `index`; nothing for an index out of 0 .. 5.
FITTING_EXPORT std::optional<ModelKind> modelKindFromIndex(int index);

// The setting of one parameter of a custom model.
struct ParameterSetting {
    QString name;
    std::optional<double> start; // where the search starts (the value, when fixed)
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    bool fixed = false; // held at `start`, which must then be given
};

enum class SigmaMode {
    Absolute, // sigma is the standard deviation of y
    Relative, // sigma weighs the points against each other only
};

struct FitRequest {
    ModelKind kind = ModelKind::Polynomial;
    int degree = 2; // polynomial degree, 1 to maxPolynomialDegree
    std::optional<double> intercept; // the fixed coefficient described above
    QString expression; // the custom model, optionally followed by "; settings" (see above)
    // Settings of the custom model's parameters, by name; they override those of the expression's
    // text. Only for ModelKind::Custom.
    std::vector<ParameterSetting> parameters;
    // Empty, or one standard deviation per point (see above).
    std::vector<double> sigma;
    SigmaMode sigma_mode = SigmaMode::Absolute;
    // Called now and then from the thread that fits, with the fraction of the work done (0 to 1);
    // returning false stops the fit, which then fails with ErrorKind::Cancelled. May be empty.
    std::function<bool(double)> progress;
};

// The highest polynomial degree a fit accepts.
inline constexpr int maxPolynomialDegree = 100;

enum class ErrorKind {
    InvalidInput, // mismatched arrays, degree out of range, non-finite intercept, unknown kind
    TooFewPoints, // fewer usable points than free coefficients
    RankDeficient, // the data cannot determine the coefficients (e.g. degree >= distinct x)
    BadExpression, // the custom expression does not parse, has no parameter or uses y
    NoConvergence, // the iteration found no finite optimum
    NoSolution, // solveForX: no x in the range gives the value
    Cancelled, // FitRequest::progress asked to stop
};

// A failure with a message for the user.
struct Error {
    ErrorKind kind;
    QString message;
    // The 0-based index of the point the message is about, when it is about one (a σ that is not
    // positive), so that a host that dropped rows before the call can name its own row.
    std::optional<qsizetype> point = std::nullopt;
};

// Either a value or an Error.
template <typename T>
using Expected = quenth::Expected<T, Error>;

// How the iteration that produced a fit ended.
enum class Convergence {
    Exact, // a linear least-squares problem, solved directly: no iteration
    SmallReduction, // the sum of squares no longer decreased beyond its rounding (relative 1e-14)
    SmallStep, // the last step, or the Gauss-Newton step from the result, changed no coefficient by
    // more than a relative 1e-10 (1e-12 for data nearly without noise)
    SmallGradient, // the residuals are orthogonal to the model's derivatives to rounding
    ZeroResidual, // the model passes through every point (to rounding)
    IterationLimit, // the iteration stopped at its limit without meeting a criterion
    Stalled, // no step reduced the sum of squares, although no criterion was met
};

// Why a fit is doubtful. A doubtful fit is the best the engine found, but it may not be the
// least-squares optimum, or its coefficients may mean less than they seem.
enum class Doubt {
    IterationLimit, // the iteration stopped at its limit
    Stalled, // the iteration could not make progress
    Undetermined, // the data cannot determine the parameters named (singular or ill-conditioned covariance)
    AtBound, // the parameters named ended at a bound of theirs
    NoBetterThanConstant, // r^2 <= 0: the model explains the data no better than a constant
    EqualsStart, // the result is where the iteration started: the iteration found no direction
    // y (or y / sigma) is so small or so large that its squares leave the range of numbers: SSE,
    // r^2 or the standard errors came out as 0, 1 or not at all, which they are not. The statistics
    // that were lost are then absent (r^2, errors, covariance, criteria), SSE and RMSE as computed.
    BeyondPrecision,
    // As many free coefficients as points, without known sigmas: the model passes through every
    // point, and nothing is left to estimate the errors from (r^2 = 1 says nothing).
    NoDegreesOfFreedom,
};

struct Warning {
    Doubt doubt;
    QStringList parameters; // the coefficients concerned (Undetermined, AtBound), by name
};

// A square matrix over the coefficients, in the order of FitResult::coefficients, stored by rows.
struct SquareMatrix {
    int size = 0;
    std::vector<double> values;

    bool empty() const { return size == 0; }
    double operator()(int row, int column) const
    {
        return values[std::size_t(row) * std::size_t(size) + std::size_t(column)];
    }
};

struct Coefficient {
    QString name;
    double value = 0.0;
    // A coefficient pinned by FitRequest::intercept: it has no standard error or interval.
    bool fixed = false;
    // Absent for fixed coefficients, when the fit leaves no degree of freedom, and when the range of
    // numbers lost it (Doubt::BeyondPrecision).
    std::optional<double> std_error;
    // The 95 % confidence interval value -/+ t(0.975, n - p) * std_error.
    std::optional<double> ci_low;
    std::optional<double> ci_high;
};

namespace detail {
class Model;
}

struct FitResult {
    ModelKind kind = ModelKind::Polynomial;
    std::vector<Coefficient> coefficients;
    // Absent when the reference sum of squares is zero (all y equal the reference), and when the
    // range of numbers lost the sums (Doubt::BeyondPrecision).
    std::optional<double> r2;
    // Absent as r2, or when no degree of freedom is left.
    std::optional<double> adjusted_r2;
    bool uncentered_r2 = false;
    // The fit was weighted by sigma, in this mode: SSE and what derives from it are weighted.
    bool weighted = false;
    SigmaMode sigma_mode = SigmaMode::Absolute;
    double sse = 0.0; // the residual sum of squares, sum (y - f(x))^2, or of (y - f(x)) / sigma
    double rmse = 0.0; // sqrt(SSE / used)
    std::optional<double> residual_std_error; // sqrt(SSE / (used - free coefficients))
    int used = 0;
    int excluded = 0;
    int excluded_from_start = 0;
    int free_coefficients = 0; // the coefficients the fit determined (not fixed)
    // The range of the x values used, for solveForX.
    double x_min = 0.0;
    double x_max = 0.0;
    // The model with its coefficients, written with the shortest exact numbers, e.g.
    // y=0.125+1.12*x+0.322*pow(x,2); it reads back through the expression language.
    QString equation;

    // How the fit ended, the iterations it took (0 for a linear model) and what makes it doubtful;
    // a fit without warnings is sound.
    Convergence convergence = Convergence::Exact;
    int iterations = 0;
    std::vector<Warning> warnings;
    bool doubtful() const { return !warnings.empty(); }

    // The covariance matrix of the coefficients (the squares of the standard errors on its
    // diagonal) and their correlations; the rows and columns of fixed coefficients are zero (the
    // correlation's diagonal there is NaN). Empty when the fit has no standard errors.
    SquareMatrix covariance;
    SquareMatrix correlation;

    // Information criteria from the Gaussian log-likelihood at the optimum with the variance
    // estimated from the residuals (k = free coefficients + 1):
    //   -2 ln L = n (ln(2 pi SSE / n) + 1),  AIC = -2 ln L + 2k,
    //   AICc = AIC + 2k(k + 1) / (n - k - 1),  BIC = -2 ln L + k ln n.
    // With relative sigmas -2 ln L gains sum ln sigma_i^2; with absolute ones the variance is known:
    // -2 ln L = SSE + sum ln(2 pi sigma_i^2) and k = free coefficients.
    // Absent when the model passes through every point (SSE at the level of rounding); AICc also
    // when n <= k + 1. Lower is better, for models fitted to the same points.
    std::optional<double> log_likelihood;
    std::optional<double> aic;
    std::optional<double> aicc;
    std::optional<double> bic;

    // The variance of a new point, for the prediction band: the residual variance SSE / (n - p);
    // for a weighted fit the mean sigma^2 of the points (times the residual variance with relative
    // sigmas).
    std::optional<double> new_point_variance;

    // The model in its numerically best form, shared by copies of the result.
    std::shared_ptr<const detail::Model> model;
};

// Fits `request` to the points (x[i], y[i]).
FITTING_EXPORT Expected<FitResult> fit(const FitRequest &request, std::span<const double> x, std::span<const double> y);

// The fitted function at one point and over an array (NaN where the model is undefined).
FITTING_EXPORT double evaluate(const FitResult &result, double x);
FITTING_EXPORT std::vector<double> evaluate(const FitResult &result, std::span<const double> x);

// Every real x in [xmin, xmax] with f(x) = y, ascending; an Error when there is none.
FITTING_EXPORT Expected<std::vector<double>> solveForX(const FitResult &result, double y, double xmin, double xmax);
// The same over the range of the x values the fit used.
FITTING_EXPORT Expected<std::vector<double>> solveForX(const FitResult &result, double y);

// How numbers are written for the user: a count of decimals, fixed-point or scientific.
struct NumberStyle {
    int decimals = 6;
    bool scientific = false;
};

// `value` written locale-free by quenth: quenth::format_number in `style` (decimals clamped to
// 0..99), quenth::compact_number_text (the shortest text that reads back exactly) when absent.
FITTING_EXPORT QString formatNumber(double value, std::optional<NumberStyle> style = std::nullopt);
// The equation "y=..." with the coefficients written in `style` (shortest exact when absent).
FITTING_EXPORT QString equationText(const FitResult &result, std::optional<NumberStyle> style = std::nullopt);
// "r^2" or, for a fit with a fixed intercept, "r^2 (uncentered)".
FITTING_EXPORT QString r2Label(const FitResult &result);

// A custom model as typed: the expression and the parameter settings after it.
struct ModelText {
    QString expression;
    std::vector<ParameterSetting> parameters;
};

// Splits `text` at its first semicolon and reads the settings after it (syntax above); an Error of
// kind InvalidInput that names the parameter and what is wrong with its setting otherwise. Whether
// the names are parameters of the expression is checked by fit().
FITTING_EXPORT Expected<ModelText> parseModelText(QStringView text);
// The text form of an expression with settings, which parseModelText reads back: settings without
// a start, bounds or fixing are left out, and so is the semicolon when none is left.
FITTING_EXPORT QString modelText(const QString &expression, const std::vector<ParameterSetting> &parameters);

// The residuals y[i] - f(x[i]) (NaN where the model is undefined or a point is not finite).
FITTING_EXPORT std::vector<double> residuals(const FitResult &result, std::span<const double> x,
                                             std::span<const double> y);

// Bands around the fitted curve, from the covariance of the coefficients:
//   Confidence: where the true curve lies, f(x) -/+ q * sqrt(g^T C g), g the gradient of f(x) by
//               the free coefficients and C their covariance;
//   Prediction: where a new point at x falls, f(x) -/+ q * sqrt(g^T C g + v), v the variance of a
//               new point (FitResult::new_point_variance).
// q is 1 for a band of one standard error (level absent) and the two-sided Student t quantile
// t((1 + level) / 2, n - p) for a level such as 0.95 (the normal quantile for absolute sigmas).
enum class BandKind { Confidence, Prediction };

struct Band {
    std::vector<double> value; // f(x)
    std::vector<double> lower;
    std::vector<double> upper;
};

// The band at the points x; NaN where the model is undefined. An Error when the fit has no
// covariance (no standard errors) or the level is not in (0, 1).
FITTING_EXPORT Expected<Band> band(const FitResult &result, std::span<const double> x, BandKind kind,
                                   std::optional<double> level = 0.95);

// Texts for the user, in the language of the installed translators (context "fitting").
// How the fit ended, e.g. "converged: the sum of squares no longer decreased".
FITTING_EXPORT QString convergenceText(Convergence convergence);
// What a warning means, naming its parameters, e.g. "The data cannot determine b1, b2 ...".
FITTING_EXPORT QString warningText(const Warning &warning);
// What the user can try about a doubt, e.g. "Give start values closer to the expected answer."
FITTING_EXPORT QString adviceText(Doubt doubt);

// The quantile of Student's t distribution: the t with P(T <= t) = probability, for
// 0 < probability < 1 and dof > 0.
FITTING_EXPORT double studentTQuantile(double probability, double dof);

} // namespace fitting

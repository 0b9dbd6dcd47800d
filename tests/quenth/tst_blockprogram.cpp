// Block evaluation of compiled programs against the point-by-point evaluation they replace.

#include "blockchecks.h"

#include <quenth/quenth.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace quenth;

namespace {

// Compiles small expressions and checks the block evaluator against `evaluateUnchecked` point by
// point, along with its column layout, its refusals and the dependence flags of simplified
// derivatives. The data slots build the rows, and the test slots turn each row into a Program
// through `compiled` and compare results. The order of `xab` is shared by all of it: index 0 is x,
// the variable that changes from point to point, while 1 and 2 are the parameters a and b.
// Replayed fuzz inputs bypass these helpers and go straight to the checker from blockchecks.h.
const QStringList xab{QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")};

// The default variable list lets most callers pass just the text; `refusesWhatItCannotCompile`
// passes a shorter list to get a program that does not match the others.
Program compiled(const QString &text, const QStringList &variables = xab)
{
    Expected<Program> program = Program::compile(text, variables);
    // qFatal ends the process, so the `value()` below is reached only with a compiled program.
    if (!program)
        qFatal("cannot compile %s: %s", qPrintable(text), qPrintable(program.error().message));
    return std::move(program).value();
}

// Points across the whole range of doubles, the special values among them, and more than one
// block's worth of ordinary ones.
std::vector<double> probePoints()
{
    const double inf = std::numeric_limits<double>::infinity();
    // The values around 700 to 800 straddle the limits of exp: exp(-709) is about 1.2e-308 and
    // subnormal, exp(-745.5) underflows to zero, exp(700) is finite and exp(800) overflows. 1e-310
    // is itself subnormal.
    std::vector<double> x{-800, -745.5, -709, -3.5, -1,  -0.5, -0.0,  0.0, 1e-310, 1e-300,      0.25,
                          0.5,  1,      2,    3,    700, 800,  1e300, inf, -inf,   std::nan("")};
    // Dividing by 599 puts the first point at -6 and the last at 6. With the 21 values above this
    // makes 621 points.
    for (int i = 0; i < 600; ++i)
        x.push_back(-6.0 + 12.0 * i / 599.0);
    return x;
}

// Equal, or both NaN, or within `ulps` units in the last place of the larger of |scalar| and
// `magnitude` (the size of the terms that cancel in a derivative).
bool close(double block, double scalar, double ulps, double magnitude)
{
    // NaN has to be settled first, because every comparison with it below would be false and two
    // matching NaNs would count as different.
    if (std::isnan(scalar) || std::isnan(block))
        return std::isnan(scalar) && std::isnan(block);
    // Infinities need plain equality: inf - inf is NaN, which would fail the tolerance test even
    // for equal values.
    if (std::isinf(scalar) || std::isinf(block))
        return block == scalar;
    // With `ulps` 0 the difference must be zero. With 4 and a magnitude of 1 the tolerance never
    // drops below about 8.9e-16, so a scalar of 1e-20 is compared absolutely; with magnitude 0 it
    // stays relative to the scalar.
    return std::abs(block - scalar)
        <= ulps * std::numeric_limits<double>::epsilon() * std::max(std::abs(scalar), magnitude);
}

} // namespace

// Qt Test runs the private slots as tests and calls the slot with the `_data` suffix first, to
// supply the rows of its namesake. The two names must therefore stay paired.
class TestBlockProgram : public QObject {
    Q_OBJECT

private slots:
    void matchesPointByPoint_data();
    void matchesPointByPoint();
    void writesColumnsWithStride();
    void refusesWhatItCannotCompile();
    void dependsOnFollowsSimplification_data();
    void dependsOnFollowsSimplification();
    // Every seed and kept finding of fuzz_block through its invariants, so that a finding, once
    // fixed, stays fixed in the ordinary test run.
    void replaysFuzzInputs_data();
    void replaysFuzzInputs();
};

void TestBlockProgram::matchesPointByPoint_data()
{
    QTest::addColumn<QString>("expression");
    // `ulps` and `magnitude` go unchanged into `close` for the expression and for all its
    // derivatives, so a row needs the loosest tolerance any of its four outputs requires.
    QTest::addColumn<double>("ulps");
    QTest::addColumn<double>("magnitude");

    // Every operation in its array and scalar forms, every function, and the models of fits.
    const char *exact[] = {
        "x",          "a",          "a+b*2",        "-x",      "x+a+b",   "a+b+x",    "-a-x+b",  "1/x",      "a/x/b",
        "x/a",        "x^2",        "x^0.5",        "sqrt(x)", "abs(x)",  "floor(x)", "ceil(x)", "sin(a*x)", "cos(x)",
        "tan(x)",     "asin(x)",    "acos(x)",      "atan(x)", "sinh(x)", "cosh(x)",  "tanh(x)", "log10(x)", "log2(x)",
        "atan2(x,a)", "atan2(a,x)", "atan2(x,x*b)", "x*(a+b)", "(a+b)*x", "e^2+x"};
    for (const char *text : exact)
        QTest::newRow(text) << QString::fromLatin1(text) << 0.0 << 0.0;
    const char *functions[] = {"trunc(x)",      "round(x)",     "round(x,2)",     "sign(x)",    "cbrt(x)",
                               "asinh(x)",      "acosh(x)",     "atanh(x)",       "hypot(x,a)", "mod(x,a)",
                               "fmod(x,a)",     "min(x,a)",     "max(x,a,b)",     "sum(x,a,b)", "prod(x,a,x)",
                               "mean(x,a,b,x)", "count(x,a,b)", "min(a,b,x*x,-x)"};
    for (const char *text : functions)
        QTest::newRow(text) << QString::fromLatin1(text) << 0.0 << 0.0;
    // exp and log of the whole range, subnormal results included, to within their own rounding.
    for (const char *text : {"exp(x)", "log(x)", "ln(x)", "x^-1", "x^3", "x^4"})
        QTest::newRow(text) << QString::fromLatin1(text) << 4.0 << 0.0;
    // Derivatives with terms that cancel: log(x) + 1 of d/dx x^x near x = 1/e.
    const char *vectorised[] = {"x^a",
                                "a^x",
                                "x^x",
                                "pow(x,2.5)",
                                "pow(b,x)",
                                "a*exp(-b*x)+1",
                                "a*exp(-(x-a)^2/(2*b^2))",
                                "a*x/(b+x)",
                                "a+b*atan(x-a)/pi",
                                "a*(1-exp(-b*x))^2+log(abs(x)+1)"};
    // Magnitude 1.0 sets a floor under the tolerance, since a result near zero may be the small
    // remainder of terms of about size one.
    for (const char *text : vectorised)
        QTest::newRow(text) << QString::fromLatin1(text) << 4.0 << 1.0;
}

// The expression and its derivatives by every variable, compiled together, against evaluateUnchecked
// of each at every point, for parameters of both signs.
void TestBlockProgram::matchesPointByPoint()
{
    QFETCH(QString, expression);
    QFETCH(double, ulps);
    QFETCH(double, magnitude);

    const Program f = compiled(expression);
    // Output 0 is the expression and output k + 1 its derivative by `xab[k]`; the failure message
    // reports this output number.
    std::vector<Program> outputs{f};
    for (qsizetype k = 0; k < xab.size(); ++k)
        outputs.push_back(f.derivative(k));
    // The second argument is the index of the variable that runs over the points, here x. The
    // other variables are read from the parameter list at evaluation.
    const Expected<BlockProgram> block = BlockProgram::compile(outputs, 0);
    QVERIFY(block.ok());
    QCOMPARE(block->outputCount(), qsizetype(outputs.size()));

    const std::vector<double> x = probePoints();
    const auto n = qsizetype(x.size());
    // The results lie column after column: output k at point i is at k * n + i, because the stride
    // passed to `evaluate` is n.
    std::vector<double> out(outputs.size() * x.size());
    BlockProgram::Workspace workspace;
    // Slot 0 of each parameter list belongs to x and is only a placeholder, so a and b keep their
    // indices 1 and 2. The same workspace serves both passes, so the second one starts from what
    // the first left in it.
    for (const std::vector<double> &parameters : {std::vector<double>{0.0, 1.5, -0.75}, {0.0, -2.0, 3.0}}) {
        block->evaluate(x, parameters, out.data(), n, workspace);
        std::vector<double> values = parameters;
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            for (qsizetype i = 0; i < n; ++i) {
                // The scalar evaluation takes x from the value list, so its slot is refilled for
                // each point; a and b stay as copied from `parameters`.
                values[0] = x[std::size_t(i)];
                const double scalar = outputs[k].evaluateUnchecked(values);
                const double got = out[k * std::size_t(n) + std::size_t(i)];
                QVERIFY2(close(got, scalar, ulps, magnitude),
                         qPrintable(QStringLiteral("output %1 at x=%2: %3 instead of %4")
                                        .arg(k)
                                        .arg(x[std::size_t(i)], 0, 'g', 17)
                                        .arg(got, 0, 'g', 17)
                                        .arg(scalar, 0, 'g', 17)));
            }
        }
    }
}

void TestBlockProgram::writesColumnsWithStride()
{
    const std::vector<Program> outputs{compiled(QStringLiteral("a*x")), compiled(QStringLiteral("a+b")),
                                       compiled(QStringLiteral("x"))};
    const Expected<BlockProgram> block = BlockProgram::compile(outputs, 0);
    QVERIFY(block.ok());
    QVERIFY(block->variesWithPoint(0));
    QVERIFY(!block->variesWithPoint(1));
    QVERIFY(block->variesWithPoint(2));
    // There are only three outputs, so index 3 is out of range and must answer false.
    QVERIFY(!block->variesWithPoint(3));

    const std::vector<double> x{1, 2, 3};
    const double untouched = -99.0;
    // Three columns with stride 5 take 15 slots, but only three points are written to each. The
    // last two slots of each column must keep the marker value.
    std::vector<double> out(3 * 5, untouched);
    BlockProgram::Workspace workspace;
    block->evaluate(x, std::vector<double>{0.0, 2.0, 0.5}, out.data(), 5, workspace);
    // With a = 2 and b = 0.5 the columns are a*x = 2, 4, 6, then a+b = 2.5, which does not vary
    // but is still written for each point, then x itself.
    const std::vector<double> expected{2,         4,         6, untouched, untouched, 2.5,       2.5,      2.5,
                                       untouched, untouched, 1, 2,         3,         untouched, untouched};
    QCOMPARE(out, expected);

    // No points: nothing written. Too few values: NaN, as evaluateUnchecked gives.
    block->evaluate(std::span<const double>(), std::vector<double>{0.0, 2.0, 0.5}, out.data(), 5, workspace);
    QCOMPARE(out, expected);
    // The list holds only the slot of x, so the outputs that read a or b become NaN. The third
    // output needs only x, which comes from the points, and still gives 1.
    block->evaluate(x, std::vector<double>{0.0}, out.data(), 5, workspace);
    QVERIFY(std::isnan(out[0]) && std::isnan(out[5]));
    QCOMPARE(out[10], 1.0);
}

void TestBlockProgram::refusesWhatItCannotCompile()
{
    QVERIFY(!BlockProgram::compile({}, 0).ok());
    // The two programs have the same text but different variable lists, and programs compiled
    // together must agree on theirs.
    const std::vector<Program> mixed{compiled(QStringLiteral("a*x")),
                                     compiled(QStringLiteral("a*x"), {QStringLiteral("x"), QStringLiteral("a")})};
    QVERIFY(!BlockProgram::compile(mixed, 0).ok());
    const std::vector<Program> one{compiled(QStringLiteral("a*x"))};
    // The valid indices for x, a and b are 0 to 2, so 3 is the first one past the end.
    QVERIFY(!BlockProgram::compile(one, 3).ok());
    QVERIFY(!BlockProgram::compile(one, -1).ok());
}

void TestBlockProgram::dependsOnFollowsSimplification_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("derivativeBy"); // -1: the expression itself
    QTest::addColumn<QList<bool>>("dependence"); // on x, a, b

    QTest::newRow("a*x+b") << QStringLiteral("a*x+b") << -1 << QList<bool>{true, true, true};
    // The derivative a*x+b by a simplifies to x, so neither parameter may be reported. By b it is
    // the constant 1, which depends on nothing.
    QTest::newRow("d/da a*x+b") << QStringLiteral("a*x+b") << 1 << QList<bool>{true, false, false};
    QTest::newRow("d/db a*x+b") << QStringLiteral("a*x+b") << 2 << QList<bool>{false, false, false};
    // One factor a survives in the derivative, which equals 2*a*x, so a stays in the dependence
    // while b never enters.
    QTest::newRow("d/da a*a*x") << QStringLiteral("a*a*x") << 1 << QList<bool>{true, true, false};
    QTest::newRow("d/db a*exp(-b*x)") << QStringLiteral("a*exp(-b*x)") << 2 << QList<bool>{true, true, true};
}

void TestBlockProgram::dependsOnFollowsSimplification()
{
    QFETCH(QString, expression);
    QFETCH(int, derivativeBy);
    QFETCH(QList<bool>, dependence);

    const Program f = compiled(expression);
    const Program p = derivativeBy < 0 ? f : f.derivative(derivativeBy);
    for (qsizetype k = 0; k < xab.size(); ++k)
        QCOMPARE(p.dependsOn(k), dependence[k]);
    // An index beyond the variable list is answered with false.
    QVERIFY(!p.dependsOn(7));
}

void TestBlockProgram::replaysFuzzInputs_data()
{
    QTest::addColumn<QString>("path");
    const QDir fuzz(QStringLiteral(TAMSEL_FUZZ_DIR));
    // The directory name becomes part of the row name, which keeps files of the same name in both
    // directories apart.
    for (const QString kind : {QStringLiteral("regressions"), QStringLiteral("corpus")}) {
        const QDir dir(fuzz.filePath(kind + QLatin1String("/block")));
        // Sorting by name keeps the order of the rows the same from run to run.
        for (const QString &file : dir.entryList(QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(kind + QLatin1Char('/') + file)) << dir.filePath(file);
    }
}

void TestBlockProgram::replaysFuzzInputs()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // The checker returns an empty string when all its invariants hold; otherwise the text
    // describes what failed and is shown as the test's message.
    const QString failure = hardening::checkBlockInput(file.readAll());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The guiless main sets up a QCoreApplication, so the tests need no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBlockProgram)
#include "tst_blockprogram.moc"

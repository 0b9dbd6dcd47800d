// Compiled model expressions: checked and unchecked evaluation and symbolic derivatives.

#include "quenthtestsupport.h"

#include <quenth/quenth.h>

#include <QTest>

#include <cmath>
#include <vector>

using namespace quenth;

// Compiles model expressions against a list of variable names and checks how the resulting Program
// behaves. Values are matched to names by index; evaluate() reports a fault with a message and a
// position, where evaluateUnchecked() returns a plain IEEE double. derivative(i) yields another
// Program over the same variables, so it can be evaluated and differentiated again in the same
// ways. Its slopes are compared with finite differences, its text with simplified forms, and very
// long chains show that the work stays bounded. The _data slots fill the tables that their
// namesakes read row by row.
class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void evaluates_data();
    void evaluates();
    void checkedFailsWhereUncheckedGivesIeee_data();
    void checkedFailsWhereUncheckedGivesIeee();
    void compileFailures_data();
    void compileFailures();
    void wrongCountOfValues();
    void derivativeMatchesFiniteDifferences_data();
    void derivativeMatchesFiniteDifferences();
    void derivativeIsSimplified_data();
    void derivativeIsSimplified();
    void higherDerivatives();
    void longChains_data();
    void longChains();
    void copiesShareAndMovedFromIsHarmless();
};

void TestProgram::evaluates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<std::vector<double>>("values");
    QTest::addColumn<double>("expected");

    const QStringList fit{QStringLiteral("x"), QStringLiteral("a1"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("custom fit model") << QStringLiteral("a1*x+exp(b*x)-c^x") << fit << std::vector<double>{2, 3, 0.5, 4}
                                      << 3 * 2 + std::exp(1.0) - 16;
    // The values follow the list x, a, b, so b-a is 10-1 = 9; numbering names as they appear would
    // pair b with 0 and give -1.
    QTest::newRow("variables by index, not by order of use")
        << QStringLiteral("b-a") << xab << std::vector<double>{0, 1, 10} << 9.0;
    // E and PI come from the variable list as 3 and 5, while lower-case e and pi stay the
    // constants: 3*2 + 5*e + pi.
    QTest::newRow("upper-case E and PI are parameters")
        << QStringLiteral("E*x+PI*e+pi") << QStringList{QStringLiteral("x"), QStringLiteral("E"), QStringLiteral("PI")}
        << std::vector<double>{2, 3, 5} << 6 + 5 * e + pi;
    QTest::newRow("letter case of variables matters")
        << QStringLiteral("a-A") << QStringList{QStringLiteral("A"), QStringLiteral("a")} << std::vector<double>{1, 10}
        << 9.0;
    // The power binds tighter than the sign before it, so with x=3 this is -9 + 9 + 2^-3 = 0.125.
    QTest::newRow("unary and power") << QStringLiteral("-x^2+(-x)^2+2^-x") << xab << std::vector<double>{3, 0, 0}
                                     << 0.125;
    // Division and multiplication go strictly left to right: 1/2/4*16 = 2.
    QTest::newRow("leading divisor") << QStringLiteral("1/x/a*b") << xab << std::vector<double>{2, 4, 16} << 2.0;
    QTest::newRow("two-argument functions")
        << QStringLiteral("pow(x, a)+atan2(b, x)") << xab << std::vector<double>{2, 3, 2} << 8 + std::atan2(2.0, 2.0);
    QTest::newRow("no variables") << QStringLiteral("sqrt(16)*pi") << QStringList() << std::vector<double>() << 4 * pi;
}

void TestProgram::evaluates()
{
    QFETCH(QString, text);
    QFETCH(QStringList, variables);
    QFETCH(std::vector<double>, values);
    QFETCH(double, expected);
    const Program program = compiled(text, variables);
    QCOMPARE(program.variables(), variables);
    // The Program keeps the normalised text, not the text it was given.
    QCOMPARE(program.text(), parse_expression(text, true)->expression);
    const Expected<double> checked = program.evaluate(values);
    QVERIFY2(checked.ok(), qPrintable(messageOf(checked)));
    QCOMPARE(*checked, expected);
    QCOMPARE(program.evaluateUnchecked(values), expected);
}

void TestProgram::checkedFailsWhereUncheckedGivesIeee_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("message");
    // This is the 0-based index of the operator or function at fault, so the '/' in 2+1/x is 3.
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<double>("unchecked");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("division") << QStringLiteral("2+1/x") << 0.0 << QStringLiteral("division by zero") << qsizetype(3)
                              << inf;
    QTest::newRow("sqrt") << QStringLiteral("sqrt(x)") << -1.0 << QStringLiteral("sqrt of a negative number")
                          << qsizetype(0) << nan;
    QTest::newRow("log") << QStringLiteral("1+log(x)") << 0.0 << QStringLiteral("log of zero") << qsizetype(2) << -inf;
    QTest::newRow("asin") << QStringLiteral("asin(x)") << 2.0 << QStringLiteral("asin of a number outside [-1, 1]")
                          << qsizetype(0) << nan;
    QTest::newRow("negative power of zero")
        << QStringLiteral("x^-1") << 0.0 << QStringLiteral("zero raised to a negative power") << qsizetype(1) << inf;
    QTest::newRow("overflow") << QStringLiteral("x^400") << 10.0 << QStringLiteral("result is not a finite number")
                              << qsizetype(1) << inf;
    // x*x overflows at once, so the checked form stops at the '*' at index 1, although dividing by
    // x would bring the exact value back to 1e200; unchecked, infinity stays infinity.
    QTest::newRow("overflow in a product")
        << QStringLiteral("x*x/x") << 1e200 << QStringLiteral("result is not a finite number") << qsizetype(1) << inf;
    // The infinite input itself is reported, at the first x at index 0 and not at the '-';
    // unchecked, inf - inf is NaN.
    QTest::newRow("non-finite input") << QStringLiteral("x-x") << inf << QStringLiteral("result is not a finite number")
                                      << qsizetype(0) << nan;
}

void TestProgram::checkedFailsWhereUncheckedGivesIeee()
{
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(QString, message);
    QFETCH(qsizetype, position);
    QFETCH(double, unchecked);
    const Program program = compiled(text, {QStringLiteral("x")});
    const std::vector<double> values{x};
    const Expected<double> checked = program.evaluate(values);
    QCOMPARE(messageOf(checked), message);
    QCOMPARE(checked.error().position.value_or(-1), position);
    const double fast = program.evaluateUnchecked(values);
    if (std::isnan(unchecked))
        QVERIFY(std::isnan(fast));
    else
        QCOMPARE(fast, unchecked);
}

void TestProgram::compileFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("name not among the variables") << QStringLiteral("a*x+y") << QStringLiteral("unknown name 'y'");
    QTest::newRow("letter case of a variable") << QStringLiteral("X") << QStringLiteral("unknown name 'X'");
    // Function names are accepted in upper case, but PI is not read as the constant pi, so it
    // needs a variable of that name.
    QTest::newRow("upper-case PI is no constant here") << QStringLiteral("PI*x") << QStringLiteral("unknown name 'PI'");
    // The text has four characters; position 5 counts from 1 and marks the place just past its
    // end.
    QTest::newRow("syntax") << QStringLiteral("a*(x") << QStringLiteral("syntax error at position 5: missing ')'");
    QTest::newRow("empty") << QStringLiteral(" ") << QStringLiteral("expression is empty");
    QTest::newRow("arguments") << QStringLiteral("atan2(x)") << QStringLiteral("function 'atan2' takes 2 arguments");
}

void TestProgram::compileFailures()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(messageOf(Program::compile(text, xab)), message);
}

void TestProgram::wrongCountOfValues()
{
    const Program program = compiled(QStringLiteral("a*x+b"), xab);
    const std::vector<double> tooFew{1, 2};
    QCOMPARE(messageOf(program.evaluate(tooFew)), QStringLiteral("expected 3 values, got 2"));
    // A plain double cannot carry a message, so NaN is the only sign of a wrong count here.
    QVERIFY(std::isnan(program.evaluateUnchecked(tooFew)));
}

void TestProgram::derivativeMatchesFiniteDifferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<double>>("values"); // of x, a, b

    // The default point 0.7, 1.3, 0.4 lies inside the domains and away from kinks: x/3 and b*x are
    // within the [-1, 1] of asin and acos, and x-b = 0.3 keeps abs smooth.
    auto row = [](const char *name, const QString &text, std::vector<double> values = {0.7, 1.3, 0.4}) {
        QTest::newRow(name) << text << values;
    };
    row("fit model", QStringLiteral("a*x+exp(b*x)-b^x"));
    row("polynomial", QStringLiteral("a*x^2+b*x+3"));
    row("quotients", QStringLiteral("x/(a+x)/(x-b)"));
    row("leading divisor", QStringLiteral("1/x/a*b"));
    row("negative exponent", QStringLiteral("-x^-2+1/x"));
    row("unary signs", QStringLiteral("--x*+a-(-b)"));
    row("trigonometry", QStringLiteral("sin(x)*cos(a*x)/tan(x+b)"));
    row("inverse trigonometry", QStringLiteral("asin(x/3)+acos(b*x)-atan(a*x)"));
    row("hyperbolic", QStringLiteral("sinh(a*x)+cosh(x)*tanh(b*a)"));
    row("logarithms", QStringLiteral("log(x)+log10(a*x)+log2(x+b)"));
    row("sqrt and abs", QStringLiteral("sqrt(a*x)*abs(x-b)"));
    // x-a is -0.6 here, so the slope in x has to be -1.
    row("abs of a negative value", QStringLiteral("abs(x-a)"));
    row("floor and ceil are flat", QStringLiteral("floor(x)*a+ceil(b*x)"));
    row("pow with constant exponent", QStringLiteral("pow(x, 3)"));
    row("power with variable exponent", QStringLiteral("pow(x, a)+x^a^b"));
    row("constant base", QStringLiteral("a^x+2^(b*x)+e^x"));
    row("general power", QStringLiteral("x^x*(a+x)^(b*x)"));
    row("atan2", QStringLiteral("atan2(a, x)*atan2(x*b, 1)"));
    row("nested functions", QStringLiteral("exp(sin(a*x)^2)/sqrt(1+log(b+x)^2)"));
    row("gaussian", QStringLiteral("a*exp(-((x-b)/a)^2/2)"), {1.1, 0.8, 0.9});
    // A power rule going through log(x) would give NaN for x = -1.7; with constant exponents the
    // slopes must stay finite.
    row("negative x", QStringLiteral("x^3-x^2+abs(x)"), {-1.7, 1.3, 0.4});
    // Left to right this is x^-38*a^40/b, since one x multiplies and 39 divide. Values near 1 keep
    // the result at about 1.5 despite the many factors.
    row("long product", repeated(u"x*a/", 40) + u'b', {1.01, 1.02, 0.99});
}

void TestProgram::derivativeMatchesFiniteDifferences()
{
    QFETCH(QString, text);
    QFETCH(std::vector<double>, values);
    const Program program = compiled(text, xab);
    verifyDerivatives(program, values);
}

void TestProgram::derivativeIsSimplified_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("derivative"); // with respect to x

    QTest::newRow("linear") << QStringLiteral("a*x+b") << QStringLiteral("a");
    QTest::newRow("constant") << QStringLiteral("a*b+3") << QStringLiteral("0");
    QTest::newRow("square") << QStringLiteral("x^2") << QStringLiteral("2*x");
    // The slopes of the two terms, 3 and 1, must be folded into the single number 2.
    QTest::newRow("scaled") << QStringLiteral("3*x-x") << QStringLiteral("2");
    QTest::newRow("exp") << QStringLiteral("exp(x)") << QStringLiteral("np.exp(x)");
    QTest::newRow("other factor only") << QStringLiteral("x*b") << QStringLiteral("b");
    QTest::newRow("negated") << QStringLiteral("-(a*x)") << QStringLiteral("-a");
}

void TestProgram::derivativeIsSimplified()
{
    QFETCH(QString, text);
    QFETCH(QString, derivative);
    // The text is compared exactly, so a correct but longer form such as 2*x^1 fails the row.
    QCOMPARE(compiled(text, xab).derivative(0).text(), derivative);
}

void TestProgram::higherDerivatives()
{
    const Program cubic = compiled(QStringLiteral("a*x^3"), xab);
    const std::vector<double> values{2, 5, 0};
    // With x=2 and a=5 the second derivative 6*a*x is 60; differentiating by x and then by a gives
    // 3*x^2 = 12.
    QCOMPARE(cubic.derivative(0).derivative(0).evaluate(values).value(), 60.0);
    QCOMPARE(cubic.derivative(0).derivative(1).evaluate(values).value(), 12.0);
    // A cubic is used up after three derivatives, so the fourth must be 0 and still evaluate with
    // the same three values.
    QCOMPARE(cubic.derivative(0).derivative(0).derivative(0).derivative(0).evaluateUnchecked(values), 0.0);

    const Program sine = compiled(QStringLiteral("sin(a*x)"), xab);
    QCOMPARE(sine.derivative(0).derivative(0).evaluate(values).value(), -25 * std::sin(10.0));

    // An index that names no variable: nothing depends on it.
    QCOMPARE(cubic.derivative(7).text(), QStringLiteral("0"));
    QCOMPARE(cubic.derivative(-1).evaluateUnchecked(values), 0.0);
}

void TestProgram::longChains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("slope");

    constexpr qsizetype megabyte = 1 << 20;
    // Each term takes two characters, x and +, so half as many terms as characters fill the
    // megabyte.
    const qsizetype terms = megabyte / 2;
    // The product rule repeats every factor in every term: a long product is only linear work
    // because the derivative regroups it. 65536 factors would take billions of steps without.
    const qsizetype factors = 1 << 16;
    QTest::newRow("1 MB sum") << repeated(u"x+", terms - 1) + u'x' << 2.0 << 2.0 * double(terms) << double(terms);
    // At x = 1 the power x^65536 stays 1 and its slope is the exponent; at x = 2 it would
    // overflow.
    QTest::newRow("long product") << repeated(u"x*", factors - 1) + u'x' << 1.0 << 1.0 << double(factors);
    // The first x multiplies and the other 65535 divide, so this is x^(2-65536), with slope -65534
    // at 1.
    QTest::newRow("long quotient") << repeated(u"x/", factors - 1) + u'x' << 1.0 << 1.0 << 2.0 - double(factors);
    // Each call takes 7 characters with its '+' and has slope cos(0) = 1; the final 0 completes
    // the last '+'.
    QTest::newRow("1 MB of calls") << repeated(u"sin(x)+", megabyte / 7) + u'0' << 0.0 << 0.0 << double(megabyte / 7);
}

void TestProgram::longChains()
{
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, value);
    QFETCH(double, slope);
    const Program program = compiled(text, {QStringLiteral("x")});
    const std::vector<double> values{x};
    QCOMPARE(program.evaluate(values).value(), value);
    QCOMPARE(program.evaluateUnchecked(values), value);
    const Program derivative = program.derivative(0);
    QCOMPARE(derivative.evaluate(values).value(), slope);
    QCOMPARE(derivative.evaluateUnchecked(values), slope);
}

void TestProgram::copiesShareAndMovedFromIsHarmless()
{
    Program original = compiled(QStringLiteral("a*x+b"), xab);
    const std::vector<double> values{2, 3, 4};
    // The copy is taken before the move and has to keep working after original has been emptied.
    const Program copy = original;
    Program moved = std::move(original);
    QCOMPARE(copy.evaluateUnchecked(values), 10.0);
    QCOMPARE(moved.evaluate(values).value(), 10.0);
    // A moved-from Program can still be called: unchecked it gives NaN even with three values,
    // checked it reports an error, and text() is empty.
    QVERIFY(std::isnan(original.evaluateUnchecked(values))); // NOLINT(bugprone-use-after-move)
    QVERIFY(!original.evaluate({}).ok());
    QVERIFY(original.text().isEmpty());
    // Assignment makes it a working Program again; the slope of a*x+b in x is a = 3.
    original = copy.derivative(0);
    QCOMPARE(original.evaluateUnchecked(values), 3.0);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

// The numeric functions of the language through every way of evaluating them: evaluate(), a
// compiled Program checked and unchecked, and the Program's derivatives.

#include "quenthtestsupport.h"

#include <quenth/quenth.h>

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace quenth;

// Puts each expression text through several evaluators that must agree with one another as well as
// with the expected outcome. Qt Test runs a slot ending in _data first, then calls its namesake
// once per row, which reads the columns back by name with QFETCH. Success rows go through direct
// evaluation, the normalised text and a compiled Program; fault rows compare messages and
// positions and separate parse failures from evaluation failures. Slopes are tested at points away
// from jumps and ties, with ties and NaN tested on their own. The slots share no state, so their
// order does not matter.
class TestFunctions : public QObject {
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void faults_data();
    void faults();
    void derivatives_data();
    void derivatives();
    void extremumAtATie();
    void uncheckedPassesNaN();
};

void TestFunctions::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // The double parameter turns integer literals such as 5 into doubles; streaming an int into a
    // double column would be a type mismatch.
    auto row = [](const char *name, const char *text, double expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << expected;
    };
    // any number of arguments
    row("max", "max(1, 5, 3)", 5);
    row("upper-case MAX of negatives", "MAX(-3, -1, -2)", -1);
    row("min of one", "min(7)", 7);
    row("min of many", "min(9, 8, 7, 6, 5, 4, 3, 10)", 3);
    row("compensated sum", "sum(0.1, 0.2, 0.3)", 0.6);
    // Left to right in plain doubles, 1e16 + 1 rounds back to 1e16 and the total would be 0, so
    // the lost low part has to be carried along.
    row("sum keeps what cancellation would lose", "sum(1e16, 1, -1e16)", 1);
    // An accumulator that starts at +0.0 would give +0.0 here; the sign check in values() tells
    // the two zeros apart.
    row("sum of negative zeros", "sum(-0.0, -0.0)", -0.0);
    row("mean", "mean(1, 2, 3, 4)", 2.5);
    // Adding first would reach 3e308, above the largest double of about 1.8e308, although the mean
    // itself fits.
    row("mean beyond an overflowing sum", "mean(1e308, 1e308, 1e308)", 1e308);
    row("average is mean", "average(2, 4)", 3);
    row("prod", "prod(2, 3, 4)", 24);
    row("product is prod", "np.product(1.5)", 1.5);
    row("count", "count(5, 6, 7)", 3);
    row("nested variadic calls", "sum(1, max(2, 3, 1, 0, -1), 4, mean(2, 4, 6, 8, 10))", 14);
    // rounding: half away from zero, on the decimals that the number's text shows
    row("round half up", "round(2.5)", 3);
    row("round half down for negatives", "round(-2.5)", -3);
    row("round below half", "round(2.4999)", 2);
    // The double nearest 2.675 lies slightly below it, so rounding the binary value would give
    // 2.67; the shown digits 2.675 are a tie and go up to 2.68.
    row("round to decimals as shown", "round(2.675, 2)", 2.68);
    row("round 1.005", "round(1.005, 2)", 1.01);
    row("round negative to decimals", "round(-1.005, 2)", -1.01);
    row("round to hundreds", "round(1234.5678, -2)", 1200);
    row("round half to hundreds", "round(1250, -2)", 1300);
    row("round carries through nines", "round(9.995, 2)", 10);
    row("round carries into a new digit", "round(999.5)", 1000);
    row("round up from no kept digit", "round(0.05, 1)", 0.1);
    // A scale factor of 10^400 does not fit in a double, so scaling, rounding and dividing back
    // would fail; with no digit to drop, the value stays as it is.
    row("round to more decimals than shown", "round(0.1, 400)", 0.1);
    row("round away every digit", "round(123, -400)", 0);
    row("round huge to its leading digit", "round(9e300, -301)", 1e301);
    row("round gives no negative zero", "round(-0.4)", 0);
    row("round to decimals gives no negative zero", "round(-0.004, 2)", 0);
    row("round with a computed count", "round(pi, 1+1)", 3.14);
    row("trunc", "trunc(-2.7)+trunc(2.7)", 0);
    row("sign", "sign(-3)*10+sign(0)+sign(2.5)*100", 90);
    // roots, hyperbolic inverses, two-argument functions
    row("cube root exact", "cbrt(27)", 3);
    row("cube root of negative", "cbrt(-8)", -2);
    row("cube root of 1000", "cbrt(1000)", 10);
    row("asinh", "asinh(0.5)", std::asinh(0.5));
    row("acosh", "acosh(2)", std::acosh(2.0));
    row("atanh", "atanh(0.5)", std::atanh(0.5));
    row("hypot", "hypot(3, 4)", 5);
    row("hypot without overflow", "hypot(1e200, 1e200)", std::hypot(1e200, 1e200));
    // The quotient is floored: -7 - 3*floor(-7/3) = -7 + 9 = 2. The fmod row below truncates it
    // instead: -7 - 3*(-2) = -1.
    row("mod takes the divisor's sign", "mod(-7, 3)", 2);
    row("mod with negative divisor", "mod(7, -3)", -2);
    row("fmod takes the dividend's sign", "fmod(-7, 3)", -1);
    // An IEEE remainder would round the quotient 3.75 to 4 and give -0.5; here it is floored to 3,
    // leaving 1.5.
    row("remainder is mod", "remainder(7.5, 2)", 1.5);
    // other spellings
    row("ln", "ln(e)", 1);
    row("np.power", "np.power(2, 10)", 1024);
    row("power with negative exponent", "POWER(2, -1)", 0.5);
    row("arcsin", "arcsin(1)", std::asin(1.0));
    row("arccos arctan", "arccos(0)+arctan(1)", std::acos(0.0) + std::atan(1.0));
    row("arctan2", "np.arctan2(1, -1)", std::atan2(1.0, -1.0));
    row("arcsinh arccosh arctanh", "arcsinh(1)+arccosh(1)+arctanh(0)", std::asinh(1.0));
    row("fabs and absolute", "fabs(-2)+np.absolute(-3)", 5);
}

void TestFunctions::values()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const Expected<double> direct = evaluate(text);
    QVERIFY2(direct.ok(), qPrintable(messageOf(direct)));
    QCOMPARE(*direct, expected);
    // 0.0 and -0.0 compare equal, so only the sign bit can show that round(-0.4) gave a positive
    // zero.
    QCOMPARE(std::signbit(*direct), std::signbit(expected));
    // The normalised text means the same.
    const Expected<ParsedExpression> parsed = parse_expression(text, true);
    QVERIFY2(parsed.ok(), qPrintable(messageOf(parsed)));
    QCOMPARE(evaluate(parsed->expression).value(), expected);
    const Program program = compiled(text, {});
    QCOMPARE(program.evaluate({}).value(), expected);
    QCOMPARE(program.evaluateUnchecked({}), expected);
}

void TestFunctions::faults_data()
{
    // Values in the position column count from 0 and point at the function name or the operator,
    // as the 8 for the '/' in max(1, 1/0). Positions inside syntax error messages count from 1:
    // the '+' in max+1 is 4.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qsizetype>("position"); // -1: a parse failure, no position checked

    auto row = [](const char *name, const char *text, const char *message, qsizetype position) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(message) << position;
    };
    row("acosh below 1", "acosh(0.5)", "acosh of a number below 1", 0);
    row("atanh outside", "2+atanh(-2)", "atanh of a number outside [-1, 1]", 2);
    // 1 passes the domain check on the closed interval, so it is the infinite result that fails.
    row("atanh of 1", "atanh(1)", "result is not a finite number", 0);
    row("mod by zero", "mod(1, 0)", "division by zero", 0);
    row("fmod by zero", "fmod(1, 1-1)", "division by zero", 0);
    row("log of zero written ln", "ln(0)", "log of zero", 0);
    row("fractional decimals", "round(2, 0.5)", "round to a non-integer number of decimals", 0);
    row("round beyond the largest double", "round(1.7976931348623157e308, -308)", "result is not a finite number", 0);
    // The exact total is 1e308, yet adding in order passes through 2e308, and the row expects that
    // to be reported as a fault.
    row("sum overflows", "sum(1e308, 1e308, -1e308)", "result is not a finite number", 0);
    row("prod overflows", "prod(1e200, 1e200, 1e-200)", "result is not a finite number", 0);
    row("hypot overflows", "hypot(1.5e308, 1.5e308)", "result is not a finite number", 0);
    row("fault inside an argument", "max(1, 1/0)", "division by zero", 8);
    row("no arguments", "max()", "function 'max' takes at least 1 argument", -1);
    row("too many for round", "round(1, 2, 3)", "function 'round' takes 1 or 2 arguments", -1);
    row("arity names the spelling used", "np.power(2)", "function 'power' takes 2 arguments", -1);
    row("arity of an upper-case alias", "LN(1, 2)", "function 'ln' takes 1 argument", -1);
    row("hypot takes two", "hypot(1)", "function 'hypot' takes 2 arguments", -1);
    row("new names are reserved", "max+1", "syntax error at position 4: expected '(' after 'max'", -1);
    row("alias names are reserved", "2*ln", "syntax error at position 5: expected '(' after 'ln'", -1);
}

void TestFunctions::faults()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(qsizetype, position);
    const Expected<double> direct = evaluate(text);
    QCOMPARE(messageOf(direct), message);
    const Expected<Program> program = Program::compile(text, {});
    // A parse failure already stops compile, so there is no Program to evaluate and the test ends
    // here. The other rows must compile and fail only in evaluate().
    if (position < 0) {
        QCOMPARE(messageOf(program), message);
        return;
    }
    QCOMPARE(direct.error().position.value_or(-1), position);
    QVERIFY2(program.ok(), qPrintable(messageOf(program)));
    const Expected<double> checked = program->evaluate({});
    QCOMPARE(messageOf(checked), message);
    QCOMPARE(checked.error().position.value_or(-1), position);
}

void TestFunctions::derivatives_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<double>>("values"); // of x, a, b

    // The default point x=0.7, a=1.3, b=0.4 keeps a small step clear of jumps and ties: a*x is
    // 0.91, which is 0.005 from the nearest tie when rounding to 2 decimals.
    auto row = [](const char *name, const char *text, std::vector<double> values = {0.7, 1.3, 0.4}) {
        QTest::newRow(name) << QString::fromUtf8(text) << values;
    };
    row("round, trunc and sign are flat", "round(x)*a+trunc(b*x)+sign(x)*x+round(a*x, 2)");
    row("cube root", "cbrt(a*x)-cbrt(b-x)");
    row("inverse hyperbolic", "asinh(a*x)+acosh(x+b+1)+atanh(x*b)");
    row("hypot", "hypot(a*x, b)+hypot(2, x)");
    row("mod and fmod", "mod(a*x, b)+fmod(x, b)-mod(x, -a)");
    // The arguments are 0.7, 0.91 and 0.4, so a*x wins and the slope with respect to x is a = 1.3.
    row("max follows the larger argument", "max(x, a*x, b)");
    // b*x+1 = 1.28 is the smallest, only 0.02 below a = 1.3, so moving the point could change
    // which argument is chosen.
    row("min of many", "min(x+3, a, b*x+1, 5, x^2+2, a+b)");
    row("sum, mean and prod", "sum(x, a*x, b)*mean(x, a, b, x*b, 1)+prod(x, a, b, x)");
    row("long prod", "prod(x, a, b, x, a, b, x, a, b, x)", {1.01, 1.02, 0.99});
    row("count is flat", "count(x, a)*x");
    row("other spellings", "ln(a*x)+power(x, b)+arctan2(x, a)+average(x, b)");
    row("nested", "max(sin(a*x), cos(b*x))*sum(x, max(a, b, x, 1), 3)");
}

void TestFunctions::derivatives()
{
    QFETCH(QString, text);
    QFETCH(std::vector<double>, values);
    const Program program = compiled(text, xab);
    const Expected<double> value = program.evaluate(values);
    QVERIFY2(value.ok(), qPrintable(messageOf(value)));
    QCOMPARE(program.evaluateUnchecked(values), *value);
    verifyDerivatives(program, values);
}

// Where two arguments are equal, max and min have no derivative; the mean of the two sides is
// the one that a fit can use.
void TestFunctions::extremumAtATie()
{
    // x and a tie at 1. For max(x, a) the slopes in x on the two sides are 0 and 1, mean 0.5; for
    // the min, slopes in a of 0 and 3 give 1.5, and b+7 = 7 stays out of it.
    const std::vector<double> values{1.0, 1.0, 0.0};
    QCOMPARE(compiled(QStringLiteral("max(x, a)"), xab).derivative(0).evaluate(values).value(), 0.5);
    QCOMPARE(compiled(QStringLiteral("min(3*x, 3*a, b+7)"), xab).derivative(1).evaluate(values).value(), 1.5);
}

void TestFunctions::uncheckedPassesNaN()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN of x stands first, in the middle and last in turn, because comparisons with NaN are
    // false and an extremum built on them could drop it depending on its place.
    for (const char *text : {"max(x, a, b)", "min(a, x, b)", "max(a, b, x)", "sum(x, a, b)", "mean(a, b, x)"}) {
        const Program program = compiled(QString::fromUtf8(text), xab);
        const std::vector<double> values{nan, 1.0, 2.0};
        QVERIFY2(std::isnan(program.evaluateUnchecked(values)), text);
        QCOMPARE(messageOf(program.evaluate(values)), QStringLiteral("result is not a finite number"));
    }
}

QTEST_GUILESS_MAIN(TestFunctions)
#include "tst_functions.moc"

// The formula language as the formula cell uses it: parse_expression and evaluate.

#include "quenthtestsupport.h"

#include <quenth/quenth.h>

#include <QTest>

#include <cmath>
#include <string>

using namespace quenth;

namespace {

// Runs texts through `evaluate`, `parse_expression` and `Program::compile` and compares values,
// normalised text, argument lists and exact failure messages. Each `_data` slot lists texts with
// their expected outcome, and the slot of the same name does the comparing. Closed expressions go
// to `evaluate`, which knows no names but the constants, while formulas and models go to
// `parse_expression`, whose flag decides how names and ranges are read. The later tests push size,
// nesting depth and range cells to their limits and beyond.
const QString tooDeep = QStringLiteral("expression is nested too deeply (more than 200 levels)");

} // namespace

// Positions appear in two forms throughout: the message text counts from 1, the `position` of the
// error from 0. So "position 4" in a message goes with 3 in the column beside it.
class TestExpression : public QObject {
    Q_OBJECT

private slots:
    void evaluatesGrammar_data();
    void evaluatesGrammar();
    void failsWithMessage_data();
    void failsWithMessage();
    void normalises_data();
    void normalises();
    void parseFailures_data();
    void parseFailures();
    void rangeFailures_data();
    void rangeFailures();
    void rangesUpToTheLimit_data();
    void rangesUpToTheLimit();
    void nestingLimit_data();
    void nestingLimit();
    void largeExpressions_data();
    void largeExpressions();
    void manyDistinctNames();
};

void TestExpression::evaluatesGrammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // The texts are decoded as UTF-8 because some rows contain characters outside ASCII, such as
    // the no-break space.
    auto row = [](const char *name, const char *text, double expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << expected;
    };
    // precedence and associativity
    row("product before sum", "2+3*4", 14);
    // (100/10)/5 is 2; grouped from the right it would be 50.
    row("division left to right", "100/10/5", 2);
    // (10-4)-3 is 3; grouped from the right it would be 9.
    row("subtraction left to right", "10-4-3", 3);
    row("parentheses", "(2+3)*4", 20);
    // 2^(3^2) is 2^9 = 512; grouped from the left it would be 64.
    row("power right-associative", "2^3^2", 512);
    row("double star is power", "2**3**2", 512);
    row("power before product", "3*2^2", 12);
    // The power binds first, giving -(2^2). The rows with parentheses below show how a negative
    // base is written.
    row("power before unary minus", "-2^2", -4);
    row("negative exponent", "2^-1", 0.5);
    // The sign applies to the whole remaining chain: 2^(-(1^2)) is 0.5, while (2^-1)^2 would be
    // 0.25.
    row("unary minus in exponent chain", "2^-1^2", 0.5);
    row("negative base in parentheses", "(-2)^2", 4);
    row("unary signs stack", "+-+-3", 3);
    row("minus minus", "1--2", 3);
    row("unary minus after product", "3.0*-2.0", -6);
    row("cell writes negatives in parentheses", "3.0*(-2.0)", -6);
    row("cell writes negative square", "(-2.0)^2", 4);
    // The zero must keep its sign, which the value comparison alone cannot tell; the test compares
    // the sign bit as well.
    row("negative zero", "-0.0", -0.0);
    // numbers as typed and as the cell writes them
    row("leading point", ".5+.25", 0.75);
    row("exponent", "1e3", 1000);
    row("upper-case exponent with sign", "1E+2", 100);
    row("shortest number text", "2.5e-05*1e+16", 2.5e11);
    // A numeral too small for a double becomes zero without failure, whereas one that is too
    // large, such as 1e400, is an error.
    row("underflow reads as zero", "1e-400", 0);
    // numerals are read exactly, short ones and long ones
    row("one tenth", "0.1", 0.1);
    row("shortest text of 0.1+0.2", "0.30000000000000004", 0.30000000000000004);
    row("fifteen digits", "1234567890.12345", 1234567890.12345);
    // 1e22 is the last power of ten a double holds exactly, because 5^22 still fits in 53 bits.
    // 1e23 in the next row has to be rounded.
    row("largest exact power of ten", "1e22", 1e22);
    row("inexact power of ten", "1e23", 1e23);
    // This is 2^53 + 1, which lies halfway between two doubles; rounding to even gives
    // 9007199254740992.
    row("beyond 2^53", "9007199254740993", 9007199254740993.0);
    row("eighteen digits", "123456789012345678", 123456789012345678.0);
    row("many trailing zeros", "1.000000000000000000000", 1.0);
    row("smallest subnormal", "4.9e-324", 4.9e-324);
    row("smallest normal", "2.2250738585072014e-308", 2.2250738585072014e-308);
    row("largest double", "1.7976931348623157e308", 1.7976931348623157e308);
    row("point and exponent", ".5e-3", 0.0005);
    // Tab, newline and the no-break space all count as white space.
    row("white space anywhere", " \t1 +\n2 *\u00a03 ", 7);
    // functions, any case, with and without np.
    row("sin", "sin(1)", std::sin(1.0));
    row("upper-case function", "COS(1)", std::cos(1.0));
    row("mixed-case function", "Tan(1)", std::tan(1.0));
    row("np prefix", "np.sqrt(16)", 4);
    row("asin acos atan", "asin(0.5)+acos(0.5)+atan(2)", std::asin(0.5) + std::acos(0.5) + std::atan(2.0));
    row("hyperbolic", "sinh(1)*cosh(1)/tanh(1)", std::sinh(1.0) * std::cosh(1.0) / std::tanh(1.0));
    row("exp and logs", "exp(2)+log(3)+log10(1000)+log2(8)", std::exp(2.0) + std::log(3.0) + 3 + 3);
    // The three terms are 2.5, -3 and -2: floor goes down and ceil goes up for negative numbers
    // too.
    row("abs floor ceil", "abs(-2.5)+floor(-2.5)+ceil(-2.5)", 2.5 - 3 - 2);
    row("pow", "pow(2, 10)", 1024);
    row("pow of negative base, integer exponent", "pow(-2, 3)", -8);
    // With y first the angle is 3*pi/4; with the arguments swapped it would be -pi/4.
    row("atan2 takes y first", "atan2(1, -1)", std::atan2(1.0, -1.0));
    row("nested calls", "sqrt(abs(-16))+np.log(exp(1))", 5);
    row("zero to the zero", "0^0", 1);
    // constants
    row("pi", "pi", pi);
    row("upper-case PI", "PI", pi);
    row("e", "e", e);
    // In a closed expression the upper-case letter is the constant. In a model it is a parameter,
    // as the rows of `normalises_data` show.
    row("upper-case E", "E^2", e * e);
    row("constants with np prefix", "np.pi*np.e", pi * e);
}

void TestExpression::evaluatesGrammar()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const Expected<double> result = evaluate(text);
    QVERIFY2(result.ok(), qPrintable(messageOf(result)));
    QCOMPARE(*result, expected);
    // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
    QCOMPARE(std::signbit(*result), std::signbit(expected));
}

void TestExpression::failsWithMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qsizetype>("position"); // -1: none

    auto row = [](const char *name, const char *text, const char *message, qsizetype position) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(message) << position;
    };
    row("empty", "", "expression is empty", -1);
    row("white space only", "   ", "expression is empty", -1);
    // The fault is reported at the offending character, here index 3.
    row("stray closing parenthesis", "1+2)", "syntax error at position 4: unexpected ')'", 3);
    // When something is missing at the end, the position is one past the last character: index 4
    // in a text of four.
    row("missing closing parenthesis", "(1+2", "syntax error at position 5: missing ')'", 4);
    row("dangling operator", "1+", "syntax error at position 3: unexpected end of expression", 2);
    row("two operators", "1*/2", "syntax error at position 3: unexpected '/'", 2);
    row("two numbers", "1 2", "syntax error at position 3: unexpected number '2'", 2);
    // There is no implied multiplication, so a name directly after a number is a syntax error.
    row("number then name", "2x", "syntax error at position 2: unexpected name 'x'", 1);
    // An e without digits after it does not belong to the numeral, which ends at 2; the e is then
    // read as a name.
    row("exponent without digits", "2e", "syntax error at position 2: unexpected name 'e'", 1);
    row("second point", "1.5.2", "syntax error at position 4: unexpected number '.2'", 3);
    // A point belongs to a numeral only if a digit follows it, so here it is left over as a
    // character of its own.
    row("trailing point", "1.", "syntax error at position 2: unexpected character '.'", 1);
    row("foreign character", "1 $ 2", "syntax error at position 3: unexpected character '$'", 2);
    row("non-ASCII letter", "\u00e9", "syntax error at position 1: unexpected character '\u00e9'", 0);
    row("empty parentheses", "()", "syntax error at position 2: unexpected ')'", 1);
    // The position is where the parenthesis was expected, just after the name, and not the start
    // of the name.
    row("function without parentheses", "sin+1", "syntax error at position 4: expected '(' after 'sin'", 3);
    row("comma outside a call", "1,2", "syntax error at position 2: unexpected ','", 1);
    // The whole text must parse before an arithmetic fault counts, so the stray parenthesis wins
    // over the earlier division by zero.
    row("syntax error wins over arithmetic", "1/0+)", "syntax error at position 5: unexpected ')'", 4);
    row("unknown name", "foo+1", "unknown name 'foo'", 0);
    row("cell reference", "2*A1", "unknown name 'A1'", 2);
    row("inf is no name", "inf", "unknown name 'inf'", 0);
    row("minus inf", "3.0*-inf", "unknown name 'inf'", 5);
    row("nan is no name", "nan+1.0", "unknown name 'nan'", 0);
    row("unknown function", "foo(1)", "unknown function 'foo'", 0);
    // Both the quoted name and the position leave out the prefix: index 3 is the f of foo.
    row("unknown function with np", "np.foo(1)", "unknown function 'foo'", 3);
    row("constant called", "pi(2)", "unknown function 'pi'", 0);
    row("too few arguments", "pow(2)", "function 'pow' takes 2 arguments", 0);
    // A wrong number of arguments is reported at the function name, here index 2 after "1+".
    row("too many arguments", "1+sin(1, 2)", "function 'sin' takes 1 argument", 2);
    row("no arguments", "atan2()", "function 'atan2' takes 2 arguments", 0);
    // Arithmetic faults of an operator are reported at the operator, those of a function at its
    // name. So 0^-1 below fails at 1 and pow(0, -2) at 0.
    row("division by zero", "1/0", "division by zero", 1);
    row("division by computed zero", "1/(2-2)", "division by zero", 1);
    row("division by negative zero", "1/-0.0", "division by zero", 1);
    row("sqrt of negative", "sqrt(-1)", "sqrt of a negative number", 0);
    row("log of zero", "log(0)", "log of zero", 0);
    row("log10 of negative", "2*log10(-1)", "log10 of a negative number", 2);
    row("log2 of zero", "log2(0)", "log2 of zero", 0);
    row("asin outside", "asin(2)", "asin of a number outside [-1, 1]", 0);
    row("acos outside", "acos(-1.5)", "acos of a number outside [-1, 1]", 0);
    row("zero to negative power", "0^-1", "zero raised to a negative power", 1);
    row("pow of zero to negative", "pow(0, -2)", "zero raised to a negative power", 0);
    // The exponent 1/3 is a rounded double and no integer, so the real cube root -2 is not found;
    // the fault sits at the caret, index 4.
    row("root of negative", "(-8)^(1/3)", "negative number raised to a non-integer power", 4);
    row("power overflow", "10^400", "result is not a finite number", 2);
    // Each step is checked, not just the end: the product overflows at the asterisk, although
    // dividing by 100 would bring the value back into range.
    row("intermediate overflow", "1e308*10/100", "result is not a finite number", 5);
    row("sum overflow", "1e308+1e308-1e308", "result is not a finite number", 5);
    row("exp overflow", "exp(1000)", "result is not a finite number", 0);
    row("cosh overflow", "cosh(1000)-cosh(1000)", "result is not a finite number", 0);
    row("literal too large", "1e400", "the number '1e400' is too large", 0);
    // Operands are evaluated from left to right, so the sqrt fails before the division is reached.
    row("first fault reported", "sqrt(-1)+1/0", "sqrt of a negative number", 0);
}

void TestExpression::failsWithMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(qsizetype, position);
    const Expected<double> result = evaluate(text);
    // This comparison must come first: if the text evaluates after all, it fails on "<no failure>"
    // and returns before `error()` is read from a successful result.
    QCOMPARE(messageOf(result), message);
    QCOMPARE(result.error().position.value_or(-1), position);
}

void TestExpression::normalises_data()
{
    QTest::addColumn<QString>("text");
    // True reads the text as a model, where names are free parameters; false reads it as a formula
    // with cell labels.
    QTest::addColumn<bool>("freeVariables");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("args");

    auto row = [](const char *name, const char *text, bool freeVariables, const char *expression, QStringList args) {
        QTest::newRow(name) << QString::fromUtf8(text) << freeVariables << QString::fromUtf8(expression) << args;
    };
    row("white space dropped", " A1 + B2 * 2 ", false, "A1+B2*2", {QStringLiteral("A1"), QStringLiteral("B2")});
    row("double star written as caret", "A1 ** 2", false, "A1^2", {QStringLiteral("A1")});
    // Numerals are copied as typed and not reformatted, leading zeros included.
    row("numbers as typed", "1.50e+3+.5-007", false, "1.50e+3+.5-007", {});
    row("unary signs kept", "-+A1", false, "-+A1", {QStringLiteral("A1")});
    // Only function names are changed to lower case; cell names such as b2 keep their spelling.
    row("function gets prefix and lower case", "SIN(A1)+Cos(b2)", false, "np.sin(A1)+np.cos(b2)",
        {QStringLiteral("A1"), QStringLiteral("b2")});
    row("prefix on input kept once", "np.exp(1)+NP.Log(2)", false, "np.exp(1)+np.log(2)", {});
    row("function name is no argument", "log10(G10)", false, "np.log10(G10)", {QStringLiteral("G10")});
    row("constants in any case", "PI*Pi*E*e", false, "pi*pi*e*e", {});
    row("constants with np prefix", "np.pi+np.E", false, "pi+e", {});
    // Names are compared with their case, so a1 and A1 are two arguments, while the repeated B1
    // and a1 are not listed again.
    row("distinct spellings in order of appearance", "B1+a1+A1+B1+a1", false, "B1+a1+A1+B1+a1",
        {QStringLiteral("B1"), QStringLiteral("a1"), QStringLiteral("A1")});
    // `parse_expression` accepts these words as ordinary names; `evaluate` rejects them as
    // unknown.
    row("words the cell writes for non-finite values", "inf+nan", false, "inf+nan",
        {QStringLiteral("inf"), QStringLiteral("nan")});
    row("arithmetic faults are no parse failure", "A1/0", false, "A1/0", {QStringLiteral("A1")});
    row("two-argument functions", "pow(A1, 2) + atan2(y, x)", false, "np.pow(A1,2)+np.atan2(y,x)",
        {QStringLiteral("A1"), QStringLiteral("y"), QStringLiteral("x")});
    // LOG10 and ATAN2 have the form of cell labels and count as functions only when a parenthesis
    // follows, as log2 does here.
    row("function names that are cell labels", "LOG10*log2(ATAN2)", false, "LOG10*np.log2(ATAN2)",
        {QStringLiteral("LOG10"), QStringLiteral("ATAN2")});
    row("names with underscores", "a_1*b_", false, "a_1*b_", {QStringLiteral("a_1"), QStringLiteral("b_")});
    // In a model only the lower-case e and pi are constants, so they do not appear among the
    // arguments.
    row("model: lower-case constants", "a*exp(-x/e)+pi", true, "a*np.exp(-x/e)+pi",
        {QStringLiteral("a"), QStringLiteral("x")});
    row("model: upper-case E and PI are parameters", "E*x+PI", true, "E*x+PI",
        {QStringLiteral("E"), QStringLiteral("x"), QStringLiteral("PI")});
    row("model: functions still in any case", "EXP(b*x)", true, "np.exp(b*x)",
        {QStringLiteral("b"), QStringLiteral("x")});
    // Alternative names are replaced by one canonical name each, so LN becomes log, power becomes
    // pow and Average becomes mean.
    row("other spellings written as the function's name", "LN(A1)+np.power(A1,2)+Average(A1, 2)", false,
        "np.log(A1)+np.pow(A1,2)+np.mean(A1,2)", {QStringLiteral("A1")});
    row("model: other spellings", "arcsin(x)*PRODUCT(a, x)", true, "np.asin(x)*np.prod(a,x)",
        {QStringLiteral("x"), QStringLiteral("a")});
    row("names that only begin like a function", "LN2+SUM1+MAX10", false, "LN2+SUM1+MAX10",
        {QStringLiteral("LN2"), QStringLiteral("SUM1"), QStringLiteral("MAX10")});
    // ranges: one name per cell, row by row from the top-left cell
    row("range", "SUM(A1:A3)", false, "np.sum(A1,A2,A3)",
        {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")});
    row("range over a block", "sum(A1:B2)", false, "np.sum(A1,B1,A2,B2)",
        {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2"), QStringLiteral("B2")});
    // The corners may come in any order; the cells are still listed from the top-left one.
    row("reversed range", "sum(A3:A1)", false, "np.sum(A1,A2,A3)",
        {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")});
    // Here neither corner is the top-left cell: A2:B1 covers the same block as A1:B2 and lists A1,
    // B1, A2, B2.
    row("range from the bottom-left corner", "max(A2:B1)", false, "np.max(A1,B1,A2,B2)",
        {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2"), QStringLiteral("B2")});
    row("lower-case range", "mean(b1:b3)", false, "np.mean(b1,b2,b3)",
        {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")});
    // The corner cells keep the case they were typed in, and the cell between them follows the
    // first corner: a1, a2, A3.
    row("corners keep their spelling", "sum(a1:A3)", false, "np.sum(a1,a2,A3)",
        {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("A3")});
    row("one-cell range", "min(C5:c5)", false, "np.min(C5)", {QStringLiteral("C5")});
    // A2 occurs in a range and on its own. The expression keeps both, since a sum must count it
    // twice, but the argument list names it once.
    row("ranges among other arguments", "sum(A1:A2, 3, A2, B1:B2)", false, "np.sum(A1,A2,3,A2,B1,B2)",
        {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B1"), QStringLiteral("B2")});
    row("white space around the colon", "sum( A1 : A2 )", false, "np.sum(A1,A2)",
        {QStringLiteral("A1"), QStringLiteral("A2")});
    // Before a colon these are labels in column LOG, rows 10 to 12, and not the logarithm.
    row("labels that look like functions", "sum(LOG10:LOG12)", false, "np.sum(LOG10,LOG11,LOG12)",
        {QStringLiteral("LOG10"), QStringLiteral("LOG11"), QStringLiteral("LOG12")});
    // Columns continue after Z with AA and AB, so the range has three cells.
    row("columns past Z", "count(Z1:AB1)", false, "np.count(Z1,AA1,AB1)",
        {QStringLiteral("Z1"), QStringLiteral("AA1"), QStringLiteral("AB1")});
    row("range inside a nested call", "round(prod(A1:A2), 1)", false, "np.round(np.prod(A1,A2),1)",
        {QStringLiteral("A1"), QStringLiteral("A2")});
    // the normalised text may be longer than the input
    QTest::newRow("nested other spellings") << repeated(u"ln(", 150) + u'2' + repeated(u")", 150) << false
                                            << repeated(u"np.log(", 150) + u'2' + repeated(u")", 150) << QStringList();
}

void TestExpression::normalises()
{
    QFETCH(QString, text);
    QFETCH(bool, freeVariables);
    QFETCH(QString, expression);
    QFETCH(QStringList, args);
    // The flag is passed explicitly here; elsewhere the one-argument call stands for a formula.
    const Expected<ParsedExpression> parsed = parse_expression(text, freeVariables);
    QVERIFY2(parsed.ok(), qPrintable(messageOf(parsed)));
    QCOMPARE(parsed->expression, expression);
    QCOMPARE(parsed->args, args);
}

void TestExpression::parseFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formulaMessage");
    QTest::addColumn<QString>("modelMessage");

    // Each text is parsed twice, as a formula and as a model, with one expected message for each
    // reading.
    auto row = [](const char *name, const char *text, const char *formula, const char *model) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(formula) << QString::fromUtf8(model);
    };
    row("empty", "", "expression is empty", "expression is empty");
    row("syntax", "A1+)", "syntax error at position 4: unexpected ')'", "syntax error at position 4: unexpected ')'");
    row("unknown function", "summe(A1)", "unknown function 'summe'", "unknown function 'summe'");
    row("argument count", "pow(A1)", "function 'pow' takes 2 arguments", "function 'pow' takes 2 arguments");
    row("function as a name", "sqrt*2", "syntax error at position 5: expected '(' after 'sqrt'",
        "syntax error at position 5: expected '(' after 'sqrt'");
    // log10 has letters followed by a row number, so a formula may take it as a cell. Models have
    // no cells, and there the missing parenthesis is an error. sqrt above has no digits and fails
    // in both.
    row("a label-like function name is a label in formulas only", "log10*2", "<no failure>",
        "syntax error at position 6: expected '(' after 'log10'");
    // Size is checked when the numeral is read, so this fails in parsing, unlike the arithmetic
    // fault A1/0.
    row("literal too large", "A1*1e999", "the number '1e999' is too large", "the number '1e999' is too large");
}

void TestExpression::parseFailures()
{
    QFETCH(QString, text);
    QFETCH(QString, formulaMessage);
    QFETCH(QString, modelMessage);
    // `messageOf` returns "<no failure>" for a success, which lets a row expect one reading to
    // pass and the other to fail.
    QCOMPARE(messageOf(parse_expression(text)), formulaMessage);
    QCOMPARE(messageOf(parse_expression(text, true)), modelMessage);
}

void TestExpression::rangeFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qsizetype>("position");

    auto row = [](const char *name, const char *text, const char *message, qsizetype position) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(message) << position;
    };
    const char *notAnArgument = " must be an argument of min, max, sum, prod, mean or count";
    // The temporary string lives until the end of the call, and `row` copies the text into a
    // QString before that, so the pointer from `c_str()` stays valid long enough.
    row("range alone", "A1:A3", (std::string("the range 'A1:A3'") + notAnArgument).c_str(), 0);
    row("range in arithmetic", "1+A1:A3", (std::string("the range 'A1:A3'") + notAnArgument).c_str(), 2);
    // The fault is placed at the range, index 5, and not at the function that cannot take it.
    row("range of a one-argument function", "sqrt(B1:B3)", (std::string("the range 'B1:B3'") + notAnArgument).c_str(),
        5);
    row("range of a two-argument function", "pow(A1:A2)", (std::string("the range 'A1:A2'") + notAnArgument).c_str(),
        4);
    // Even a pair of parentheses around the range means it is no longer directly an argument.
    row("range in parentheses", "sum((A1:A3))", (std::string("the range 'A1:A3'") + notAnArgument).c_str(), 5);
    // With no label after the colon, only 'A1:' is quoted. Inside sum, where a range is allowed,
    // the same gap is reported as a missing cell label, as a row below shows.
    row("range without its second corner", "A1:+1", (std::string("the range 'A1:'") + notAnArgument).c_str(), 0);
    row("range in arithmetic inside sum", "sum(A1:A3*2)", "the range 'A1:A3' must stand alone as an argument", 4);
    row("missing corner", "sum(A1:)", "syntax error at position 8: expected a cell label after 'A1:'", 7);
    row("number as corner", "sum(A1:3)", "syntax error at position 8: expected a cell label after 'A1:'", 7);
    row("prefixed corner", "sum(A1:np.B2)", "syntax error at position 8: expected a cell label after 'A1:'", 7);
    row("row 0", "sum(A0:A3)", "'A0' in the range 'A0:A3' is no cell label", 4);
    // Leading zeros are refused in a label. The position is that of the faulty corner, index 7,
    // and not the start of the range.
    row("leading zero", "sum(A1:A03)", "'A03' in the range 'A1:A03' is no cell label", 7);
    row("name as corner", "sum(x:A3)", "'x' in the range 'x:A3' is no cell label", 4);
    row("label with a tail", "sum(A1B2:C3)", "'A1B2' in the range 'A1B2:C3' is no cell label", 4);
    // 2147483648 is one more than the largest 32-bit signed integer, which is the last row. The
    // row number is checked before the cells are counted.
    row("row beyond a table", "sum(A1:A2147483648)",
        "the range 'A1:A2147483648' reaches beyond the last row or column of a table", 4);
    row("column beyond a table", "sum(A1:ZZZZZZZ1)",
        "the range 'A1:ZZZZZZZ1' reaches beyond the last row or column of a table", 4);
    // This label is still valid, so the limit on the number of cells is what stops it.
    row("last row of a table", "sum(A1:A2147483647)",
        "the range 'A1:A2147483647' has 2147483647 cells, more than the 10000 a formula may use", 4);
    row("a million cells", "SUM(A1:A1000000)",
        "the range 'A1:A1000000' has 1000000 cells, more than the 10000 a formula may use", 4);
    // CW is column 3 * 26 + 23 = 101, so 101 columns by 100 rows make 10100 cells.
    row("block over the limit", "sum(A1:CW100)",
        "the range 'A1:CW100' has 10100 cells, more than the 10000 a formula may use", 4);
    // The limit holds for the formula as a whole: 6000 and 5000 cells are each allowed, but not
    // together. The position is that of the second range, the one that crosses the limit.
    row("ranges together over the limit", "sum(A1:A6000)+max(B1:B5000)",
        "the ranges of the formula have more than the 10000 cells a formula may use", 18);
    row("missing parenthesis", "sum(A1:A3", "syntax error at position 10: missing ')'", 9);
}

// Ranges are spreadsheet syntax: in models the colon stays a foreign character, and closed
// expressions have no names at all.
void TestExpression::rangeFailures()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(qsizetype, position);
    const Expected<ParsedExpression> parsed = parse_expression(text);
    QCOMPARE(messageOf(parsed), message);
    QCOMPARE(parsed.error().position.value_or(-1), position);
    // Each row must also fail as a model, with a syntax error whatever its formula message says,
    // because the colon is not part of that language.
    QVERIFY(messageOf(parse_expression(text, true)).startsWith(QLatin1String("syntax error")));
    QVERIFY(!evaluate(text).ok());
    QCOMPARE(messageOf(parse_expression(u"sum(A1:A2)", true)),
             QStringLiteral("syntax error at position 7: unexpected character ':'"));
}

void TestExpression::rangesUpToTheLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("firstArg");
    QTest::addColumn<QString>("lastArg");

    const qsizetype limit = max_range_cells;
    // The row texts spell out ranges of 10000 cells, while the expected count comes from
    // `max_range_cells`; a new limit needs new texts as well.
    QTest::newRow("one column") << QStringLiteral("sum(A1:A10000)") << limit << QStringLiteral("A1")
                                << QStringLiteral("A10000");
    // CV is column 100, so this is 100 by 100 cells, typed with the corners reversed.
    QTest::newRow("a block") << QStringLiteral("sum(CV100:A1)") << limit << QStringLiteral("A1")
                             << QStringLiteral("CV100");
    // The two ranges use up the limit exactly. C1 is a single cell and does not count towards it,
    // so there is one argument more than the limit.
    QTest::newRow("several ranges and a single cell") << QStringLiteral("sum(A1:A5000)+max(B1:B5000)+count(C1)")
                                                      << limit + 1 << QStringLiteral("A1") << QStringLiteral("C1");
}

void TestExpression::rangesUpToTheLimit()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QFETCH(QString, firstArg);
    QFETCH(QString, lastArg);
    const Expected<ParsedExpression> parsed = parse_expression(text);
    QVERIFY2(parsed.ok(), qPrintable(messageOf(parsed)));
    QCOMPARE(parsed->args.size(), count);
    QCOMPARE(parsed->args.first(), firstArg);
    QCOMPARE(parsed->args.last(), lastArg);
    // The normalised text is parsed again and must come back unchanged, with the same arguments:
    // normalising twice gives what normalising once gives, even with ranges written out as 10000
    // names.
    const Expected<ParsedExpression> again = parse_expression(parsed->expression);
    QVERIFY2(again.ok(), qPrintable(messageOf(again)));
    QCOMPARE(again->expression, parsed->expression);
    QCOMPARE(again->args, parsed->args);
}

void TestExpression::nestingLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("failsAt"); // -1: accepted

    constexpr qsizetype deep = 100'000;
    const qsizetype limit = max_depth;
    QTest::newRow("parentheses at the limit") << repeated(u"(", limit) + u'1' + repeated(u")", limit) << qsizetype(-1);
    // The first `limit` parentheses are accepted, and the next one, at index `limit`, fails.
    QTest::newRow("parentheses over the limit")
        << repeated(u"(", limit + 1) + u'1' + repeated(u")", limit + 1) << limit;
    QTest::newRow("100000 parentheses") << repeated(u"(", deep) + u'1' + repeated(u")", deep) << limit;
    // The depth fault comes before the end of the text is reached, so the missing parentheses are
    // never reported.
    QTest::newRow("100000 open parentheses") << repeated(u"(", deep) << limit;
    QTest::newRow("unary minus at the limit") << repeated(u"-", limit) + u'1' << qsizetype(-1);
    QTest::newRow("100000 unary minus") << repeated(u"-", deep) + u'1' << limit;
    // Plus signs take a level just as minus signs do, so the count is by sign and not by pair.
    QTest::newRow("100000 alternating signs") << repeated(u"+-", deep / 2) + u'1' << limit;
    QTest::newRow("power chain at the limit") << repeated(u"1^", limit) + u'1' << qsizetype(-1);
    // Caret number i, counted from 0, is at index 1 + 2 * i. The first 200 are allowed, so the
    // failing one is at 401.
    QTest::newRow("100000 powers") << repeated(u"1^", deep) + u'1' << 1 + 2 * limit;
    QTest::newRow("100000 double-star powers") << repeated(u"1**", deep) + u'1' << 1 + 3 * limit;
    // Each unit of three characters takes two levels, one for the power and one for the sign, so
    // 100 units use up 200 levels and the next caret, at 301, fails.
    QTest::newRow("100000 negative exponents") << repeated(u"1^-", deep) + u'1' << 1 + 3 * (limit / 2);
    QTest::newRow("calls at the limit") << repeated(u"abs(", limit) + u'1' + repeated(u")", limit) << qsizetype(-1);
    // A call takes its level at the parenthesis, which is at index 3 of each four-character unit:
    // 3 + 4 * 200 = 803.
    QTest::newRow("100000 calls") << repeated(u"sin(", deep) + u'1' + repeated(u")", deep) << 3 + 4 * limit;
    // A sign and a parenthesis take one level each and one character each, so the failing index
    // equals the limit.
    QTest::newRow("signs and parentheses") << repeated(u"-(", deep) + u'1' + repeated(u")", deep) << limit;
}

void TestExpression::nestingLimit()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, failsAt);
    const Expected<double> value = evaluate(text);
    const Expected<ParsedExpression> parsed = parse_expression(text);
    // All three entry points must apply the same limit, so each text goes through each of them.
    // The variable list is empty because the texts contain only numbers.
    const Expected<Program> program = Program::compile(text, {});
    if (failsAt < 0) {
        QVERIFY2(value.ok(), qPrintable(messageOf(value)));
        // The row of minus signs gives 1 or -1 depending on whether the limit is even; the
        // absolute value makes the check independent of that.
        QCOMPARE(std::fabs(*value), 1.0);
        QVERIFY2(parsed.ok(), qPrintable(messageOf(parsed)));
        QVERIFY2(program.ok(), qPrintable(messageOf(program)));
        QCOMPARE(program->evaluate({}).value(), *value);
        QCOMPARE(program->evaluateUnchecked({}), *value);
        // Deriving walks the same deep nesting. There are no variables, so index 0 names none, and
        // the derivative of a constant is 0.
        QCOMPARE(program->derivative(0).evaluateUnchecked({}), 0.0);
    } else {
        // `tooDeep` spells out 200 while the rows use `max_depth`, so a change of the limit has to
        // be made in that text too.
        QCOMPARE(messageOf(value), tooDeep);
        QCOMPARE(value.error().position.value_or(-1), failsAt);
        QCOMPARE(messageOf(parsed), tooDeep);
        QCOMPARE(messageOf(program), tooDeep);
    }
}

void TestExpression::largeExpressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // NaN: must fail
    QTest::addColumn<QString>("message");

    constexpr qsizetype megabyte = 1 << 20;
    // The text has 524288 ones with a plus sign each and a final one, so the sum is 524289, which
    // a double holds exactly.
    QTest::newRow("long sum") << repeated(u"1+", megabyte / 2) + u'1' << double(megabyte / 2 + 1) << QString();
    QTest::newRow("long product") << repeated(u"1*", megabyte / 2) + u'1' << 1.0 << QString();
    // Each unit 2-1 adds one, so the result is the number of units, 262144.
    QTest::newRow("long alternating sum")
        << repeated(u"2-1+", megabyte / 4) + u'0' << double(megabyte / 4) << QString();
    QTest::newRow("many shallow groups") << repeated(u"(1)+", megabyte / 4) + u'0' << double(megabyte / 4) << QString();
    // The value is far beyond the largest double. The message quotes only the start of the
    // numeral, so it stays short even for an input of a million digits.
    QTest::newRow("one long numeral") << repeated(u"1", megabyte) << std::nan("")
                                      << QStringLiteral("the number '11111111111111111111...' is too large");
    // The 5 comes after more than a million zeros, so the value underflows to zero, which is
    // accepted.
    QTest::newRow("long fraction") << QStringLiteral("0.") + repeated(u"0", megabyte) + u'5' << 0.0 << QString();
    QTest::newRow("garbage") << repeated(u"$", megabyte) << std::nan("")
                             << QStringLiteral("syntax error at position 1: unexpected character '$'");
    // The text is 1048576 characters long and ends in a plus sign; the operand is missing one past
    // the end, position 1048577 counted from 1.
    QTest::newRow("fails at the end") << repeated(u"1+", megabyte / 2) << std::nan("")
                                      << QStringLiteral(
                                             "syntax error at position 1048577: unexpected end of expression");
}

void TestExpression::largeExpressions()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(QString, message);
    const Expected<double> value = evaluate(text);
    const Expected<ParsedExpression> parsed = parse_expression(text);
    // NaN marks the rows that must fail. It needs isnan, since NaN does not even equal itself, and
    // the early return keeps the code below from reading a value that is not there.
    if (std::isnan(expected)) {
        QCOMPARE(messageOf(value), message);
        QCOMPARE(messageOf(parsed), message);
        return;
    }
    QVERIFY2(value.ok(), qPrintable(messageOf(value)));
    QCOMPARE(*value, expected);
    QVERIFY2(parsed.ok(), qPrintable(messageOf(parsed)));
    // These texts have no spaces, functions or names, so they are already in normal form and must
    // come back exactly as they went in.
    QCOMPARE(parsed->expression, text);
    QVERIFY(parsed->args.isEmpty());
}

// A pasted expression with very many names: every one listed once, in order.
void TestExpression::manyDistinctNames()
{
    constexpr int count = 100'000;
    QString text;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        const QString name = u'a' + QString::number(i);
        // Each number gives two names that differ only in case, so 200000 distinct names are
        // expected, in the order a0, A0, a1, A1 and so on.
        text += name + u'+' + name.toUpper() + u'+';
        expected << name << name.toUpper();
    }
    // This gives the last plus sign its operand and repeats the first name, which must not be
    // listed a second time.
    text += QLatin1String("a0");
    const Expected<ParsedExpression> parsed = parse_expression(text);
    QVERIFY2(parsed.ok(), qPrintable(messageOf(parsed)));
    QCOMPARE(parsed->args.size(), expected.size());
    QCOMPARE(parsed->args, expected);
}

QTEST_GUILESS_MAIN(TestExpression)
#include "tst_expression.moc"

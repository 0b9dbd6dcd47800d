// Expressions written for people: readable_expression and readable_expression_html.

#include "quenthtestsupport.h"

#include <quenth/quenth.h>

#include <QTest>

using namespace quenth;

// Runs sample expressions through the plain-text writer and the HTML writer and compares both
// results with fixed texts. The _data slots fill tables, and Qt Test calls the slot of the
// matching name once per row, so a new case needs just a new row. Accepted input is compared as
// text. Rejected input is compared by message and error position, which must be the same for both
// writers. No state is kept between rows.
class TestReadable : public QObject {
    Q_OBJECT

private slots:
    void writes_data();
    void writes();
    void failsAsTheParserDoes_data();
    void failsAsTheParserDoes();
};

void TestReadable::writes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("html");

    // The expected texts hold characters outside ASCII, such as the minus sign and the
    // superscripts, so the literals are decoded as UTF-8.
    auto row = [](const char *name, const char *text, const char *plain, const char *html) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(plain) << QString::fromUtf8(html);
    };
    // the equations of the fitted models
    row("polynomial", "y=0.125-1.12*x+0.322*pow(x,2)", "y = 0.125 − 1.12x + 0.322x²",
        "y = 0.125 − 1.12x + 0.322x<sup>2</sup>");
    row("exponential", "y=1.5*exp(0.3*x)", "y = 1.5·exp(0.3x)", "y = 1.5e<sup>0.3x</sup>");
    row("exponential of a base", "y=2*pow(1.5,x)", "y = 2×1.5ˣ", "y = 2×1.5<sup>x</sup>");
    // Plain text falls back to the caret for the exponent 1.5, while HTML can raise it as it is.
    row("power", "y=2*pow(x,1.5)", "y = 2x^1.5", "y = 2x<sup>1.5</sup>");
    // The digits of a coefficient stay as typed and an exponent of +00 disappears. After a power
    // of ten a dot separates the next factor.
    row("scientific coefficients", "y=1.250000e-01-1.120000e+00*x+3.220000e-01*pow(x,2)",
        "y = 1.250000×10⁻¹ − 1.120000x + 3.220000×10⁻¹·x²",
        "y = 1.250000×10<sup>−1</sup> − 1.120000x + 3.220000×10<sup>−1</sup>·x<sup>2</sup>");
    row("spaces around the equals sign", " y = a*x", "y = a·x", "y = a·x");
    // powers
    row("integer powers", "x^2+x**3-x^-1+x^10", "x² + x³ − x⁻¹ + x¹⁰",
        "x<sup>2</sup> + x<sup>3</sup> − x<sup>−1</sup> + x<sup>10</sup>");
    row("letter exponents", "a*exp(b*x)+a*pow(b,x)", "a·eᵇˣ + a·bˣ", "a·e<sup>bx</sup> + a·b<sup>x</sup>");
    row("short sum in the exponent", "2^(n+1)", "2ⁿ⁺¹", "2<sup>n+1</sup>");
    row("product in the exponent", "x^(-2*x)", "x⁻²ˣ", "x<sup>−2x</sup>");
    row("exponent without superscript letters", "x^q+Q^C", "x^q + Q^C", "x<sup>q</sup> + Q<sup>C</sup>");
    row("long exponent", "x^(a*b*c*d*f*g*h*i*j)", "x^(a·b·c·d·f·g·h·i·j)", "x<sup>a·b·c·d·f·g·h·i·j</sup>");
    row("names in the exponent", "x^(2*alpha)", "x^(2·alpha)", "x<sup>2·alpha</sup>");
    // Powers group from the right, so x^y^z is x^(y^z). HTML shows this by nesting and needs no
    // parentheses.
    row("power of a power", "x^y^z", "x^(yᶻ)", "x<sup>y<sup>z</sup></sup>");
    row("bases in parentheses", "(-x)^2+(x+1)^2+(2*x)^2+sqrt(x)^2", "(−x)² + (x + 1)² + (2x)² + (√x)²",
        "(−x)<sup>2</sup> + (x + 1)<sup>2</sup> + (2x)<sup>2</sup> + (√x)<sup>2</sup>");
    row("minus before a power", "-x^2", "−x²", "−x<sup>2</sup>");
    // An exponent that itself contains a power stays inside exp( ) instead of becoming a raised
    // exponent of e.
    row("exp of a power", "exp(-x^2)", "exp(−x²)", "exp(−x<sup>2</sup>)");
    row("gaussian", "a*exp(-((x-b)/c)^2/2)", "a·exp(−((x − b)/c)²/2)", "a·exp(−((x − b)/c)<sup>2</sup>/2)");
    row("e to a power", "e^x+E^2", "eˣ + E²", "e<sup>x</sup> + E<sup>2</sup>");
    // products
    row("numbers before letters and parentheses", "2*x+3*(x+1)+2*pi*r+2*e", "2x + 3(x + 1) + 2π·r + 2e",
        "2x + 3(x + 1) + 2π·r + 2e");
    row("between numbers", "2*3*x", "2×3x", "2×3x");
    row("after a letter", "x*2+a*b+x*y*z", "x·2 + a·b + x·y·z", "x·2 + a·b + x·y·z");
    row("before a function and a long name", "2*sin(x)+2*alpha", "2·sin(x) + 2·alpha", "2·sin(x) + 2·alpha");
    // a/2*x means (a/2)*x; the dot keeps x from being read as part of the divisor.
    row("after a divisor", "a/2*x", "a/2·x", "a/2·x");
    row("divisor that is a product", "a/(2*x)+a/b^2", "a/(2x) + a/b²", "a/(2x) + a/b<sup>2</sup>");
    row("factor that is a sum", "a*(x+1)", "a·(x + 1)", "a·(x + 1)");
    row("factor with a sign", "a*-b+a*(-2*x)", "a·(−b) + a·(−2x)", "a·(−b) + a·(−2x)");
    row("regrouped factors", "a*(2*x)+(a*b)*c+a*(b/c)", "a·2x + a·b·c + a·b/c", "a·2x + a·b·c + a·b/c");
    row("leading divisor", "1/x", "1/x", "1/x");
    // signs and sums
    row("added negative", "a+-b", "a − b", "a − b");
    row("subtracted negative", "a--b-(-2*x)", "a + b + 2x", "a + b + 2x");
    row("leading minus", "-2*x+3", "−2x + 3", "−2x + 3");
    row("negated product", "-(a*b)", "−a·b", "−a·b");
    // The leading group loses its parentheses, but the subtracted sum must keep them, or the sign
    // of d would change.
    row("needed parentheses only", "(a+b)-(c+d)+(a-(b-c))", "a + b − (c + d) + (a − (b − c))",
        "a + b − (c + d) + (a − (b − c))");
    row("unary plus", "+x", "x", "x");
    // numbers
    row("scientific numerals", "2.5e-05*x+1e+16+1.5E3", "2.5×10⁻⁵·x + 10¹⁶ + 1.5×10³",
        "2.5×10<sup>−5</sup>·x + 10<sup>16</sup> + 1.5×10<sup>3</sup>");
    row("zero exponent", "2.0e+00*x", "2.0x", "2.0x");
    row("divided by a scientific numeral", "a/2.5e-05", "a/(2.5×10⁻⁵)", "a/(2.5×10<sup>−5</sup>)");
    row("leading point", ".5*x", "0.5x", "0.5x");
    // functions
    row("roots and bars", "sqrt(x)+sqrt(x+1)+cbrt(2)*x+abs(x-1)", "√x + √(x + 1) + ∛2·x + |x − 1|",
        "√x + √(x + 1) + ∛2·x + |x − 1|");
    row("floor and ceil", "floor(x/2)+ceil(x)", "⌊x/2⌋ + ⌈x⌉", "⌊x/2⌋ + ⌈x⌉");
    // log means the natural logarithm here, so it is written the same way as ln.
    row("logarithms", "log(x)+ln(x)+log10(x)+log2(x)", "ln(x) + ln(x) + log₁₀(x) + log₂(x)",
        "ln(x) + ln(x) + log<sub>10</sub>(x) + log<sub>2</sub>(x)");
    row("inverse trigonometry", "asin(x)+arccos(x)+atan(x)", "arcsin(x) + arccos(x) + arctan(x)",
        "arcsin(x) + arccos(x) + arctan(x)");
    row("named functions", "max(a, b, c)*round(x, 2)+np.atan2(y,x)", "max(a, b, c)·round(x, 2) + atan2(y, x)",
        "max(a, b, c)·round(x, 2) + atan2(y, x)");
    row("power of a call", "sin(x)^2", "sin(x)²", "sin(x)<sup>2</sup>");
    row("pi", "pi*x^2", "π·x²", "π·x<sup>2</sup>");
    row("upper-case PI is a name", "PI*x", "PI·x", "PI·x");
}

void TestReadable::writes()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QFETCH(QString, html);
    const Expected<QString> readable = readable_expression(text);
    // QVERIFY2 leaves the function on failure, so the result is dereferenced below only when it
    // holds a text.
    QVERIFY2(readable.ok(), qPrintable(messageOf(readable)));
    QCOMPARE(*readable, plain);
    const Expected<QString> rich = readable_expression_html(text);
    QVERIFY2(rich.ok(), qPrintable(messageOf(rich)));
    QCOMPARE(*rich, html);
}

void TestReadable::failsAsTheParserDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Positions count from 0 but the messages count from 1: in "a*(x" the missing parenthesis is
    // at index 4, reported as position 5.
    QTest::addColumn<qsizetype>("position");

    QTest::newRow("syntax") << QStringLiteral("a*(x") << QStringLiteral("syntax error at position 5: missing ')'")
                            << qsizetype(4);
    // The left side and the blanks count too: the parenthesis in "y = a*)" has index 6 in the
    // whole text, not 2 in the right side.
    QTest::newRow("counted from the start of an equation")
        << QStringLiteral("y = a*)") << QStringLiteral("syntax error at position 7: unexpected ')'") << qsizetype(6);
    // The -1 marks an error that carries no position.
    QTest::newRow("empty right side") << QStringLiteral("y=") << QStringLiteral("expression is empty") << qsizetype(-1);
    QTest::newRow("a second equals sign")
        << QStringLiteral("y=x=1") << QStringLiteral("syntax error at position 4: unexpected character '='")
        << qsizetype(3);
    QTest::newRow("no name before the equals sign")
        << QStringLiteral("2=x") << QStringLiteral("syntax error at position 2: unexpected character '='")
        << qsizetype(1);
    QTest::newRow("unknown function") << QStringLiteral("foo(x)") << QStringLiteral("unknown function 'foo'")
                                      << qsizetype(0);
}

void TestReadable::failsAsTheParserDoes()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(qsizetype, position);
    // Both writers go through the same checks, so neither can report a different error for the
    // same text.
    for (const Expected<QString> &result : {readable_expression(text), readable_expression_html(text)}) {
        QCOMPARE(messageOf(result), message);
        QCOMPARE(result.error().position.value_or(-1), position);
    }
}

// The tests use no windows or fonts, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestReadable)
#include "tst_readable.moc"

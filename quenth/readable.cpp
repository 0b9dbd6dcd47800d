// Expressions written as people write them: x², 2x, a·b, 1.5×10⁻⁵, a proper minus sign, no
// parentheses that the reader does not need; as plain Unicode text and as HTML with <sup>.
//
// The parser builds the tree as typed (numerals and names as views into the text); the writer
// below turns each term into a piece of text together with what a neighbour needs to know about
// it: how tightly it binds, and whether it begins or ends in a way that lets a product be
// written without a sign (2x, 3(x + 1)) or needs one (2×3, a·b).

#include "expression_p.h"

#include <array>

namespace quenth {
namespace detail {
namespace {

enum Level { SumLevel = 1, ProductLevel, UnaryLevel, PowerLevel, PrimaryLevel };

constexpr char16_t minusSign = u'\u2212';
constexpr char16_t middleDot = u'\u00b7';
constexpr char16_t timesSign = u'\u00d7';

struct Piece {
    QString text;
    Level level = PrimaryLevel;
    bool startsWithDigit = false;
    // May follow a numeral without a sign: a single letter, π, '(', a root or a bar.
    bool startsTight = false;
    bool endsWithNumeral = false; // a plain numeral (digits and a point) ends it
};

constexpr bool isAsciiDigit(QChar c) noexcept
{
    return c >= u'0' && c <= u'9';
}

// The Unicode superscript form of a character; 0 where there is none (q, C, F, Q, S, X, Y, Z,
// the point, π).
char16_t superscriptOf(char16_t c) noexcept
{
    static constexpr std::array<char16_t, 10> digits{u'\u2070', u'\u00b9', u'\u00b2', u'\u00b3', u'\u2074',
                                                     u'\u2075', u'\u2076', u'\u2077', u'\u2078', u'\u2079'};
    static constexpr std::array<char16_t, 26> lower{
        u'\u1d43', u'\u1d47', u'\u1d9c', u'\u1d48', u'\u1d49', u'\u1da0', u'\u1d4d', u'\u02b0', u'\u2071',
        u'\u02b2', u'\u1d4f', u'\u02e1', u'\u1d50', u'\u207f', u'\u1d52', u'\u1d56', 0,         u'\u02b3',
        u'\u02e2', u'\u1d57', u'\u1d58', u'\u1d5b', u'\u02b7', u'\u02e3', u'\u02b8', u'\u1dbb'};
    static constexpr std::array<char16_t, 26> upper{
        u'\u1d2c', u'\u1d2e', 0,         u'\u1d30', u'\u1d31', 0,         u'\u1d33', u'\u1d34', u'\u1d35',
        u'\u1d36', u'\u1d37', u'\u1d38', u'\u1d39', u'\u1d3a', u'\u1d3c', u'\u1d3e', 0,         u'\u1d3f',
        0,         u'\u1d40', u'\u1d41', u'\u2c7d', u'\u1d42', 0,         0,         0};
    if (c >= u'0' && c <= u'9')
        return digits[std::size_t(c - u'0')];
    if (c >= u'a' && c <= u'z')
        return lower[std::size_t(c - u'a')];
    if (c >= u'A' && c <= u'Z')
        return upper[std::size_t(c - u'A')];
    switch (c) {
    case u'+':
        return u'\u207a';
    case minusSign:
        return u'\u207b';
    case u'(':
        return u'\u207d';
    case u')':
        return u'\u207e';
    default:
        return 0;
    }
}

QString subscriptDigits(QStringView digits)
{
    QString out;
    for (const QChar c : digits)
        out += QChar(char16_t(u'\u2080' + (c.unicode() - u'0')));
    return out;
}

class Writer {
public:
    Writer(const ShownTree &tree, bool html) : m_tree(tree), m_html(html) {}

    QString write() { return write(m_tree.root, SumLevel).text; }

private:
    const ShownTerm &term(std::int32_t index) const { return m_tree.terms[std::size_t(index)]; }

    static Piece parenthesised(Piece inner)
    {
        Piece p;
        p.text = u'(' + inner.text + u')';
        p.startsTight = true;
        return p;
    }

    // The term, in parentheses when it binds less tightly than `needed`.
    Piece write(std::int32_t index, Level needed, bool dropMinus = false)
    {
        Piece p = compose(index, dropMinus);
        return p.level < needed ? parenthesised(std::move(p)) : p;
    }

    Piece compose(std::int32_t index, bool dropMinus)
    {
        const ShownTerm &t = term(index);
        switch (t.kind) {
        case Kind::Number:
            if (t.constant == Constant::Pi)
                return letter(QStringLiteral("\u03c0"));
            if (t.constant == Constant::E)
                return letter(QStringLiteral("e"));
            return numeral(t.text);
        case Kind::Variable: {
            Piece p;
            p.text = m_html ? t.text.toString().toHtmlEscaped() : t.text.toString();
            p.startsTight = t.text.size() == 1;
            return p;
        }
        case Kind::Negate:
            if (dropMinus)
                return write(t.operands[0].term, ProductLevel);
            return negated(t.operands[0].term);
        case Kind::Sum:
            return sum(t);
        case Kind::Product:
            return product(t, dropMinus);
        case Kind::Power:
            return power(t.operands[0].term, t.operands[1].term);
        case Kind::Call:
            return call(t);
        }
        return Piece{};
    }

    static Piece letter(const QString &text)
    {
        Piece p;
        p.text = text;
        p.startsTight = true;
        return p;
    }

    // 2.5e-05 as 2.5×10⁻⁵, 1e+16 as 10¹⁶, .5 as 0.5; the digits of the mantissa as typed, so a
    // count of decimals that the writer of the text chose stays.
    Piece numeral(QStringView text) const
    {
        qsizetype e = 0;
        while (e < text.size() && text[e] != u'e' && text[e] != u'E')
            ++e;
        QString mantissa = text.first(e).toString();
        if (mantissa.startsWith(u'.'))
            mantissa.prepend(u'0');
        Piece p;
        p.startsWithDigit = true;
        QStringView exponent = e < text.size() ? text.sliced(e + 1) : QStringView();
        bool negative = false;
        if (!exponent.isEmpty() && (exponent[0] == u'+' || exponent[0] == u'-')) {
            negative = exponent[0] == u'-';
            exponent = exponent.sliced(1);
        }
        while (exponent.size() > 1 && exponent[0] == u'0')
            exponent = exponent.sliced(1);
        if (exponent.isEmpty() || exponent == u"0") {
            p.text = mantissa;
            p.endsWithNumeral = true;
            return p;
        }
        QString power = QStringLiteral("10");
        if (m_html) {
            power += QLatin1String("<sup>") + (negative ? QString(minusSign) : QString()) + exponent.toString()
                + QLatin1String("</sup>");
        } else {
            if (negative)
                power += superscriptOf(minusSign);
            for (const QChar c : exponent)
                power += superscriptOf(c.unicode());
        }
        if (mantissa == u"1") {
            p.text = power;
            p.level = PowerLevel;
            return p;
        }
        p.text = mantissa + timesSign + power;
        p.level = ProductLevel;
        return p;
    }

    Piece negated(std::int32_t operand)
    {
        const Piece inner = write(operand, ProductLevel);
        Piece p;
        p.text = minusSign + inner.text;
        p.level = UnaryLevel;
        p.endsWithNumeral = inner.endsWithNumeral;
        return p;
    }

    // Whether the term is written with a leading minus: -x, and -2*x.
    bool leadsWithMinus(std::int32_t index) const
    {
        const ShownTerm &t = term(index);
        if (t.kind == Kind::Negate)
            return true;
        return t.kind == Kind::Product && !t.operands[0].inverse && leadsWithMinus(t.operands[0].term);
    }

    // a + -b is written a − b, and a - -b as a + b.
    Piece sum(const ShownTerm &t)
    {
        Piece p;
        p.level = SumLevel;
        for (std::size_t i = 0; i < t.operands.size(); ++i) {
            const Operand &o = t.operands[i];
            if (i == 0 && !o.inverse) {
                const Piece first = write(o.term, SumLevel);
                p.text = first.text;
                p.startsWithDigit = first.startsWithDigit;
                p.startsTight = first.startsTight;
                continue;
            }
            const bool flip = leadsWithMinus(o.term);
            const bool subtract = o.inverse != flip;
            const Piece operand = write(o.term, ProductLevel, flip);
            if (i == 0)
                p.text = minusSign;
            else
                p.text += subtract ? QStringLiteral(" \u2212 ") : QStringLiteral(" + ");
            p.text += operand.text;
        }
        return p;
    }

    static QString separator(const Piece &previous, const Piece &next)
    {
        if (previous.endsWithNumeral && next.startsTight)
            return QString();
        if (previous.endsWithNumeral && next.startsWithDigit)
            return QString(timesSign);
        return QString(middleDot);
    }

    Piece product(const ShownTerm &t, bool dropMinus)
    {
        Piece p;
        p.level = ProductLevel;
        Piece previous;
        for (std::size_t i = 0; i < t.operands.size(); ++i) {
            const Operand &o = t.operands[i];
            if (i == 0 && !o.inverse) {
                previous = write(o.term, ProductLevel, dropMinus);
                p.text = previous.text;
                p.startsWithDigit = previous.startsWithDigit;
                p.startsTight = previous.startsTight;
                continue;
            }
            // Products read left to right, so a product needs no parentheses after a factor
            // (a·2.5×10⁻⁵), but after a divisor it does (a/(2x)), and a sign always does.
            Piece factor = write(o.term, o.inverse ? PowerLevel : ProductLevel);
            if (factor.level == UnaryLevel || (!o.inverse && leadsWithMinus(o.term)))
                factor = parenthesised(std::move(factor));
            if (o.inverse) {
                p.text += (i == 0 ? QStringLiteral("1/") : QStringLiteral("/")) + factor.text;
                // a/2·x, never a/2x
                previous = factor;
                previous.endsWithNumeral = false;
                continue;
            }
            p.text += separator(previous, factor) + factor.text;
            previous = factor;
        }
        p.endsWithNumeral = previous.endsWithNumeral;
        return p;
    }

    // ---- Exponents ------------------------------------------------------------------------

    // Whether a term reads well as Unicode superscripts: whole numbers, single letters (and e),
    // signs and sums of them, and products of them written side by side (2x, bx, −bx).
    bool superscriptable(std::int32_t index) const
    {
        const ShownTerm &t = term(index);
        switch (t.kind) {
        case Kind::Number:
            if (t.constant != Constant::None)
                return t.constant == Constant::E;
            for (const QChar c : t.text) {
                if (!isAsciiDigit(c))
                    return false;
            }
            return true;
        case Kind::Variable:
            return t.text.size() == 1 && superscriptOf(t.text[0].unicode()) != 0;
        case Kind::Negate:
            return superscriptable(t.operands[0].term);
        case Kind::Sum:
            for (const Operand &o : t.operands) {
                if (!superscriptable(o.term))
                    return false;
            }
            return true;
        case Kind::Product:
            // A number only in front: x·2 would read as the name x2.
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                const Operand &o = t.operands[i];
                const ShownTerm &factor = term(o.term);
                if (o.inverse || (i > 0 && (factor.kind == Kind::Negate || isNumeral(factor))))
                    return false;
                if (!superscriptable(o.term))
                    return false;
            }
            return true;
        default:
            return false;
        }
    }

    static bool isNumeral(const ShownTerm &t) { return t.kind == Kind::Number && t.constant == Constant::None; }

    // The compact text of a superscriptable term: no spaces, products side by side.
    QString compact(std::int32_t index, bool dropMinus = false) const
    {
        const ShownTerm &t = term(index);
        switch (t.kind) {
        case Kind::Number:
            return t.constant == Constant::E ? QStringLiteral("e") : t.text.toString();
        case Kind::Variable:
            return t.text.toString();
        case Kind::Negate: {
            const ShownTerm &inner = term(t.operands[0].term);
            const QString text = compact(t.operands[0].term);
            const QString operand = inner.kind == Kind::Sum ? u'(' + text + u')' : text;
            return dropMinus ? operand : minusSign + operand;
        }
        case Kind::Sum: {
            QString out;
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                const Operand &o = t.operands[i];
                const bool flip = i > 0 && leadsWithMinus(o.term);
                const bool subtract = o.inverse != flip;
                if (i > 0 || subtract)
                    out += subtract ? minusSign : u'+';
                const bool nestedSum = term(o.term).kind == Kind::Sum;
                const QString text = compact(o.term, flip);
                out += nestedSum && i > 0 ? u'(' + text + u')' : text;
            }
            return out;
        }
        case Kind::Product: {
            QString out;
            for (std::size_t i = 0; i < t.operands.size(); ++i) {
                const std::int32_t factor = t.operands[i].term;
                const QString text = compact(factor, i == 0 && dropMinus);
                out += term(factor).kind == Kind::Sum ? u'(' + text + u')' : text;
            }
            return out;
        }
        default:
            return QString();
        }
    }

    // The compact text of a term that reads well side by side and stays short.
    std::optional<QString> compactExponent(std::int32_t index) const
    {
        constexpr qsizetype longest = 8;
        if (!superscriptable(index))
            return std::nullopt;
        QString text = compact(index);
        if (text.size() > longest)
            return std::nullopt;
        return text;
    }

    // The term as Unicode superscripts, when it reads well so and every character has one.
    std::optional<QString> superscript(std::int32_t index) const
    {
        const std::optional<QString> text = compactExponent(index);
        if (!text)
            return std::nullopt;
        QString out;
        out.reserve(text->size());
        for (const QChar c : *text) {
            const char16_t s = superscriptOf(c.unicode());
            if (s == 0)
                return std::nullopt;
            out += QChar(s);
        }
        return out;
    }

    // An exponent inside <sup>: written side by side like the Unicode superscripts where those
    // would serve (e<sup>bx</sup>, 2<sup>n+1</sup>), else as any other term.
    QString htmlExponent(std::int32_t exponent)
    {
        if (const std::optional<QString> text = compactExponent(exponent))
            return text->toHtmlEscaped();
        return write(exponent, SumLevel).text;
    }

    Piece power(std::int32_t base, std::int32_t exponent)
    {
        const Piece b = write(base, PrimaryLevel);
        Piece p;
        p.level = PowerLevel;
        p.startsWithDigit = b.startsWithDigit;
        p.startsTight = b.startsTight;
        if (m_html) {
            p.text = b.text + QLatin1String("<sup>") + htmlExponent(exponent) + QLatin1String("</sup>");
        } else if (const std::optional<QString> s = superscript(exponent)) {
            p.text = b.text + *s;
        } else {
            p.text = b.text + u'^' + write(exponent, PrimaryLevel).text;
        }
        return p;
    }

    // ---- Calls ----------------------------------------------------------------------------

    Piece enclosed(const QString &open, std::int32_t operand, const QString &close)
    {
        Piece p;
        p.text = open + write(operand, SumLevel).text + close;
        p.startsTight = true;
        return p;
    }

    Piece root(const QString &sign, std::int32_t operand)
    {
        Piece p;
        p.text = sign + write(operand, PrimaryLevel).text;
        p.level = PowerLevel;
        p.startsTight = true;
        return p;
    }

    Piece exponential(std::int32_t operand)
    {
        Piece p;
        p.level = PowerLevel;
        p.startsTight = true;
        if (m_html) {
            const QString inner = htmlExponent(operand);
            // A superscript inside the exponent would be hard to read: exp(−x<sup>2</sup>).
            if (!inner.contains(QLatin1String("<sup>"))) {
                p.text = QLatin1String("e<sup>") + inner + QLatin1String("</sup>");
                return p;
            }
        } else if (const std::optional<QString> s = superscript(operand)) {
            p.text = u'e' + *s;
            return p;
        }
        return named(QStringLiteral("exp"), {operand});
    }

    Piece named(const QString &name, const std::vector<std::int32_t> &operands)
    {
        Piece p;
        p.text = name + u'(';
        for (std::size_t i = 0; i < operands.size(); ++i) {
            if (i > 0)
                p.text += QLatin1String(", ");
            p.text += write(operands[i], SumLevel).text;
        }
        p.text += u')';
        return p;
    }

    Piece call(const ShownTerm &t)
    {
        std::vector<std::int32_t> operands;
        for (const Operand &o : t.operands)
            operands.push_back(o.term);
        const std::int32_t x = operands[0];
        switch (t.func) {
        case Func::Pow:
            return power(x, operands[1]);
        case Func::Exp:
            return exponential(x);
        case Func::Sqrt:
            return root(QStringLiteral("\u221a"), x);
        case Func::Cbrt:
            return root(QStringLiteral("\u221b"), x);
        case Func::Abs:
            return enclosed(QStringLiteral("|"), x, QStringLiteral("|"));
        case Func::Floor:
            return enclosed(QStringLiteral("\u230a"), x, QStringLiteral("\u230b"));
        case Func::Ceil:
            return enclosed(QStringLiteral("\u2308"), x, QStringLiteral("\u2309"));
        case Func::Log:
            return named(QStringLiteral("ln"), operands);
        case Func::Log10:
        case Func::Log2: {
            const QString base = t.func == Func::Log10 ? QStringLiteral("10") : QStringLiteral("2");
            return named(m_html ? QLatin1String("log<sub>") + base + QLatin1String("</sub>")
                                : QLatin1String("log") + subscriptDigits(base),
                         operands);
        }
        case Func::Asin:
        case Func::Acos:
        case Func::Atan:
            return named(QLatin1String("arc") + QString(funcInfo(t.func).name).sliced(1), operands);
        default:
            return named(QString(funcInfo(t.func).name), operands);
        }
    }

    const ShownTree &m_tree;
    bool m_html;
};

constexpr bool isNameCharacter(QChar c) noexcept
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'_';
}

// The length of a leading "name =" (white space allowed around both), or 0.
qsizetype equationPrefix(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i == text.size() || !((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z')))
        return 0;
    while (i < text.size() && isNameCharacter(text[i]))
        ++i;
    const qsizetype end = i;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i == text.size() || text[i] != u'=' || end == start)
        return 0;
    return i + 1;
}

Expected<QString> readable(QStringView text, bool html)
{
    const qsizetype prefix = equationPrefix(text);
    QString out;
    // The name and "=" are blanked out of the parsed text, so that the positions in messages
    // still count from the start of the equation.
    QString expression = text.toString();
    if (prefix > 0) {
        const QString name = text.first(prefix - 1).trimmed().toString();
        out = (html ? name.toHtmlEscaped() : name) + QLatin1String(" = ");
        expression.replace(0, prefix, QString(prefix, u' '));
    }
    ShownTree tree;
    if (std::optional<Error> error = parseShownTree(expression, tree))
        return std::move(*error);
    return out + Writer(tree, html).write();
}

} // namespace
} // namespace detail

Expected<QString> readable_expression(QStringView text)
{
    return detail::readable(text, false);
}

Expected<QString> readable_expression_html(QStringView text)
{
    return detail::readable(text, true);
}

} // namespace quenth

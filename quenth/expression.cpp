// The lexer and the recursive-descent parser of the expression language, and the two closed
// entry points parse_expression and evaluate.
//
// One parser serves three purposes through a "sink" that receives the grammar's actions:
// collecting names (parse_expression), computing the value on the fly (evaluate) and building
// the tree of a Program. Parsing never recurses deeper than a constant times max_depth: every
// construct that nests (parentheses, unary signs, powers, calls) passes through enter().

#include "expression_p.h"

#include <quenth/nameindex.h>

#include <QCoreApplication>
#include <QHash>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace quenth {
namespace detail {

namespace {

// ---- Lexer ----------------------------------------------------------------------------------

enum class Tok : std::uint8_t { End, Number, Name, Plus, Minus, Star, Slash, Caret, LParen, RParen, Comma, Colon, Bad };

// The lexer refills one Token in place, so which fields hold depends on kind: number and tooLarge
// belong to Number, namePos and nameLen to Name. A field that does not apply may keep its value
// from an earlier token, and at End that includes len, so check the kind before slicing the text
// with it.
struct Token {
    Tok kind = Tok::End;
    qsizetype pos = 0; // source span of the whole token, "np." prefix included
    qsizetype len = 0;
    qsizetype namePos = 0; // Name: the identifier after any "np." prefix
    qsizetype nameLen = 0;
    bool prefixed = false; // Name written with "np."
    bool tooLarge = false; // Number beyond the range of a double
    double number = 0.0;
};

// Line breaks and tabs count as white space, so a formula may span several lines. Below 0x80 the
// direct comparison decides alone; QChar::isSpace is asked for the rest, which covers characters
// such as the no-break space.
bool isWhiteSpace(char16_t c) noexcept
{
    if (c == u' ' || (c >= u'\t' && c <= u'\r'))
        return true;
    return c >= 0x80 && QChar::isSpace(c);
}

// Whether an out-of-range numeral is too large (rather than too small) for a double: the decimal
// exponent of its first significant digit tells.
Q_NEVER_INLINE bool exceedsRange(QStringView numeral);

// The exact fast path for the short numerals of everyday formulas (3.0, 2.5e-05): a mantissa
// of at most 15 digits is an exact double, and so is every power of ten up to 10^22, so one
// multiplication or division rounds correctly. Anything else is left to std::from_chars.
std::optional<double> readShortNumeral(QStringView numeral) noexcept
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Worked example: "2.5e-05" gives mantissa 25 and scale -1; the exponent brings scale to -6,
    // and 25 / 1e6 is the correctly rounded result. The text must already follow the grammar,
    // since the loops below do not validate it.
    const char16_t *s = numeral.utf16();
    const qsizetype n = numeral.size();
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0; // decimal exponent contributed by digits after the point
    qsizetype i = 0;
    bool inFraction = false;
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'.') {
            inFraction = true;
            continue;
        }
        if (!isAsciiDigit(c))
            break;
        // Leading zeros are not significant and do not use up the 15 digits, though those after
        // the point still lower the scale: "0.00025" has 2 digits, mantissa 25 and scale -5.
        if (mantissa != 0 || c != u'0')
            ++digits;
        // Fifteen decimal digits stay below 2^53, so the conversion of the mantissa to double
        // further down is exact. A sixteenth digit would break that guarantee.
        if (digits > 15)
            return std::nullopt;
        mantissa = mantissa * 10 + (c - u'0');
        if (inFraction)
            --scale;
    }
    // The digit loop stopped early, so s[i] is the 'e' or 'E'. The grammar guarantees a digit
    // after it and after an optional sign, which is why the next character is read without a
    // bounds check.
    if (i < n) { // exponent part
        ++i;
        bool negative = false;
        if (s[i] == u'+' || s[i] == u'-')
            negative = s[i++] == u'-';
        int exponent = 0;
        for (; i < n; ++i) {
            exponent = exponent * 10 + (s[i] - u'0');
            // Giving up here keeps the int from overflowing on a long exponent. The bound is loose
            // on purpose of the table below: exponents up to 400 may still be brought back into
            // range by digits after the point.
            if (exponent > 400)
                return std::nullopt;
        }
        scale += negative ? -exponent : exponent;
    }
    // Tested before the scale, so that a zero such as "0e300" is answered here although its scale
    // lies outside the table.
    if (mantissa == 0)
        return 0.0;
    // The table ends at 1e22, the largest power of ten that a double holds exactly. Beyond it the
    // factor itself would be rounded, and a second rounding in the multiplication could give a
    // wrong last digit.
    if (scale < -22 || scale > 22)
        return std::nullopt;
    const double m = double(mantissa);
    return scale < 0 ? m / powersOfTen[-scale] : m * powersOfTen[scale];
}

// Reads a decimal numeral already checked against the grammar. The text is ASCII, so it is
// narrowed and handed to std::from_chars, which is exact and ignores the locale.
double readNumeral(QStringView numeral, bool &tooLarge)
{
    // Cleared first because the fast path returns without touching it again; a numeral read there
    // is in range.
    tooLarge = false;
    if (const std::optional<double> value = readShortNumeral(numeral))
        return *value;
    // Numerals of up to 64 characters are narrowed on the stack, longer ones in a string. No
    // terminator is needed in either, as std::from_chars takes the end of the text.
    char small[64];
    std::string large;
    char *buffer = small;
    if (numeral.size() > qsizetype(sizeof small)) {
        large.resize(std::size_t(numeral.size()));
        buffer = large.data();
    }
    const char16_t *digits = numeral.utf16();
    for (qsizetype i = 0; i < numeral.size(); ++i)
        buffer[i] = char(digits[i]);
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(buffer, buffer + numeral.size(), value);
    // std::from_chars reports overflow and underflow with the same code and leaves value
    // unmodified in both cases, so the text itself must tell which of the two happened.
    if (result.ec != std::errc::result_out_of_range)
        return value;
    tooLarge = exceedsRange(numeral);
    return 0.0; // underflow reads as zero
}

// Meant for numerals that std::from_chars has already found out of range, where the sign of the
// leading digit's exponent is enough. "12.5e400" has two integer digits, so 1 + 400 >= 0 means too
// large; "0.004e-400" has two zeros after the point, so -3 - 400 < 0 means too small.
bool exceedsRange(QStringView numeral)
{
    qsizetype i = 0;
    qsizetype integerDigits = 0;
    qsizetype zerosAfterPoint = 0;
    bool inFraction = false;
    bool significant = false;
    for (; i < numeral.size(); ++i) {
        const char16_t c = numeral[i].unicode();
        if (c == u'.') {
            inFraction = true;
        } else if (isAsciiDigit(c)) {
            if (c != u'0')
                significant = true;
            // Integer digits count from the first nonzero one, and zeros after the point only
            // until a nonzero digit has been seen. Later fraction digits do not move the leading
            // digit and are ignored.
            if (!inFraction && significant)
                ++integerDigits;
            else if (inFraction && !significant)
                ++zerosAfterPoint;
        } else {
            break; // the exponent part
        }
    }
    long long exponent = 0;
    if (i < numeral.size()) {
        ++i;
        bool negative = false;
        if (numeral[i] == u'+' || numeral[i] == u'-')
            negative = numeral[i++] == u'-';
        for (; i < numeral.size(); ++i) {
            // The exponent stops growing once it reaches a thousand million, so a long run of
            // digits cannot overflow it. Its exact size no longer matters then, as only the sign
            // of the sum is used.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (numeral[i].unicode() - u'0');
        }
        if (negative)
            exponent = -exponent;
    }
    // The exponent of the leading digit before the written exponent is applied: 2 for "123", -1
    // for "0.5" and -3 for "0.004".
    const long long leading = integerDigits > 0 ? integerDigits - 1 : -1 - zerosAfterPoint;
    return significant && leading + exponent >= 0;
}

// Holds just a view and a position, so a copy is cheap and can read ahead without moving the
// original; Parser::peek relies on that. The text must outlive the lexer.
class Lexer {
public:
    explicit Lexer(QStringView text) : m_text(text) {}

    // Skips white space and reads one token into t. At the end of the text it may be called again
    // and yields End each time, with pos equal to the length of the text so that a message can
    // point behind the last character.
    void next(Token &t)
    {
        const char16_t *s = m_text.utf16();
        const qsizetype n = m_text.size();
        qsizetype i = m_pos;
        while (i < n && isWhiteSpace(s[i]))
            ++i;
        t.pos = i;
        t.prefixed = false;
        t.tooLarge = false;
        if (i == n) {
            t.kind = Tok::End;
            m_pos = i;
            return;
        }
        // Operators and parentheses, most of the tokens of a formula, are one character each.
        const Tok single = singleCharacterToken(s[i]);
        // A '*' followed directly by another one is held back from this path, because "**" is a
        // single power operator. With a space between them, as in "2* *3", they remain two Star
        // tokens.
        if (single != Tok::Bad && !(s[i] == u'*' && i + 1 < n && s[i + 1] == u'*')) {
            t.kind = single;
            t.len = 1;
            m_pos = i + 1;
            return;
        }
        m_pos = nextLongToken(t, i);
    }

private:
    static Tok singleCharacterToken(char16_t c) noexcept
    {
        // Built at compile time. Entries left at Bad mean "not a one-character token", which
        // includes digits and letters; nextLongToken then decides what they are.
        static constexpr std::array<Tok, 128> table = [] {
            std::array<Tok, 128> t{};
            t.fill(Tok::Bad);
            t[u'+'] = Tok::Plus;
            t[u'-'] = Tok::Minus;
            t[u'*'] = Tok::Star;
            t[u'/'] = Tok::Slash;
            t[u'^'] = Tok::Caret;
            t[u'('] = Tok::LParen;
            t[u')'] = Tok::RParen;
            t[u','] = Tok::Comma;
            t[u':'] = Tok::Colon;
            return t;
        }();
        // The bound keeps characters beyond ASCII from indexing past the table.
        return c < table.size() ? table[c] : Tok::Bad;
    }

    // Numbers, names, "**" and characters outside the grammar, from position i; returns the
    // position after the token.
    Q_NEVER_INLINE qsizetype nextLongToken(Token &t, qsizetype i)
    {
        const char16_t *s = m_text.utf16();
        const qsizetype n = m_text.size();
        const char16_t c = s[i];
        // A point starts a number only when a digit follows: ".5" is a numeral, while a lone "."
        // becomes a Bad token.
        if (isAsciiDigit(c) || (c == u'.' && i + 1 < n && isAsciiDigit(s[i + 1]))) {
            i = scanNumber(i, t);
            t.kind = Tok::Number;
            t.len = i - t.pos;
        } else if (isAsciiLetter(c)) {
            i = scanIdentifier(i);
            t.kind = Tok::Name;
            t.namePos = t.pos;
            t.nameLen = i - t.pos;
            // The prefix is recognised in any letter case, but without white space around the
            // point and only before a letter. For "np.sqrt" the token has len 7, namePos is 3 past
            // its start and nameLen is 4. A plain "np" stays an ordinary name.
            if (t.nameLen == 2 && toLowerAscii(s[t.pos]) == u'n' && toLowerAscii(s[t.pos + 1]) == u'p' && i + 1 < n
                && s[i] == u'.' && isAsciiLetter(s[i + 1])) {
                t.prefixed = true;
                t.namePos = i + 1;
                i = scanIdentifier(i + 1);
                t.nameLen = i - t.namePos;
            }
            t.len = i - t.pos;
        } else {
            t.len = 1;
            switch (c) {
            case u'+':
                t.kind = Tok::Plus;
                break;
            case u'-':
                t.kind = Tok::Minus;
                break;
            case u'/':
                t.kind = Tok::Slash;
                break;
            case u'^':
                t.kind = Tok::Caret;
                break;
            case u'(':
                t.kind = Tok::LParen;
                break;
            case u')':
                t.kind = Tok::RParen;
                break;
            case u',':
                t.kind = Tok::Comma;
                break;
            case u'*':
                if (i + 1 < n && s[i + 1] == u'*') {
                    t.kind = Tok::Caret;
                    t.len = 2;
                } else {
                    t.kind = Tok::Star;
                }
                break;
            default:
                t.kind = Tok::Bad;
                // A character outside the basic plane takes two UTF-16 units. Taking both as one
                // token lets the error message quote the whole character instead of half of it.
                if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
                    t.len = 2;
                break;
            }
            i += t.len;
        }
        return i;
    }

    qsizetype scanDigits(qsizetype i) const noexcept
    {
        const char16_t *s = m_text.utf16();
        while (i < m_text.size() && isAsciiDigit(s[i]))
            ++i;
        return i;
    }

    // Scans the numeral at i into t.number. The digits of the usual short numerals (3, 9999.0)
    // are read on the way, exactly as readShortNumeral reads them; numerals with an exponent or
    // more digits are read by readNumeral.
    qsizetype scanNumber(qsizetype i, Token &t) const
    {
        static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char16_t *s = m_text.utf16();
        const qsizetype n = m_text.size();
        const qsizetype start = i;
        std::uint64_t mantissa = 0;
        int digits = 0; // significant digits
        int scale = 0; // decimal exponent contributed by digits after the point
        // Advances i over a run of digits. Past 15 significant digits the mantissa and scale stop
        // changing, which prevents overflow, but i still moves on so that the end of the numeral
        // is found.
        auto readDigits = [&](bool fraction) {
            for (; i < n && isAsciiDigit(s[i]); ++i) {
                if (mantissa != 0 || s[i] != u'0')
                    ++digits;
                if (digits <= 15) {
                    mantissa = mantissa * 10 + (s[i] - u'0');
                    if (fraction)
                        --scale;
                }
            }
        };
        readDigits(false);
        // The point belongs to the number only if a digit follows it. In "3." the numeral is "3"
        // and the point is left for the next token.
        if (i + 1 < n && s[i] == u'.' && isAsciiDigit(s[i + 1])) {
            ++i;
            readDigits(true);
        }
        bool exponent = false;
        if (i < n && (s[i] == u'e' || s[i] == u'E')) {
            // Looks ahead with j and commits to i only when a digit is found. "2e5" is therefore
            // one number, while "2e" and "2e+x" give the number 2 followed by the name e.
            qsizetype j = i + 1;
            if (j < n && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            if (j < n && isAsciiDigit(s[j])) {
                i = scanDigits(j);
                exponent = true;
            }
        }
        // In these cases mantissa and scale are not enough for an exact result: the exponent has
        // not been applied, digits were dropped, or the divisor is missing from the table. The
        // whole span is read again from start.
        if (exponent || digits > 15 || scale < -22) {
            t.number = readNumeral(m_text.sliced(start, i - start), t.tooLarge);
        } else {
            const double m = double(mantissa);
            // Without an exponent the scale lies between -22 and 0, so one exact division
            // suffices: "9999.0" is 99990 / 10.
            t.number = mantissa == 0 ? 0.0 : m / powersOfTen[-scale];
        }
        return i;
    }

    // Accepts digits and underscores from the start; the callers have checked that the first
    // character is a letter.
    qsizetype scanIdentifier(qsizetype i) const noexcept
    {
        const char16_t *s = m_text.utf16();
        while (i < m_text.size() && (isAsciiLetter(s[i]) || isAsciiDigit(s[i]) || s[i] == u'_'))
            ++i;
        return i;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// ---- Parser ---------------------------------------------------------------------------------

enum class Mode {
    Formula, // names are cell references; constants in any letter case
    Model, // names are variables; only lower-case pi and e are constants
    Closed, // no names at all; constants in any letter case
};

// A token shown inside a message, in quotes; a long one is cut short.
void appendQuoted(QString &out, QStringView text)
{
    // A text of up to 24 characters is shown whole. From 25 on it becomes its first 20 characters
    // and three dots.
    constexpr qsizetype limit = 24;
    out += u'\'';
    if (text.size() > limit) {
        out += text.first(limit - 4);
        out += QLatin1String("...");
    } else {
        out += text;
    }
    out += u'\'';
}

QString quoted(QStringView text)
{
    QString out;
    appendQuoted(out, text);
    return out;
}

// The sink supplies a Value type that can be default-constructed and one method per grammar
// action. Actions arrive with operands before their operator: "1+2*3" calls number three times,
// then multiply, then add. Values are handed on unread, so they may be numbers, tree indices or
// empty. A parser is for one run, since depth, error and range count are not reset.
template <class Sink>
class Parser {
public:
    using Value = typename Sink::Value;

    Parser(QStringView text, Mode mode, Sink &sink, QString *normalised)
        : m_text(text), m_lexer(text), m_mode(mode), m_sink(sink), m_out(normalised)
    {}

    // Returns the first error, or nothing on success. After an error, result holds a leftover
    // value and the normalised string holds the part written so far, so callers must use neither.
    std::optional<Error> run(Value &result)
    {
        if (m_out) {
            // The normalised text is written straight into its string: without white space it
            // is rarely longer than the input plus the "np." of every function call, and a call
            // takes at least four characters of the input ("f(x)"), so 7/4 of the input is
            // usually enough. Other spellings of functions (ln for log) and ranges write more;
            // then the string grows.
            *m_out = QString(m_text.size() + m_text.size() * 3 / 4 + 8, Qt::Uninitialized);
            m_write = reinterpret_cast<char16_t *>(m_out->data());
            m_end = m_write + m_out->size();
        }
        advance();
        if (m_tok.kind == Tok::End) {
            finishOutput();
            return Error{QCoreApplication::translate("quenth", "expression is empty"), std::nullopt};
        }
        result = parseSum();
        // A complete expression may still be followed by tokens that no rule took, as in "2 3" or
        // "2)". Without this test the rest of the text would be ignored silently.
        if (!m_error && m_tok.kind != Tok::End)
            unexpected();
        finishOutput();
        return std::move(m_error);
    }

private:
    void advance() { m_lexer.next(m_tok); }

    QStringView source(const Token &t) const { return m_text.sliced(t.pos, t.len); }
    QStringView identifier(const Token &t) const { return m_text.sliced(t.namePos, t.nameLen); }

    // Cuts the string to the characters actually written. It has to run on failure too, because
    // the room beyond m_write is uninitialised.
    void finishOutput()
    {
        if (m_out)
            m_out->truncate(m_write - reinterpret_cast<const char16_t *>(m_out->constData()));
    }

    // Makes room for `n` more characters of output.
    void reserve(qsizetype n)
    {
        if (m_end - m_write >= n)
            return;
        // Resizing may move the string's storage, so the write position is kept as an offset and
        // both pointers are set anew. At least doubling the size keeps repeated small writes from
        // reallocating each time.
        const qsizetype used = m_write - reinterpret_cast<const char16_t *>(m_out->constData());
        m_out->resize(std::max(used + n, m_out->size() * 2));
        m_write = reinterpret_cast<char16_t *>(m_out->data()) + used;
        m_end = reinterpret_cast<char16_t *>(m_out->data()) + m_out->size();
    }

    void put(QStringView s)
    {
        // A null m_write means that the caller asked for no normalised text; the grammar methods
        // can then call put unconditionally.
        if (!m_write)
            return;
        reserve(s.size());
        const char16_t *from = s.utf16();
        for (qsizetype i = 0; i < s.size(); ++i)
            *m_write++ = from[i];
    }
    void put(QLatin1String s)
    {
        if (!m_write)
            return;
        reserve(s.size());
        // The step through uchar keeps a Latin-1 character above 0x7F from being sign-extended
        // where char is signed.
        for (qsizetype i = 0; i < s.size(); ++i)
            *m_write++ = char16_t(uchar(s[i].toLatin1()));
    }
    void put(char16_t c)
    {
        if (!m_write)
            return;
        reserve(1);
        *m_write++ = c;
    }

    // Keeps the first error and ignores later ones, which are often mere consequences of it. The
    // returned Value{} is a dummy: for the tree sinks it is 0, a valid term index, so callers must
    // look at m_error before they pass a value to the sink.
    Value fail(QString message, qsizetype position)
    {
        if (!m_error)
            m_error = Error{std::move(message), position};
        return Value{};
    }

    // "syntax error at position N: <what>", with the position counted from 1. While a formula is
    // being typed most edits end here, so a message is made only for the first error.
    Value syntaxError(const QString &what, qsizetype position)
    {
        if (m_error)
            return Value{};
        // Both arguments are filled in by one call, so that text inserted for the first cannot be
        // taken for a place marker of the second. The message counts from 1, whereas the position
        // stored in the error counts from 0.
        return fail(QCoreApplication::translate("quenth", "syntax error at position %1: %2")
                        .arg(QString::number(position + 1), what),
                    position);
    }

    // Takes the untranslated text, which QT_TRANSLATE_NOOP at the call sites merely marks for the
    // translation tools. Translation and quoting happen here, after the check for an earlier
    // error, so that no string is built in vain.
    Value syntaxError(const char *what, qsizetype position, QStringView token)
    {
        if (m_error)
            return Value{};
        return syntaxError(QCoreApplication::translate("quenth", what).arg(quoted(token)), position);
    }

    Value unexpected()
    {
        switch (m_tok.kind) {
        case Tok::End:
            return syntaxError(QCoreApplication::translate("quenth", "unexpected end of expression"), m_tok.pos);
        case Tok::Number:
            return syntaxError(QT_TRANSLATE_NOOP("quenth", "unexpected number %1"), m_tok.pos, source(m_tok));
        case Tok::Name:
            return syntaxError(QT_TRANSLATE_NOOP("quenth", "unexpected name %1"), m_tok.pos, source(m_tok));
        case Tok::Bad:
        case Tok::Colon:
            return syntaxError(QT_TRANSLATE_NOOP("quenth", "unexpected character %1"), m_tok.pos, source(m_tok));
        default:
            return syntaxError(QT_TRANSLATE_NOOP("quenth", "unexpected %1"), m_tok.pos, source(m_tok));
        }
    }

    // Distinguishes text that simply stops, as in "(2", from a wrong token before the parenthesis,
    // as in "(2 3", where the token itself is reported.
    Value expectClosing()
    {
        if (m_tok.kind == Tok::End)
            return syntaxError(QCoreApplication::translate("quenth", "missing ')'"), m_tok.pos);
        return unexpected();
    }

    // Counts one level of nesting and fails beyond max_depth. A successful enter is paired with
    // leave when the construct is complete; error paths may skip leave, because nothing more is
    // parsed after an error.
    bool enter(qsizetype position)
    {
        if (++m_depth > max_depth) {
            fail(QCoreApplication::translate("quenth", "expression is nested too deeply (more than %1 levels)")
                     .arg(QString::number(max_depth)),
                 position);
            return false;
        }
        return true;
    }
    void leave() { --m_depth; }

    // Operators of equal rank are handled by a loop rather than recursion, which makes them
    // left-associative, so "8-3-2" is (8-3)-2 = 3, and lets a long sum cost no depth. The sink
    // gets the position of the operator, not of an operand.
    Value parseSum()
    {
        Value left = parseProduct();
        while (!m_error && (m_tok.kind == Tok::Plus || m_tok.kind == Tok::Minus)) {
            const bool subtract = m_tok.kind == Tok::Minus;
            const qsizetype position = m_tok.pos;
            // Output is written in step with reading: the operator goes out before the right
            // operand is parsed, since the operand appends its own text.
            put(subtract ? u'-' : u'+');
            advance();
            Value right = parseProduct();
            // The right value is a dummy after an error and must not reach the sink.
            if (m_error)
                break;
            left = m_sink.add(left, right, subtract, position);
        }
        return left;
    }

    Value parseProduct()
    {
        Value left = parseUnary();
        while (!m_error && (m_tok.kind == Tok::Star || m_tok.kind == Tok::Slash)) {
            const bool divide = m_tok.kind == Tok::Slash;
            const qsizetype position = m_tok.pos;
            put(divide ? u'/' : u'*');
            advance();
            Value right = parseUnary();
            if (m_error)
                break;
            left = m_sink.multiply(left, right, divide, position);
        }
        return left;
    }

    // A sign binds more loosely than a power, because its operand is parsed down to parsePower:
    // "-2^2" is -(2^2) = -4. Signs may be repeated, and each takes a level of depth. A plus sign
    // is kept in the normalised text but causes no sink action.
    Value parseUnary()
    {
        if (m_tok.kind != Tok::Plus && m_tok.kind != Tok::Minus)
            return parsePower();
        const bool negate = m_tok.kind == Tok::Minus;
        const qsizetype position = m_tok.pos;
        if (!enter(position))
            return Value{};
        put(negate ? u'-' : u'+');
        advance();
        Value operand = parseUnary();
        leave();
        if (m_error || !negate)
            return operand;
        return m_sink.negate(operand, position);
    }

    Value parsePower()
    {
        Value base = parsePrimary();
        if (m_error || m_tok.kind != Tok::Caret)
            return base;
        const qsizetype position = m_tok.pos;
        if (!enter(position))
            return Value{};
        put(u'^');
        advance();
        // Going through parseUnary, which leads back to parsePower, groups from the right: "2^3^2"
        // is 2^9 = 512, not 8^2 = 64. Each further exponent takes one more level of depth.
        Value exponent = parseUnary(); // right-associative, and 2^-1 is allowed
        leave();
        if (m_error)
            return Value{};
        return m_sink.power(base, exponent, position);
    }

    Value parsePrimary()
    {
        switch (m_tok.kind) {
        case Tok::Number: {
            // The lexer only flags the overflow; the error is raised here, where a number is
            // expected. In "2 1e999" the misplaced number is therefore reported rather than its
            // size.
            if (m_tok.tooLarge)
                return fail(
                    QCoreApplication::translate("quenth", "the number %1 is too large").arg(quoted(source(m_tok))),
                    m_tok.pos);
            put(source(m_tok));
            Value v = m_sink.number(m_tok.number, QStringView(m_text.utf16() + m_tok.pos, m_tok.len), m_tok.pos);
            advance();
            return v;
        }
        case Tok::Name:
            return parseName();
        case Tok::LParen: {
            if (!enter(m_tok.pos))
                return Value{};
            put(u'(');
            advance();
            Value v = parseSum();
            if (m_error)
                return Value{};
            // A missing parenthesis is an error even at the end of the text; it is not closed
            // implicitly.
            if (m_tok.kind != Tok::RParen)
                return expectClosing();
            put(u')');
            advance();
            leave();
            return v;
        }
        default:
            return unexpected();
        }
    }

    // In Model mode the spelling must match exactly, so "E" and "Pi" remain usable as variable
    // names. The other modes accept "PI" and "E" as the constants.
    std::optional<Constant> constantOf(QStringView id) const noexcept
    {
        if (m_mode == Mode::Model) {
            if (id == u"pi")
                return Constant::Pi;
            if (id == u"e")
                return Constant::E;
            return std::nullopt;
        }
        if (equalsLowerWord(id, QLatin1String("pi")))
            return Constant::Pi;
        if (equalsLowerWord(id, QLatin1String("e")))
            return Constant::E;
        return std::nullopt;
    }

    // Decides what a name means from its prefix, the token after it and the mode. The order of the
    // tests matters: calls come before constants, and constants before cells and variables, so a
    // variable called "e" is never offered to the sink.
    Value parseName()
    {
        // A copy, because advance overwrites m_tok with the token that decides between a call and
        // a plain name. The view id stays valid, as it points into the parsed text.
        const Token name = m_tok;
        const QStringView id = identifier(name);
        advance();
        const std::optional<Func> function = findFunction(id);
        const bool call = m_tok.kind == Tok::LParen;
        if (name.prefixed && !call && !function) {
            // np.pi and np.e, as in the numerical code that formulas are often copied from
            if (const std::optional<Constant> constant = constantOf(id)) {
                // The normalised text drops the prefix and uses lower case: "np.pi" is written as
                // "pi".
                put(*constant == Constant::Pi ? QLatin1String("pi") : QLatin1String("e"));
                return m_sink.constant(*constant, name.pos);
            }
        }
        if (name.prefixed || call) {
            if (!function)
                return fail(QCoreApplication::translate("quenth", "unknown function %1").arg(quoted(id)), name.namePos);
            if (m_tok.kind != Tok::LParen)
                return syntaxError(QT_TRANSLATE_NOOP("quenth", "expected '(' after %1"), m_tok.pos, source(name));
            return parseCall(*function, name);
        }
        // A function name without parentheses is an error, except in Formula mode when it ends in
        // a digit: it can then be a cell label as well, and the missing parenthesis decides for
        // the cell.
        if (function && !(m_mode == Mode::Formula && isAsciiDigit(id.back().unicode())))
            return syntaxError(QT_TRANSLATE_NOOP("quenth", "expected '(' after %1"), m_tok.pos, id);
        if (const std::optional<Constant> constant = constantOf(id)) {
            put(*constant == Constant::Pi ? QLatin1String("pi") : QLatin1String("e"));
            return m_sink.constant(*constant, name.pos);
        }
        if (m_mode == Mode::Formula && m_tok.kind == Tok::Colon)
            return misplacedRange(name);
        // The sink may refuse a name by returning false, which ValueSink does for each name and
        // TreeSink for those not in its variable list. The name is written to the output only once
        // it has been accepted.
        Value v{};
        if (!m_sink.name(id, name.pos, v))
            return fail(QCoreApplication::translate("quenth", "unknown name %1").arg(quoted(id)), name.pos);
        put(id);
        return v;
    }

    // Words the message from the function's limits and quotes the name as typed, in lower case,
    // rather than the name used in the normalised text. The "%2 or %3" form fits functions whose
    // limits differ by one; a wider bounded span would need another wording.
    Value arityError(Func f, QStringView spelling, qsizetype position)
    {
        const FuncInfo &info = funcInfo(f);
        const QString name = u'\'' + spelling.toString().toLower() + u'\'';
        const QString least = QString::number(info.min_args);
        QString message;
        if (info.max_args == variadic)
            message = info.min_args == 1
                ? QCoreApplication::translate("quenth", "function %1 takes at least 1 argument").arg(name)
                : QCoreApplication::translate("quenth", "function %1 takes at least %2 arguments").arg(name, least);
        else if (info.max_args != info.min_args)
            message = QCoreApplication::translate("quenth", "function %1 takes %2 or %3 arguments")
                          .arg(name, least, QString::number(info.max_args));
        else
            message = info.min_args == 1
                ? QCoreApplication::translate("quenth", "function %1 takes 1 argument").arg(name)
                : QCoreApplication::translate("quenth", "function %1 takes %2 arguments").arg(name, least);
        return fail(std::move(message), position);
    }

    // Reads the token after the current one with a copy of the lexer, so m_tok and the real
    // position are unchanged.
    Token peek() const
    {
        Lexer ahead = m_lexer;
        Token t;
        ahead.next(t);
        return t;
    }

    // Called with the opening parenthesis as the current token; name is the token before it and
    // supplies the position for errors about the call as a whole. Reading continues after the
    // closing parenthesis.
    Value parseCall(Func f, const Token &name)
    {
        const FuncInfo &info = funcInfo(f);
        const QStringView spelling = identifier(name);
        if (!enter(m_tok.pos))
            return Value{};
        put(QLatin1String("np."));
        put(info.name);
        put(u'(');
        advance();
        // An empty argument list is refused for all functions, and here it gets the message about
        // the number of arguments instead of one about an unexpected parenthesis.
        if (m_tok.kind == Tok::RParen)
            return arityError(f, spelling, name.pos);
        // Ranges expand into the argument list of the functions that take any number of
        // arguments, in spreadsheet formulas only.
        const bool rangesAllowed = m_mode == Mode::Formula && isVariadic(f);
        QVarLengthArray<Value, 4> args;
        for (;;) {
            // One token of lookahead tells a range from an ordinary expression that begins with a
            // cell. Elsewhere, as in "sum(1+A1:A3)", parseName meets the colon and reports the
            // misplaced range.
            if (rangesAllowed && m_tok.kind == Tok::Name && !m_tok.prefixed && peek().kind == Tok::Colon) {
                if (!parseRange(args))
                    return Value{};
            } else {
                // Checked before the surplus argument is parsed: in "sin(1,2)" the count is
                // reported as soon as the comma has been passed, whatever follows it.
                if (args.size() == info.max_args)
                    return arityError(f, spelling, name.pos);
                args.append(parseSum());
                if (m_error)
                    return Value{};
            }
            if (m_tok.kind != Tok::Comma)
                break;
            put(u',');
            advance();
        }
        if (m_tok.kind != Tok::RParen)
            return expectClosing();
        // Ranges have been expanded by now, so the cells count as separate arguments: "A1:A3"
        // contributes three.
        if (args.size() < info.min_args)
            return arityError(f, spelling, name.pos);
        put(u')');
        advance();
        leave();
        // The span refers to the local array, so the sink must copy what it wants to keep beyond
        // this call.
        return m_sink.call(f, std::span<const Value>(args.data(), std::size_t(args.size())), name.pos);
    }

    // ---- Ranges -------------------------------------------------------------------------------

    struct Corner {
        std::int64_t row = 0; // from 0
        std::int64_t column = 0;
        bool lowerCase = false;
    };
    enum class CornerFault { None, NoLabel, OutOfBounds };

    // A corner of a range: ASCII letters and a row number from 1, without leading zeros, so that
    // the texts of the range's cells are the labels that formulaOffset moves.
    static CornerFault cornerOf(QStringView id, Corner &corner) noexcept
    {
        constexpr std::int64_t limit = std::numeric_limits<int>::max();
        qsizetype i = 0;
        std::int64_t column = 0;
        for (; i < id.size() && isAsciiLetter(id[i].unicode()); ++i) {
            // Once past the limit the number stops growing. That avoids overflow for a label of
            // any length, and the value stays above the limit for the check below. The row is
            // handled in the same way.
            if (column <= limit)
                column = column * 26 + (toLowerAscii(id[i].unicode()) - u'a' + 1);
        }
        const qsizetype letters = i;
        std::int64_t row = 0;
        for (; i < id.size() && isAsciiDigit(id[i].unicode()); ++i) {
            if (row <= limit)
                row = row * 10 + (id[i].unicode() - u'0');
        }
        // The order protects the last test: id[letters] is read only after it is known that a
        // digit stands there. It rejects "A0" and "A01", while "A_1" fails because the scan
        // stopped before the end.
        if (letters == 0 || i == letters || i != id.size() || id[letters] == u'0')
            return CornerFault::NoLabel;
        if (column > limit || row > limit)
            return CornerFault::OutOfBounds;
        corner = Corner{row - 1, column - 1, id[0].unicode() >= u'a'};
        return CornerFault::None;
    }

    // Writes the label of (row, column) into `out`, letters in the case asked for.
    static QStringView labelOf(std::int64_t row, std::int64_t column, bool lowerCase, std::array<char16_t, 32> &out)
    {
        std::array<char16_t, 16> letters{};
        qsizetype count = 0;
        // Produces the letters from last to first; the loop after it reverses them. The column
        // numbered 27 from 0 gives n = 28: first 27 % 26 = 1, a B, then n = 1, an A, hence "AB".
        // The n - 1 is needed because these digits have no zero.
        for (std::int64_t n = column + 1; n > 0; n = (n - 1) / 26)
            letters[std::size_t(count++)] = char16_t((lowerCase ? u'a' : u'A') + (n - 1) % 26);
        qsizetype length = 0;
        while (count > 0)
            out[std::size_t(length++)] = letters[std::size_t(--count)];
        char digits[24];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, row + 1);
        for (const char *d = digits; d != end.ptr; ++d)
            out[std::size_t(length++)] = char16_t(*d);
        return QStringView(out.data(), length);
    }

    // first:last at the current token, expanded into one name per cell, row by row from the
    // top-left cell. The two corners keep their spelling; the cells between are written with the
    // letter case of the first corner.
    bool parseRange(QVarLengthArray<Value, 4> &args)
    {
        const Token first = m_tok;
        advance(); // the ':'
        const qsizetype colonEnd = m_tok.pos + m_tok.len;
        advance();
        if (m_tok.kind != Tok::Name || m_tok.prefixed) {
            syntaxError(QT_TRANSLATE_NOOP("quenth", "expected a cell label after %1"), m_tok.pos,
                        m_text.sliced(first.pos, colonEnd - first.pos));
            return false;
        }
        const Token last = m_tok;
        advance();
        const QStringView text = m_text.sliced(first.pos, last.pos + last.len - first.pos);
        Corner from;
        Corner to;
        for (const Token *corner : {&first, &last}) {
            const CornerFault fault = cornerOf(identifier(*corner), corner == &first ? from : to);
            if (fault == CornerFault::NoLabel) {
                fail(QCoreApplication::translate("quenth", "%1 in the range %2 is no cell label")
                         .arg(quoted(identifier(*corner)), quoted(text)),
                     corner->pos);
                return false;
            }
            if (fault == CornerFault::OutOfBounds) {
                fail(QCoreApplication::translate("quenth",
                                                 "the range %1 reaches beyond the last row or column of a table")
                         .arg(quoted(text)),
                     first.pos);
                return false;
            }
        }
        // Rejects a range used inside an expression, such as "sum(A1:A3+1)". End is let through on
        // purpose: parseCall then reports the missing parenthesis, which is the more useful
        // message.
        if (m_tok.kind != Tok::Comma && m_tok.kind != Tok::RParen && m_tok.kind != Tok::End) {
            fail(
                QCoreApplication::translate("quenth", "the range %1 must stand alone as an argument").arg(quoted(text)),
                first.pos);
            return false;
        }
        // The corners may be given in any order: "B3:A1" covers the same cells as "A1:B3", and the
        // result runs from the top-left cell in both cases.
        const std::int64_t top = std::min(from.row, to.row);
        const std::int64_t bottom = std::max(from.row, to.row);
        const std::int64_t left = std::min(from.column, to.column);
        const std::int64_t right = std::max(from.column, to.column);
        // Rows and columns are each limited to the range of an int, so the product stays below
        // 2^62 and fits into 64 bits.
        const std::int64_t cells = (bottom - top + 1) * (right - left + 1);
        if (cells > max_range_cells) {
            fail(QCoreApplication::translate("quenth", "the range %1 has %2 cells, more than the %3 a formula may use")
                     .arg(quoted(text), QString::number(cells), QString::number(max_range_cells)),
                 first.pos);
            return false;
        }
        // The limit also holds for the formula as a whole, or many ranges of permitted size could
        // still build a huge argument list. A cell covered by two ranges counts twice.
        m_rangeCells += cells;
        if (m_rangeCells > max_range_cells) {
            fail(QCoreApplication::translate("quenth",
                                             "the ranges of the formula have more than the %1 cells a formula may use")
                     .arg(QString::number(max_range_cells)),
                 first.pos);
            return false;
        }
        std::array<char16_t, 32> buffer{};
        bool firstCell = true;
        for (std::int64_t row = top; row <= bottom; ++row) {
            for (std::int64_t column = left; column <= right; ++column) {
                QStringView label;
                // For "B2:a1" the output is "a1,B1,A2,B2": the corners as typed, the others in the
                // upper case of the first corner. If both corners are the same cell, the spelling
                // of the first is used.
                if (row == from.row && column == from.column)
                    label = identifier(first);
                else if (row == to.row && column == to.column)
                    label = identifier(last);
                else
                    label = labelOf(row, column, from.lowerCase, buffer);
                Value v{};
                // Each cell gets the position where the range starts, as the cells in between have
                // no place of their own in the text.
                if (!m_sink.name(label, first.pos, v)) {
                    fail(QCoreApplication::translate("quenth", "unknown name %1").arg(quoted(label)), first.pos);
                    return false;
                }
                if (!firstCell)
                    put(u',');
                firstCell = false;
                put(label);
                args.append(v);
            }
        }
        return true;
    }

    // A range anywhere but as an argument of a variadic function.
    Value misplacedRange(const Token &name)
    {
        // The current token is the colon. If a name follows, the message quotes the whole range;
        // otherwise it quotes the text up to and including the colon.
        const Token next = peek();
        const qsizetype end = next.kind == Tok::Name ? next.pos + next.len : m_tok.pos + m_tok.len;
        return fail(QCoreApplication::translate(
                        "quenth", "the range %1 must be an argument of min, max, sum, prod, mean or count")
                        .arg(quoted(m_text.sliced(name.pos, end - name.pos))),
                    name.pos);
    }

    QStringView m_text;
    Lexer m_lexer;
    Mode m_mode;
    Sink &m_sink;
    QString *m_out;
    char16_t *m_write = nullptr; // next character of *m_out
    char16_t *m_end = nullptr; // end of the room in *m_out
    qsizetype m_rangeCells = 0; // cells that the ranges of the formula name so far
    Token m_tok;
    // Constructs entered and not yet left; compared with max_depth in enter.
    int m_depth = 0;
    std::optional<Error> m_error;
};

// ---- Sinks ----------------------------------------------------------------------------------

struct Nothing {};

// parse_expression: only the names matter.
class NameSink {
public:
    using Value = Nothing;

    explicit NameSink(QStringList &names) : m_names(names) {}

    Value number(double, QStringView, qsizetype) { return {}; }
    Value constant(Constant, qsizetype) { return {}; }
    Value add(Value, Value, bool, qsizetype) { return {}; }
    Value multiply(Value, Value, bool, qsizetype) { return {}; }
    Value negate(Value, qsizetype) { return {}; }
    Value power(Value, Value, qsizetype) { return {}; }
    Value call(Func, std::span<const Value>, qsizetype) { return {}; }

    // Collects each name once, in the order of first appearance. It accepts whatever it is given;
    // whether such a cell or variable exists is not decided here.
    bool name(QStringView id, qsizetype, Value &)
    {
        if (m_seen.find(id))
            return true;
        if (m_names.isEmpty())
            m_names.reserve(4); // a formula names a few cells; spares the list regrowing by one
        m_names.append(id.toString());
        // The view of the list's own copy: `id` may point into a range's scratch label.
        m_seen.insert(QStringView(m_names.constLast()), true);
        return true;
    }

private:
    QStringList &m_names;
    // The views survive growth of the list: moving a QString to new storage does not move its
    // characters. Changing or removing a string in the list would leave a dangling key here.
    NameIndex<bool> m_seen; // views into m_names' strings, which are never modified
};

// evaluate: computes while parsing. The first arithmetic fault is kept and reported once the
// whole text has been read, so that a syntax error later in the text takes precedence.
class ValueSink {
public:
    using Value = double;

    Value number(double v, QStringView, qsizetype) { return v; }
    Value constant(Constant c, qsizetype) { return c == Constant::Pi ? pi : e; }
    // Refuses names, so evaluate reports them as unknown. Constants do not come this way, because
    // the parser recognises them first.
    bool name(QStringView, qsizetype, Value &) { return false; }
    Value negate(Value v, qsizetype) { return -v; }

    Value add(Value a, Value b, bool subtract, qsizetype position)
    {
        double r = 0.0;
        const Fault fault = checkedAdd(a, b, subtract, r);
        // Sums and products involve no function; Func::Sin merely fills the parameter.
        return check(fault, Func::Sin, position, r);
    }
    Value multiply(Value a, Value b, bool divide, qsizetype position)
    {
        double r = 0.0;
        const Fault fault = checkedMultiply(a, b, divide, r);
        return check(fault, Func::Sin, position, r);
    }
    Value power(Value a, Value b, qsizetype position)
    {
        double r = 0.0;
        const Fault fault = checkedPower(a, b, r);
        return check(fault, Func::Pow, position, r);
    }
    Value call(Func f, std::span<const Value> args, qsizetype position)
    {
        double r = 0.0;
        const Fault fault = checkedApply(f, args, r);
        return check(fault, f, position, r);
    }

    std::optional<Error> fault() const
    {
        if (m_fault == Fault::None)
            return std::nullopt;
        return Error{faultMessage(m_fault, m_func), m_position};
    }

private:
    // Records the first fault and yields NaN in its place, so that parsing can go on. Faults that
    // follow from it are dropped, and their position does not replace the first one.
    Value check(Fault fault, Func f, qsizetype position, double result)
    {
        if (fault == Fault::None || m_fault != Fault::None)
            return result;
        m_fault = fault;
        m_func = f;
        m_position = position;
        return std::nan("");
    }

    Fault m_fault = Fault::None;
    Func m_func = Func::Sin;
    qsizetype m_position = -1;
};

// Program::compile: builds the tree.
class TreeSink {
public:
    using Value = std::int32_t;

    // Both references must outlive the sink, and the variable list must not change meanwhile,
    // since the index holds views into its strings. Short lists are searched directly, which
    // spares building a hash.
    TreeSink(Node &node, const QStringList &variables) : m_node(node), m_variables(variables)
    {
        constexpr qsizetype linearLimit = 16;
        if (variables.size() > linearLimit) {
            // Filled from the end, because inserting an existing key replaces its value: if a
            // variable is listed at 2 and 5, index 2 remains. That matches the linear search in
            // lookUp, which returns the first hit.
            for (qsizetype i = variables.size() - 1; i >= 0; --i)
                m_index.insert(QStringView(variables[i]), std::int32_t(i));
        }
    }

    Value number(double v, QStringView, qsizetype position)
    {
        Term t;
        t.value = v;
        t.position = position;
        return add(std::move(t));
    }
    Value constant(Constant c, qsizetype position)
    {
        Term t;
        t.value = c == Constant::Pi ? pi : e;
        t.constant = c;
        t.position = position;
        return add(std::move(t));
    }
    bool name(QStringView id, qsizetype position, Value &out)
    {
        const std::optional<std::int32_t> index = lookUp(id);
        if (!index)
            return false;
        Term t;
        t.kind = Kind::Variable;
        t.variable = *index;
        t.position = position;
        out = add(std::move(t));
        return true;
    }
    Value negate(Value v, qsizetype position) { return node(Kind::Negate, position, {Operand{v}}); }
    Value add(Value a, Value b, bool subtract, qsizetype position)
    {
        return extend(Kind::Sum, a, Operand{b, subtract, position});
    }
    Value multiply(Value a, Value b, bool divide, qsizetype position)
    {
        return extend(Kind::Product, a, Operand{b, divide, position});
    }
    Value power(Value a, Value b, qsizetype position) { return node(Kind::Power, position, {Operand{a}, Operand{b}}); }
    Value call(Func f, std::span<const Value> args, qsizetype position)
    {
        std::vector<Operand> operands;
        operands.reserve(args.size());
        for (const Value a : args)
            operands.push_back(Operand{a});
        Value v = node(Kind::Call, position, std::move(operands));
        // The function is set afterwards through the returned index, as node takes no function.
        m_node.terms[std::size_t(v)].func = f;
        return v;
    }

private:
    std::optional<std::int32_t> lookUp(QStringView id) const
    {
        if (!m_index.isEmpty()) {
            const auto it = m_index.constFind(id);
            if (it == m_index.cend())
                return std::nullopt;
            return it.value();
        }
        for (qsizetype i = 0; i < m_variables.size(); ++i) {
            if (m_variables[i] == id)
                return std::int32_t(i);
        }
        return std::nullopt;
    }

    // Appends the term and returns its index. Operands are added before the term that uses them,
    // so a new node refers to lower indices. Values are indices rather than pointers because
    // growth of the vector moves the terms.
    Value add(Term t)
    {
        m_node.terms.push_back(std::move(t));
        return std::int32_t(m_node.terms.size() - 1);
    }

    Value node(Kind kind, qsizetype position, std::vector<Operand> operands)
    {
        Term t;
        t.kind = kind;
        t.position = position;
        t.operands = std::move(operands);
        return add(std::move(t));
    }

    // a op b appended to a, when a is already a chain of the same kind: the chain evaluates from
    // left to right, exactly as the nested binary operations would.
    Value extend(Kind kind, Value a, Operand b)
    {
        // The reference must not be used after node(), which appends to the vector and may move
        // its elements.
        Term &left = m_node.terms[std::size_t(a)];
        if (left.kind == kind) {
            left.operands.push_back(b);
            return a;
        }
        // A chain has no position of its own, hence -1; each operand added after the first carries
        // the position of its operator.
        return node(kind, -1, {Operand{a}, b});
    }

    Node &m_node;
    const QStringList &m_variables;
    QHash<QStringView, std::int32_t> m_index;
};

// readable_expression: the tree as written, numerals and names as typed.
class ShownSink {
public:
    using Value = std::int32_t;

    explicit ShownSink(ShownTree &tree) : m_tree(tree) {}

    Value number(double, QStringView text, qsizetype)
    {
        ShownTerm t;
        t.text = text;
        return add(std::move(t));
    }
    Value constant(Constant c, qsizetype)
    {
        ShownTerm t;
        t.constant = c;
        return add(std::move(t));
    }
    // Accepts every name, since there is no variable list to check against when an expression is
    // only to be shown.
    bool name(QStringView id, qsizetype, Value &out)
    {
        ShownTerm t;
        t.kind = Kind::Variable;
        t.text = id;
        out = add(std::move(t));
        return true;
    }
    Value negate(Value v, qsizetype) { return node(Kind::Negate, {Operand{v}}); }
    Value add(Value a, Value b, bool subtract, qsizetype) { return extend(Kind::Sum, a, Operand{b, subtract}); }
    Value multiply(Value a, Value b, bool divide, qsizetype) { return extend(Kind::Product, a, Operand{b, divide}); }
    Value power(Value a, Value b, qsizetype) { return node(Kind::Power, {Operand{a}, Operand{b}}); }
    Value call(Func f, std::span<const Value> args, qsizetype)
    {
        std::vector<Operand> operands;
        operands.reserve(args.size());
        for (const Value a : args)
            operands.push_back(Operand{a});
        Value v = node(Kind::Call, std::move(operands));
        m_tree.terms[std::size_t(v)].func = f;
        return v;
    }

private:
    Value add(ShownTerm t)
    {
        m_tree.terms.push_back(std::move(t));
        return std::int32_t(m_tree.terms.size() - 1);
    }
    Value node(Kind kind, std::vector<Operand> operands)
    {
        ShownTerm t;
        t.kind = kind;
        t.operands = std::move(operands);
        return add(std::move(t));
    }
    // As TreeSink::extend: a chain of the same operator is one node.
    Value extend(Kind kind, Value a, Operand b)
    {
        ShownTerm &left = m_tree.terms[std::size_t(a)];
        if (left.kind == kind) {
            left.operands.push_back(b);
            return a;
        }
        return node(kind, {Operand{a}, b});
    }

    ShownTree &m_tree;
};

} // namespace

// The root is set only on success. After an error the tree may already contain terms of the part
// that was read, so it should be discarded.
std::optional<Error> parseShownTree(QStringView text, ShownTree &tree)
{
    ShownSink sink(tree);
    // Model mode does not expand ranges, so the names and numerals that reach the sink are views
    // into text itself and not into a temporary label.
    Parser<ShownSink> parser(text, Mode::Model, sink, nullptr);
    std::int32_t root = -1;
    if (std::optional<Error> error = parser.run(root))
        return error;
    tree.root = root;
    return std::nullopt;
}

// Fills the terms, the root and, through the parser's output, the normalised text of node. After
// an error the terms and text may be partly written while the root is left as it was.
std::optional<Error> parseTree(QStringView text, const QStringList &variables, Node &node)
{
    TreeSink sink(node, variables);
    Parser<TreeSink> parser(text, Mode::Model, sink, &node.text);
    std::int32_t root = -1;
    if (std::optional<Error> error = parser.run(root))
        return error;
    node.root = root;
    return std::nullopt;
}

} // namespace detail

// With free_variables the names are variables and only lower-case constants count; otherwise they
// are cell labels, and ranges are allowed in variadic functions. On success args lists the
// distinct names and expression holds the normalised text.
Expected<ParsedExpression> parse_expression(QStringView text, bool free_variables)
{
    ParsedExpression parsed;
    detail::NameSink sink(parsed.args);
    detail::Parser<detail::NameSink> parser(text, free_variables ? detail::Mode::Model : detail::Mode::Formula, sink,
                                            &parsed.expression);
    detail::Nothing result;
    if (std::optional<Error> error = parser.run(result))
        return std::move(*error);
    return parsed;
}

// Computes an expression without names. The parser's error is looked at before the sink's fault,
// so "1/0+" is reported as incomplete even if the division has already been recorded as a fault.
Expected<double> evaluate(QStringView expression)
{
    detail::ValueSink sink;
    detail::Parser<detail::ValueSink> parser(expression, detail::Mode::Closed, sink, nullptr);
    double result = 0.0;
    if (std::optional<Error> error = parser.run(result))
        return std::move(*error);
    if (std::optional<Error> fault = sink.fault())
        return std::move(*fault);
    return result;
}

} // namespace quenth

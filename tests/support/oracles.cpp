/*
 * Builds expected number texts, labels and formula results by slow, direct means, for comparison
 * with what a program produced. Number text passes through numberSyntaxAscii and then cStrtod; the
 * opposite way tries "%.*e" precisions and confirms each candidate by reading it back.
 * expectedFormula and expectedOffset both depend on readLabel to turn references into zero-based
 * indexes. Parsing, evaluation and number writing inside expectedFormula come from quenth, so that
 * outcome models the steps around those calls, not the arithmetic. The only state kept between
 * calls is the locale object and the compiled number pattern, each created on first use.
 */
#include "oracles.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QChar>
#include <QHash>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace hardening {

namespace {

// One "C" locale for the whole process, used through the *_l functions and uselocale so that
// the oracles do not depend on the locale the host has set.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// snprintf takes no locale argument, so the calling thread is switched to the "C" locale for the
// lifetime of this object. Other threads keep theirs.
class ScopedCLocale {
public:
    ScopedCLocale() : m_previous(uselocale(cLocale())) {}
    ~ScopedCLocale() { uselocale(m_previous); }
    // A copy would put the previous locale back a second time, possibly in the middle of another
    // scope.
    ScopedCLocale(const ScopedCLocale &) = delete;
    ScopedCLocale &operator=(const ScopedCLocale &) = delete;

private:
    locale_t m_previous;
};

std::string cFormat(const char *conversion, int precision, double value)
{
    ScopedCLocale c;
    // The first call only measures. The length leaves out the terminating null, hence the extra
    // byte: 1.5 with "%.*f" and precision 2 measures 4 for "1.50" and needs 5.
    const int size = std::snprintf(nullptr, 0, conversion, precision, value);
    std::vector<char> buffer(size_t(size) + 1);
    std::snprintf(buffer.data(), buffer.size(), conversion, precision, value);
    return std::string(buffer.data(), size_t(size));
}

bool readsBackTo(const std::string &text, double value)
{
    const auto read = cStrtod(text);
    // Comparing through sameDouble keeps the sign of zero, so "0e+00" does not count as reading
    // back to -0.0.
    return read && sameDouble(*read, value);
}

bool isAsciiLetter(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiLetterOrDigit(QChar c)
{
    // The limit of 128 is needed because QChar::isDigit also accepts decimal digits of other
    // scripts.
    return c.unicode() < 128 && (isAsciiLetter(c.unicode()) || c.isDigit());
}

// Decodes UTF-16 into code points, a lone surrogate standing for itself.
std::vector<char32_t> codePoints(QStringView text)
{
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Pairs must be joined before any classification: a digit outside the basic plane, such as
        // U+1D7CE, has its digit category only as a whole code point.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

bool isDecimalDigit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

} // namespace

bool sameDouble(double a, double b)
{
    // NaN has many bit patterns, so it must be settled before the comparison of bits.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Unlike ==, this tells 0.0 from -0.0.
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool isUnicodeWhiteSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::optional<std::string> numberSyntaxAscii(QStringView text)
{
    std::vector<char32_t> cps = codePoints(text);
    auto first = std::find_if_not(cps.begin(), cps.end(), isUnicodeWhiteSpace);
    // The backward search stops at first, so text of white space alone gives an empty range, which
    // the grammar then rejects.
    auto last = std::find_if_not(cps.rbegin(), std::make_reverse_iterator(first), isUnicodeWhiteSpace).base();
    std::string ascii;
    for (auto it = first; it != last; ++it) {
        // ASCII passes unchecked here and is left to the grammar. Decimal digits of other scripts
        // become their ASCII counterparts, and any other character ends the reading.
        if (*it < 128)
            ascii += char(*it);
        else if (isDecimalDigit(*it))
            ascii += char('0' + QChar::digitValue(*it));
        else
            return std::nullopt;
    }
    // A digit run allows single underscores between its digits.
    static const QRegularExpression grammar(
        QStringLiteral("^[+-]?(?:"
                       "(?:[0-9](?:_?[0-9])*(?:\\.(?:[0-9](?:_?[0-9])*)?)?|\\.[0-9](?:_?[0-9])*)"
                       "(?:[eE][+-]?[0-9](?:_?[0-9])*)?"
                       "|[iI][nN][fF](?:[iI][nN][iI][tT][yY])?"
                       "|[nN][aA][nN]"
                       ")$"));
    // The trimming above matters here, since $ would also match before a final newline. "1_000",
    // "1." and ".5" pass; "1__0", "_1" and "." do not.
    if (!grammar.match(QString::fromLatin1(ascii.data(), qsizetype(ascii.size()))).hasMatch())
        return std::nullopt;
    // Underscores may go only after the match, otherwise "1__0" would slip through as "10".
    std::erase(ascii, '_');
    return ascii;
}

std::optional<double> cStrtod(const std::string &ascii)
{
    // For an empty text strtod leaves end at the start, which is also the end of the text, so the
    // test below would accept it as 0.
    if (ascii.empty())
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(ascii.c_str(), &end, cLocale());
    // Trailing characters make the reading fail, but a range error does not: "1e999" comes back as
    // infinity.
    if (end != ascii.c_str() + ascii.size())
        return std::nullopt;
    return value;
}

QString cPrintf(double value, int dec, bool sci)
{
    // The C library may write a NaN with its sign, as "-nan", so it never reaches snprintf.
    if (std::isnan(value))
        return QStringLiteral("nan");
    return QString::fromStdString(cFormat(sci ? "%.*e" : "%.*f", dec, value));
}

std::optional<QString> cShortestText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // 17 significant digits are enough to identify any double. Counting upwards makes the first
    // text that reads back the one with the fewest digits.
    for (int precision = 1; precision <= 17; ++precision) {
        const std::string text = cFormat("%.*e", precision - 1, value);
        if (!readsBackTo(text, value))
            continue;
        // text is [-]d[.ddd]e[+-]XX
        const bool negative = text.front() == '-';
        const size_t ePos = text.find('e');
        std::string digits = text.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0));
        std::erase(digits, '.');
        // One digit always stays, so that zero keeps its "0" and is laid out as "0.0" or "-0.0".
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        const int exponent = std::atoi(text.c_str() + ePos + 1);
        std::string out = negative ? "-" : "";
        // Exponents -4 to 15 are written without an exponent: 1e15 becomes "1000000000000000.0",
        // while 1e16 becomes "1e+16" and 0.00001 becomes "1e-05".
        if (exponent >= -4 && exponent <= 15) {
            if (exponent < 0) {
                // For 0.00012 the exponent is -4 and the digits are "12", so three zeros follow
                // the point.
                out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
            } else {
                // The whole part takes exponent + 1 digits, padded with zeros if there are fewer.
                // 1234.5 has digits "12345" and exponent 3, giving "1234" and "5"; 100 has digits
                // "1" and exponent 2, giving "100" and "0".
                std::string whole = digits.substr(0, std::min(digits.size(), size_t(exponent) + 1));
                whole.resize(size_t(exponent) + 1, '0');
                const std::string fraction =
                    digits.size() > size_t(exponent) + 1 ? digits.substr(size_t(exponent) + 1) : "0";
                out += whole + "." + fraction;
            }
        } else {
            out += digits.substr(0, 1);
            if (digits.size() > 1)
                out += "." + digits.substr(1);
            char exponentText[16];
            std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
            out += exponentText;
        }
        return QString::fromStdString(out);
    }
    return std::nullopt;
}

QString judgeShortestText(double value, const QString &text)
{
    const QString where = QStringLiteral(" for the double with bits 0x%1")
                              .arg(std::bit_cast<std::uint64_t>(value), 16, 16, QLatin1Char('0'));
    // For these values cShortestText always returns a text, so expected can be dereferenced
    // without a test.
    if (!std::isfinite(value)) {
        const auto expected = cShortestText(value);
        return text == *expected
            ? QString()
            : QStringLiteral("shortest text \"%1\" instead of \"%2\"").arg(text, *expected) + where;
    }
    const std::string ascii = text.toStdString();
    // A bare integer is refused even if it reads back: 1 has to be written "1.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        return QStringLiteral("shortest text \"%1\" has neither a point nor an exponent").arg(text) + where;
    if (!readsBackTo(ascii, value))
        return QStringLiteral("shortest text \"%1\" does not read back").arg(text) + where;
    // Count the significant digits of the text.
    std::string mantissa = ascii.substr(0, ascii.find('e'));
    std::erase(mantissa, '-');
    std::erase(mantissa, '.');
    // For a mantissa of zeros alone the search finds nothing, and the minimum then erases the
    // whole string. "0.00120" is reduced to "12", two digits; "0.0" is reduced to nothing and
    // counts as one digit below.
    mantissa.erase(0, std::min(mantissa.find_first_not_of('0'), mantissa.size()));
    while (!mantissa.empty() && mantissa.back() == '0')
        mantissa.pop_back();
    const int digits = std::max<int>(1, int(mantissa.size()));
    for (int precision = 1; precision < digits; ++precision) {
        if (readsBackTo(cFormat("%.*e", precision - 1, value), value))
            return QStringLiteral("shortest text \"%1\" has %2 digits, %3 suffice").arg(text).arg(digits).arg(precision)
                + where;
    }
    // Where the correctly rounded digits of that length read back, they are the digits to write
    // (the nearest of the shortest); otherwise a digit string further away was the only choice.
    if (!readsBackTo(cFormat("%.*e", digits - 1, value), value))
        return {};
    // No shorter precision reads back at this point, so cShortestText settles on the same digit
    // count. This catches a wrong layout, such as "0.00001" in place of "1e-05".
    if (const auto expected = cShortestText(value); expected && *expected != text)
        return QStringLiteral("shortest text \"%1\" instead of \"%2\"").arg(text, *expected) + where;
    return {};
}

LabelReading readLabel(QStringView label)
{
    constexpr qint64 limit = qint64(INT_MAX) + 1; // the largest row number or column value that fits
    LabelReading reading;
    const std::vector<char32_t> cps = codePoints(label);
    size_t i = 0;
    qint64 column = 0;
    bool tooLarge = false;
    QString letters;
    for (; i < cps.size() && isAsciiLetter(cps[i]); ++i) {
        const char32_t upper = cps[i] >= 'a' ? cps[i] - 32 : cps[i];
        letters += QChar(char16_t(upper));
        // Letters are base 26 digits from 1 to 26 with no zero: "Z" is 26, "AA" is 27 and "AB" is
        // 1 * 26 + 2 = 28, which is column index 27.
        if (!tooLarge)
            column = column * 26 + qint64(upper - 'A' + 1);
        // Once over the limit the sum is frozen, so a long run of letters cannot overflow 64 bits,
        // while the loop still consumes the run to reach the digits.
        tooLarge = tooLarge || column > limit;
    }
    if (letters.isEmpty())
        return reading;
    qint64 number = 0;
    size_t digitCount = 0;
    for (; i < cps.size() && isDecimalDigit(cps[i]); ++i, ++digitCount) {
        if (!tooLarge)
            number = number * 10 + QChar::digitValue(cps[i]);
        tooLarge = tooLarge || number > limit;
    }
    // The count is what separates "A", which is no label, from "A0", since number is 0 in both.
    if (digitCount == 0)
        return reading;
    if (tooLarge || column - 1 > INT_MAX) {
        reading.kind = LabelReading::Kind::TooLarge;
        return reading;
    }
    // Text after the digits is ignored, so "A1+B2" reads as A1. "a007" gives the canonical form
    // "A7", and "A0" gives row -1, which callers have to handle.
    reading.kind = LabelReading::Kind::Cell;
    reading.row = number - 1;
    reading.col = column - 1;
    reading.canonical = letters + QString::number(number);
    return reading;
}

std::optional<QString> labelOf(qint64 row, qint64 col)
{
    if (row < 0 || col < 0)
        return std::nullopt;
    QString letters;
    // Inverse of the column sum in readLabel; subtracting 1 first allows for the missing zero
    // digit. Column 27 starts with n = 28, which gives 'B', then n = 1, which gives 'A': "AB".
    for (qint64 n = col + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t('A' + (n - 1) % 26)));
    return letters + QString::number(row + 1);
}

QString replaceName(const QString &text, const QString &name, const QString &replacement)
{
    const auto isNameChar = [](QChar c) { return isAsciiLetterOrDigit(c) || c == QLatin1Char('_'); };
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isNameChar(text[i])) {
            out += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        const QStringView run = QStringView(text).mid(i, end - i);
        // The neighbours are looked up in the source text, not in out, so earlier replacements
        // have no influence on this test.
        const bool function =
            (i > 0 && text[i - 1] == QLatin1Char('.')) || (end < text.size() && text[end] == QLatin1Char('('));
        // The whole run is compared, so replacing "A1" leaves "A10" and "A1_x" alone.
        out += !function && run == name ? replacement : run.toString();
        i = end;
    }
    return out;
}

FormulaOutcome expectedFormula(const QString &text, int ownRow, int ownCol, const QTableWidget *table,
                               const std::optional<QString> &previousFormula,
                               const std::optional<QStringList> &previousArgs)
{
    const auto fail = [](FormulaOutcome outcome, const QString &message) {
        outcome.result = QStringLiteral("#ERR: ") + message;
        outcome.value.reset();
        return outcome;
    };
    // A parse failure returns the previous formula and arguments. Once parsing succeeds they are
    // overwritten, so later failures carry the new ones.
    FormulaOutcome outcome{QString(), std::nullopt, previousFormula, previousArgs};
    const QString trimmed = text.trimmed();
    // The first character is dropped whatever it is: "=1+2" is parsed as "1+2".
    const QString expression = trimmed.size() <= 1 ? QString() : trimmed.mid(1);
    const auto parsed = quenth::parse_expression(expression, false);
    if (!parsed)
        return fail(outcome, parsed.error().message);
    outcome.formula = parsed->expression;
    outcome.args = parsed->args;
    QString calc = parsed->expression;
    for (const QString &arg : parsed->args) {
        // The upper-case form serves for reading and for messages. The replacement below needs arg
        // as parsed, because replaceName respects letter case.
        const QString a = arg.toUpper();
        const LabelReading cell = readLabel(a);
        if (cell.kind != LabelReading::Kind::Cell)
            return fail(outcome, a + QStringLiteral(" is invalid"));
        // Tested before the table is consulted, so a self-reference is reported as such even when
        // the cell is empty or there is no table.
        if (cell.row == ownRow && cell.col == ownCol)
            return fail(outcome, a + QStringLiteral(" is self-referencing"));
        // The row test covers "A0", whose row is -1 and which is therefore reported as empty. The
        // casts fit because readLabel bounds both indexes by INT_MAX.
        const QTableWidgetItem *item = table && cell.row >= 0 ? table->item(int(cell.row), int(cell.col)) : nullptr;
        if (!item)
            return fail(outcome, a + QStringLiteral(" is empty"));
        // QTableWidgetItem::text is not virtual, so text() has to be called through the derived
        // type.
        const auto *clever = dynamic_cast<const CleverTableWidgetItem *>(item);
        const QString itemText = clever ? clever->text() : item->text();
        const auto ascii = numberSyntaxAscii(itemText);
        const auto number = ascii ? cStrtod(*ascii) : std::nullopt;
        if (!number)
            return fail(outcome, a + QStringLiteral(" is not a value"));
        // A negative number goes in parentheses so that it stays one operand: (-2.0)^2 is 4.
        const QString numberText = quenth::shortest_number_text(*number);
        // Replacing one reference after another is sound because an inserted number cannot form a
        // later name: names that get here begin with a letter and contain a digit, while the runs
        // in number texts begin with a digit or are "inf" or "nan".
        calc = replaceName(calc, arg,
                           numberText.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + numberText + QLatin1Char(')')
                                                                   : numberText);
    }
    const auto evaluated = quenth::evaluate(calc);
    if (!evaluated)
        return fail(outcome, evaluated.error().message);
    outcome.value = *evaluated;
    outcome.result = quenth::shortest_number_text(*evaluated);
    return outcome;
}

OffsetExpectation expectedOffset(bool isFormula, const std::optional<QStringList> &args, const QString &raw,
                                 qint64 rowOffset, qint64 colOffset)
{
    OffsetExpectation expectation;
    if (!isFormula || !args)
        return expectation;
    // This comes before the character test below, so an unmoved text is judged whatever characters
    // it holds.
    if (rowOffset == 0 && colOffset == 0) {
        expectation.text = raw;
        return expectation;
    }
    if (raw.contains(QChar(0x212A)) || raw.contains(QChar(0x017F))) {
        expectation.judged = false;
        return expectation;
    }
    // The moved label of each reference, keyed by its lower-case name; a later entry of the
    // sorted list takes precedence where two names match at the same place.
    struct Replacement {
        qsizetype order;
        QString label;
    };
    QHash<QString, Replacement> replacements;
    QStringList sorted = *args;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype order = 0; order < sorted.size(); ++order) {
        const QString &arg = sorted[order];
        const LabelReading cell = readLabel(arg);
        if (cell.kind != LabelReading::Kind::Cell)
            continue;
        const qint64 row = cell.row + rowOffset;
        const qint64 col = cell.col + colOffset;
        // Indexes that are too large are dropped here and negative ones by labelOf. Without an
        // entry the reference is copied as it stands: one row up, "A1" stays "A1", while "B2"
        // moved by (1, 1) becomes "C3".
        if (row > INT_MAX || col > INT_MAX)
            continue;
        if (const auto label = labelOf(row, col))
            replacements.insert(arg.toLower(), {order, *label});
    }
    const auto isNameChar = [](QChar c) { return isAsciiLetterOrDigit(c) || c == QLatin1Char('_'); };
    QString out;
    qsizetype i = 0;
    while (i < raw.size()) {
        const Replacement *best = nullptr;
        qsizetype bestEnd = i;
        // An underscore before a name does not block it here, unlike in replaceName: in "_A1" a
        // match may start at "A".
        if (i == 0 || !isAsciiLetterOrDigit(raw[i - 1])) {
            // Every candidate is a run of name characters that ends where no letter or digit follows.
            for (qsizetype end = i + 1; end <= raw.size() && isNameChar(raw[end - 1]); ++end) {
                // An underscore may also follow a match, so "A1_B2" offers both "A1" and "A1_B2"
                // as candidates.
                if (end < raw.size() && isAsciiLetterOrDigit(raw[end]))
                    continue;
                const auto found = replacements.constFind(raw.mid(i, end - i).toLower());
                // Position in the sorted list decides, not length. The pointer stays valid because
                // the hash is no longer changed.
                if (found != replacements.cend() && (!best || found->order > best->order)) {
                    best = &*found;
                    bestEnd = end;
                }
            }
        }
        if (best) {
            out += best->label;
            // Scanning resumes behind the matched source text, so a new label is never moved
            // again: one column to the right, "A1+B1" becomes "B1+C1".
            i = bestEnd;
        } else {
            out += raw[i++];
        }
    }
    expectation.text = out;
    return expectation;
}

} // namespace hardening

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <quenth/formulatext.h>
#include <quenth/nameindex.h>
#include <quenth/quenth.h>

#include <QDebug>
#include <QHash>
#include <QLoggingCategory>
#include <QTableWidget>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace {

constexpr QLatin1String errorPrefix = quenth::formula_error_prefix;

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// Qt's debug channel is filtered per category; build trace texts only when they will be shown.
bool traceEnabled()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

void trace(const QString &line)
{
    qDebug().noquote() << line;
}

QString printedNameList(const QStringList &names)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += QLatin1String(", ");
        out += u'"';
        for (const QChar c : names[i]) {
            if (c == u'"' || c == u'\\')
                out += u'\\';
            out += c;
        }
        out += u'"';
    }
    out += u']';
    return out;
}

QString decimalText(std::int64_t n)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
    return QString::fromLatin1(buffer, qsizetype(result.ptr - buffer));
}

// The table's item at (row, col), or none, also for a position outside the table (row -1
// included): QTableWidget::item() answers nullptr for any index its model does not have.
const QTableWidgetItem *itemAt(const QTableWidget &table, int row, int col)
{
    if (row < 0 || col < 0)
        return nullptr;
    return table.item(row, col);
}

// The text of a referenced cell: a formula cell is read through its own text() (its unformatted
// result), any other item through QTableWidgetItem::text().
QString referencedText(const QTableWidgetItem &item)
{
    // Nearly every referenced cell is exactly a CleverTableWidgetItem or exactly a plain
    // QTableWidgetItem (a form's example values), which the type tells without walking the class
    // hierarchy; only other classes go through dynamic_cast.
    const std::type_info &type = typeid(item);
    if (type == typeid(CleverTableWidgetItem))
        return static_cast<const CleverTableWidgetItem &>(item).text();
    if (type != typeid(QTableWidgetItem)) {
        if (const auto *clever = dynamic_cast<const CleverTableWidgetItem *>(&item))
            return clever->text();
    }
    return item.text();
}

// The text that stands for a referenced number in the expression: its shortest round-trip text,
// in parentheses when negative so that each stays one operand: with A1 = -2, "A1^2" must become
// "(-2.0)^2". Whole numbers below 10^16, what cells mostly hold, are written here without a
// string of their own ("[-]digits.0", as quenth::shortest_number_text writes them); every other
// number takes its text from quenth.
class OperandText {
public:
    OperandText() = default;
    explicit OperandText(double number)
    {
        if (std::abs(number) < 1e16 && number == std::trunc(number)) {
            const bool negative = std::signbit(number);
            if (negative)
                push(u'(', u'-');
            char digits[20];
            const auto written = std::to_chars(digits, digits + sizeof digits, std::int64_t(std::abs(number)));
            for (const char *d = digits; d != written.ptr; ++d)
                m_inline[m_size++] = char16_t(*d);
            push(u'.', u'0');
            if (negative)
                m_inline[m_size++] = u')';
            return;
        }
        const QString text = quenth::shortest_number_text(number);
        m_heap = text.startsWith(u'-') ? u'(' + text + u')' : text;
    }

    QStringView view() const { return m_heap.isNull() ? QStringView(m_inline, m_size) : QStringView(m_heap); }

private:
    void push(char16_t a, char16_t b)
    {
        m_inline[m_size++] = a;
        m_inline[m_size++] = b;
    }

    // "(-" + 16 digits + ".0)"
    char16_t m_inline[24];
    qsizetype m_size = 0;
    QString m_heap;
};

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Name characters of the normalised expression: a name is a letter followed by letters, digits
// and underscores, so an occurrence bordered by any of these is part of a longer name.
bool isExpressionNameChar(char16_t c)
{
    return isAsciiLetterOrDigit(c) || c == u'_';
}

struct Operand {
    QStringView name;
    OperandText text;
};

// Writes each operand's text in place of every whole-name occurrence of its name, in one pass
// over `expression`, into `buffer` (the expression itself is returned when nothing matches). A whole name is a maximal run of name characters; one directly after "."
// or directly before "(" is a function name (np.log10(...)), never a cell reference, and stays.
// Since the texts written are never searched again, this equals replacing the names one after
// another: a number text holds no name that a later name could match.
template <typename Operands, typename Buffer>
QStringView substituteNames(QStringView expression, const Operands &operands, Buffer &buffer)
{
    struct Match {
        qsizetype at;
        qsizetype length;
        const Operand *operand;
    };
    // The first operand of a name decides, as a search from the front finds it.
    quenth::NameIndex<const Operand *> byName;
    for (const Operand &operand : operands)
        byName.insert(operand.name, &operand);
    auto findOperand = [&byName](QStringView name) -> const Operand * {
        const Operand *const *found = byName.find(name);
        return found ? *found : nullptr;
    };

    const char16_t *const text = expression.utf16();
    const qsizetype size = expression.size();
    QVarLengthArray<Match, 16> matches;
    qsizetype newSize = size;
    for (qsizetype i = 0; i < size;) {
        if (!isExpressionNameChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && isExpressionNameChar(text[end]))
            ++end;
        // A run that starts with a digit is a numeral (2, 1e5): names start with a letter.
        const bool numeral = isAsciiDigit(text[i]);
        const bool functionName = (i > 0 && text[i - 1] == u'.') || (end < size && text[end] == u'(');
        const Operand *operand = numeral || functionName ? nullptr : findOperand(QStringView(text + i, end - i));
        if (operand) {
            matches.append({i, end - i, operand});
            newSize += operand->text.view().size() - (end - i);
        }
        i = end;
    }
    if (matches.isEmpty())
        return expression;

    buffer.resize(newSize);
    char16_t *write = buffer.data();
    qsizetype copiedUpTo = 0;
    for (const Match &match : std::as_const(matches)) {
        write = std::copy(text + copiedUpTo, text + match.at, write);
        const QStringView operandText = match.operand->text.view();
        write = std::copy(operandText.utf16(), operandText.utf16() + operandText.size(), write);
        copiedUpTo = match.at + match.length;
    }
    std::copy(text + copiedUpTo, text + size, write);
    return QStringView(buffer.data(), newSize);
}

// The unit that stands for `unit` when letter case is ignored (simple case folding; ASCII letters
// fold to lower case).
char16_t foldedUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit;
    const char32_t folded = QChar::toCaseFolded(char32_t(unit));
    return folded <= 0xFFFF ? char16_t(folded) : unit;
}

// Orders texts by Unicode code point. UTF-16 code units order differently only where surrogates
// (U+D800..U+DFFF, standing for U+10000 and up) meet units of U+E000..U+FFFF; lifting the
// surrogates above that range gives code point order.
char32_t codePointOrderKey(char16_t unit)
{
    if (unit >= 0xE000)
        return char32_t(unit) - 0x800;
    if (unit >= 0xD800)
        return char32_t(unit) + 0x2000;
    return unit;
}

bool lessByCodePoint(const QString &a, const QString &b)
{
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](QChar x, QChar y) {
        return codePointOrderKey(x.unicode()) < codePointOrderKey(y.unicode());
    });
}

std::optional<int> shiftedIndex(int index, int offset)
{
    const std::int64_t shifted = std::int64_t(index) + offset;
    if (shifted < 0 || shifted > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(shifted);
}

// A cell label written into a fixed buffer: at most 7 letters for an int column and 10 digits.
struct LabelText {
    char16_t chars[20];
    int size = 0;

    QStringView view() const { return QStringView(chars, size); }
    QString toString() const { return view().toString(); }
};

LabelText labelText(int row, int col)
{
    LabelText label;
    char16_t letters[8];
    int count = 0;
    for (std::int64_t c = col; c >= 0; c = c / 26 - 1)
        letters[count++] = char16_t(u'A' + c % 26);
    while (count > 0)
        label.chars[label.size++] = letters[--count];
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, std::int64_t(row) + 1);
    for (const char *d = digits; d != written.ptr; ++d)
        label.chars[label.size++] = char16_t(*d);
    return label;
}

// The digit value of a decimal digit of any script (general category Nd), or -1.
int decimalDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return int(c - U'0');
    if (c < 0x80 || QChar::category(c) != QChar::Number_DecimalDigit)
        return -1;
    return QChar::digitValue(c);
}

} // namespace

CleverTableWidgetItem::CleverTableWidgetItem(const QString &text)
    : QTableWidgetItem(text), _raw_data(text), is_formula(false), formula(), args(), result(), value(), format(false),
      sci(false), dec()
{
    setText(text);
}

void CleverTableWidgetItem::setFormat(int dec, bool sci)
{
    this->format = true;
    this->sci = sci;
    this->dec = dec;

    std::optional<double> number;
    if (is_formula)
        number = value;
    else
        number = quenth::read_number(rawText());
    if (!number)
        return;
    if (dec < 0)
        throw std::invalid_argument("CleverTableWidgetItem::setFormat: the count of decimals must not be negative");
    setDisplayText(quenth::format_number(*number, dec, sci));
}

void CleverTableWidgetItem::clearFormat()
{
    format = false;
    sci = false;
    dec.reset();
    const QString raw = _raw_data;
    setText(raw);
}

std::optional<CleverTableWidgetItem::CellIndex> CleverTableWidgetItem::label2index(const QString &label) const
{
    const char16_t *p = reinterpret_cast<const char16_t *>(label.constData());
    const char16_t *const end = p + label.size();
    constexpr std::int64_t indexLimit = std::int64_t(std::numeric_limits<int>::max()) + 1;

    // Column letters, read as bijective base 26; the run is taken whole. Seven letters reach
    // past the range of int already, so the sum cannot overflow before the run ends.
    std::int64_t column = 0;
    const char16_t *const lettersStart = p;
    for (; p != end; ++p) {
        // Setting bit 5 maps exactly A-Z and a-z onto a-z.
        const unsigned letter = unsigned(*p | 0x20) - unsigned(u'a');
        if (letter >= 26)
            break;
        if (column <= indexLimit)
            column = column * 26 + letter + 1;
    }
    if (p == lettersStart)
        return std::nullopt;

    // The row number: decimal digits of any script, outside the BMP as surrogate pairs.
    std::int64_t rowNumber = 0;
    const char16_t *const digitsStart = p;
    while (p != end) {
        int digit = int(*p) - int(u'0');
        int width = 1;
        if (unsigned(digit) > 9) {
            if (*p < 0x80) {
                break;
            } else if (QChar::isHighSurrogate(*p) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
                digit = decimalDigitValue(QChar::surrogateToUcs4(p[0], p[1]));
                width = 2;
            } else {
                digit = decimalDigitValue(*p);
            }
            if (digit < 0)
                break;
        }
        if (rowNumber <= indexLimit)
            rowNumber = rowNumber * 10 + digit;
        p += width;
    }
    if (p == digitsStart)
        return std::nullopt;
    // A label beyond the range of int names no cell; it must never wrap into another one.
    if (column > indexLimit || rowNumber > indexLimit)
        return std::nullopt;
    return CellIndex{int(rowNumber - 1), int(column - 1)};
}

std::optional<QString> CleverTableWidgetItem::index2label(int row, int col) const
{
    if (row < 0 || col < 0)
        return std::nullopt;
    return labelText(row, col).toString();
}

std::optional<QString> CleverTableWidgetItem::formulaOffset(int row, int col) const
{
    if (!is_formula || !args)
        return std::nullopt;
    const QString raw = rawText();
    if (row == 0 && col == 0)
        return raw;

    QVarLengthArray<const QString *, 16> sortedArgs;
    for (const QString &arg : std::as_const(*args))
        sortedArgs.append(&arg);
    std::sort(sortedArgs.begin(), sortedArgs.end(),
              [](const QString *a, const QString *b) { return lessByCodePoint(*a, *b); });

    struct Replacement {
        QStringView name;
        LabelText newLabel;
    };
    QVarLengthArray<Replacement, 16> replacements;
    for (const QString *arg : std::as_const(sortedArgs)) {
        const std::optional<CellIndex> position = label2index(*arg);
        if (!position || arg->isEmpty())
            continue;
        const std::optional<int> newRow = shiftedIndex(position->first, row);
        const std::optional<int> newCol = shiftedIndex(position->second, col);
        if (!newRow || !newCol)
            continue;
        replacements.append({QStringView(*arg), labelText(*newRow, *newCol)});
    }
    if (replacements.isEmpty())
        return raw;

    // One pass over the raw text; each reference is moved once, from the label it has there.
    // The borders are judged on the raw text, so a written label is never looked at again.
    // Where several entries match, the one appended last is applied.
    const QStringView text(raw);
    auto endsName = [&text](qsizetype end) { return end == text.size() || !isAsciiLetterOrDigit(text[end].unicode()); };

    // The entries are looked up by their case-folded text, at each length that occurs; where
    // several match, the one appended last wins.
    QVarLengthArray<char16_t, 256> foldedRaw(text.size());
    std::transform(text.begin(), text.end(), foldedRaw.begin(), [](QChar c) { return foldedUnit(c.unicode()); });
    qsizetype nameChars = 0;
    for (const Replacement &replacement : std::as_const(replacements))
        nameChars += replacement.name.size();
    QVarLengthArray<char16_t, 128> foldedNames(nameChars); // never grows: the views below stay
    quenth::NameIndex<qsizetype> byFoldedName;
    QVarLengthArray<qsizetype, 8> nameLengths;
    qsizetype at = 0;
    for (qsizetype k = 0; k < replacements.size(); ++k) {
        const QStringView name = replacements[k].name;
        std::transform(name.begin(), name.end(), foldedNames.begin() + at,
                       [](QChar c) { return foldedUnit(c.unicode()); });
        byFoldedName.insertOrAssign(QStringView(foldedNames.data() + at, name.size()), k);
        nameLengths.append(name.size());
        at += name.size();
    }
    std::sort(nameLengths.begin(), nameLengths.end());
    nameLengths.erase(std::unique(nameLengths.begin(), nameLengths.end()), nameLengths.end());
    auto replacementAt = [&](qsizetype i) -> const Replacement * {
        qsizetype latest = -1;
        for (const qsizetype length : std::as_const(nameLengths)) {
            if (i + length > text.size())
                break;
            if (!endsName(i + length))
                continue;
            if (const qsizetype *found = byFoldedName.find(QStringView(foldedRaw.data() + i, length)))
                latest = std::max(latest, *found);
        }
        return latest < 0 ? nullptr : &replacements[latest];
    };

    QString out;
    out.reserve(raw.size() + 32);
    qsizetype copiedUpTo = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool startsName = i == 0 || !isAsciiLetterOrDigit(text[i - 1].unicode());
        const Replacement *matched = startsName ? replacementAt(i) : nullptr;
        if (!matched) {
            ++i;
            continue;
        }
        out.append(text.mid(copiedUpTo, i - copiedUpTo));
        out.append(matched->newLabel.view());
        i += matched->name.size();
        copiedUpTo = i;
    }
    out.append(text.mid(copiedUpTo));
    return out;
}

std::optional<CleverTableWidgetItem::ResultPair> CleverTableWidgetItem::_calc_formula(const QString &text)
{
    if (!is_formula)
        return std::nullopt;

    auto fail = [this](QString message) {
        result = std::move(message);
        value.reset();
        return ResultPair(*result, std::nullopt);
    };

    // Trim, then drop the "=" (one code point).
    QStringView expression = QStringView(text).trimmed();
    if (!expression.isEmpty()) {
        const bool pair = expression.size() > 1 && expression[0].isHighSurrogate() && expression[1].isLowSurrogate();
        expression = expression.mid(pair ? 2 : 1);
    }

    // A formula set again as it stands, in the parser's normal form (the table does this for every
    // formula that depends on a changed cell): `formula` then holds that very text, written by an
    // earlier parse of this cell, and the parser gives a normal form back unchanged with the same
    // names (its fixed point, which its fuzz target checks). Parsing it again would give what the
    // cell holds, so the cell keeps it; everything after the parse runs as always.
    if (!(formula && args && *formula == expression)) {
        quenth::Expected<quenth::ParsedExpression> parsed = quenth::parse_expression(expression, false);
        if (!parsed)
            return fail(errorPrefix + parsed.error().message);
        quenth::ParsedExpression parsedExpression = std::move(parsed).value();
        formula = std::move(parsedExpression.expression);
        args = std::move(parsedExpression.args);
    }
    const bool tracing = traceEnabled();
    if (tracing)
        trace(QLatin1String("Parsed formula: ") + *formula + QLatin1String(", args: ") + printedNameList(*args));

    QVarLengthArray<Operand, 8> operands;
    const QTableWidget *table = tableWidget();
    for (const QString &arg : std::as_const(*args)) {
        // The name in upper case is looked up and named in the texts. label2index reads ASCII
        // letters in either case, so the conversion waits until a text needs it.
        auto upperName = [&arg] { return arg.toUpper(); };
        const std::optional<CellIndex> index = isAscii(arg) ? label2index(arg) : label2index(upperName());
        if (!index)
            return fail(errorPrefix + upperName() + QLatin1String(" is invalid"));
        const auto [refRow, refCol] = *index;
        // The item at the cell index is this one exactly when the index is this cell's own
        // row and column: then the formula refers to itself.
        const QTableWidgetItem *item = table ? itemAt(*table, refRow, refCol) : nullptr;
        if (item == this)
            return fail(errorPrefix + upperName() + QLatin1String(" is self-referencing"));
        if (tracing) {
            trace(QLatin1String("label2index(") + upperName() + QLatin1String(") = (") + decimalText(refRow)
                  + QLatin1String(", ") + decimalText(refCol) + u')');
        }
        if (!item)
            return fail(errorPrefix + upperName() + QLatin1String(" is empty"));
        const std::optional<double> number = quenth::read_number(referencedText(*item));
        if (!number)
            return fail(errorPrefix + upperName() + QLatin1String(" is not a value"));
        operands.append({QStringView(arg), OperandText(*number)});
    }

    QVarLengthArray<char16_t, 256> calcFormulaBuffer;
    const QStringView calcFormula = substituteNames(*formula, operands, calcFormulaBuffer);
    const quenth::Expected<double> evaluated = quenth::evaluate(calcFormula);
    if (!evaluated)
        return fail(errorPrefix + evaluated.error().message);
    value = *evaluated;
    result = quenth::shortest_number_text(*evaluated);
    return ResultPair(*result, value);
}

void CleverTableWidgetItem::setText(const QString &text)
{
    _raw_data = text;
    if (quenth::is_formula_text(text)) {
        is_formula = true;
        const std::optional<ResultPair> outcome = _calc_formula(text);
        setEditText(text);
        if (outcome)
            setDisplayText(outcome->first);
        else
            setDisplayText(QString());
    } else {
        is_formula = false;
        formula.reset();
        args.reset();
        result.reset();
        value.reset();
        setEditText(text);
        setDisplayText(text);
    }
    if (format)
        setFormat(dec.value_or(0), sci);
}

void CleverTableWidgetItem::setRawText(const QString &raw_text)
{
    _raw_data = raw_text;
}

void CleverTableWidgetItem::setDisplayText(const QString &display_text)
{
    QTableWidgetItem::setData(Qt::DisplayRole, display_text);
}

std::optional<CleverTableWidgetItem::ResultPair> CleverTableWidgetItem::formulaResult() const
{
    if (!is_formula)
        return std::nullopt;
    return ResultPair(result.value_or(QString()), value);
}

QString CleverTableWidgetItem::text() const
{
    if (is_formula)
        return result.value_or(QString());
    return _raw_data;
}

void CleverTableWidgetItem::setEditText(const QString &edit_text)
{
    QTableWidgetItem::setData(Qt::EditRole, edit_text);
}

QString CleverTableWidgetItem::editText() const
{
    return QTableWidgetItem::data(Qt::EditRole).toString();
}

std::optional<QString> CleverTableWidgetItem::formulaText() const
{
    if (!is_formula)
        return std::nullopt;
    return formula;
}

QString CleverTableWidgetItem::rawText() const
{
    return _raw_data;
}

QVariant CleverTableWidgetItem::displayText() const
{
    return QTableWidgetItem::data(Qt::DisplayRole);
}

/*
 * Feeds arbitrary bytes to the number reader and writer, the expression parser and evaluator,
 * formula cells in a table and cell labels, and compares the outcome with reference functions or
 * with rules such as a written number reading back unchanged. An entry point decodes the bytes,
 * runs a chain of checks and returns the text of the first failure, so later checks can count on
 * what earlier ones proved; an empty text means nothing failed. State that outlives a call is the
 * caller's table, which a cell run clears and refills, and the saved message handler.
 */
#include "checks.h"

#include "numberreference.h"
#include "oracles.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QList>
#include <QMetaType>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QVariant>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace hardening {

namespace {

// The description is built after the condition has failed, so it may use what exists just in that
// case, such as program.error(). The return leaves the enclosing function, which inside a lambda
// would be the lambda. The do-while makes a use one statement, as the unbraced if and else in
// checkOffsets need.
#define HARDENING_CHECK(condition, description)                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            return QString(description);                                                                               \
    } while (false)

#define HARDENING_RUN(check)                                                                                           \
    do {                                                                                                               \
        if (QString failure = (check); !failure.isEmpty())                                                             \
            return failure;                                                                                            \
    } while (false)

QString asUtf16Units(QByteArrayView data);

QString quoted(const QString &text)
{
    constexpr qsizetype shown = 200;
    return QLatin1Char('"') + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text)
        + QLatin1Char('"');
}

QString describe(const std::optional<double> &value)
{
    return value ? quenth::shortest_number_text(*value) : QStringLiteral("(no value)");
}

// A missing text prints as (nothing) without quotes, so a failure message does not confuse it with
// an empty text, which prints as a bare pair of quotes.
QString describe(const std::optional<QString> &text)
{
    return text ? quoted(*text) : QStringLiteral("(nothing)");
}

QString describe(const std::optional<QStringList> &list)
{
    return list ? QLatin1Char('[') + list->join(QLatin1Char(',')) + QLatin1Char(']') : QStringLiteral("(nothing)");
}

bool sameOptionalDouble(const std::optional<double> &a, const std::optional<double> &b)
{
    return a.has_value() == b.has_value() && (!a || sameDouble(*a, *b));
}

// --- number texts ---------------------------------------------------------------------------

QString checkNumberReading(const QString &text)
{
    // The reader has two judges: referenceReadNumber for the value, and numberSyntaxAscii for
    // whether the text is a number at all. For an accepted text, what the syntax returned also
    // goes through cStrtod.
    const auto oracle = numberSyntaxAscii(text);
    const auto read = quenth::read_number(text);
    const auto reference = referenceReadNumber(text);
    HARDENING_CHECK(sameOptionalDouble(read, reference),
                    QStringLiteral("read_number(%1) gives %2, the reader before its quick path %3")
                        .arg(quoted(text), describe(read), describe(reference)));
    HARDENING_CHECK(read.has_value() == oracle.has_value(),
                    QStringLiteral("read_number(%1) %2 but the number syntax %3 it")
                        .arg(quoted(text), read ? QStringLiteral("accepts") : QStringLiteral("refuses"),
                             oracle ? QStringLiteral("accepts") : QStringLiteral("refuses")));
    if (!read)
        return {};
    // oracle holds a text here: read has a value at this point, and the check on acceptance has
    // shown that the two agree in presence.
    const auto expected = cStrtod(*oracle);
    HARDENING_CHECK(
        expected && sameDouble(*read, *expected),
        QStringLiteral("read_number(%1) gives %2, expected %3").arg(quoted(text), describe(read), describe(expected)));
    const QString written = quenth::shortest_number_text(*read);
    HARDENING_CHECK(sameOptionalDouble(quenth::read_number(written), read),
                    QStringLiteral("shortest text %1 of %2 does not read back").arg(quoted(written), quoted(text)));
    return {};
}

// A bare decimal numeral means the same number to the evaluator as to read_number.
QString checkNumeral(const QString &text)
{
    // Takes 12, 1.5, .5 and 2e-3, but not 1. or -1 or a word such as inf; those pass without a
    // comparison. The pattern is static so that it is compiled once.
    static const QRegularExpression numeral(QStringLiteral("^(?:[0-9]+(?:\\.[0-9]+)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!numeral.match(text).hasMatch())
        return {};
    const auto read = quenth::read_number(text);
    const auto evaluated = quenth::evaluate(text);
    const bool finite = read && std::isfinite(*read);
    // evaluate must succeed exactly when the numeral reads as a finite number. For 1e999, beyond
    // the range of a double, finite is false whether read is empty or infinite, so evaluate has to
    // fail. When evaluated holds a value, the first half has shown that read does too.
    HARDENING_CHECK(
        evaluated.ok() == finite && (!evaluated || sameDouble(*evaluated, *read)),
        QStringLiteral("the numeral %1 evaluates to %2 but reads as %3")
            .arg(quoted(text), evaluated ? describe(*evaluated) : evaluated.error().message, describe(read)));
    return {};
}

QString checkDoubleTexts(double value, int dec, bool sci)
{
    const QString shortest = quenth::shortest_number_text(value);
    HARDENING_RUN(judgeShortestText(value, shortest));
    HARDENING_CHECK(sameOptionalDouble(quenth::read_number(shortest), value),
                    QStringLiteral("read_number does not read back the shortest text %1").arg(quoted(shortest)));
    const QString formatted = quenth::format_number(value, dec, sci);
    const QString expected = cPrintf(value, dec, sci);
    HARDENING_CHECK(formatted == expected,
                    QStringLiteral("format_number(%1, %2, %3) gives %4, expected %5")
                        .arg(shortest)
                        .arg(dec)
                        .arg(sci)
                        .arg(quoted(formatted), quoted(expected)));
    return {};
}

// --- expressions ----------------------------------------------------------------------------

bool isNameCharacter(QChar c)
{
    // ASCII only: another letter, such as é, ends a run and is visited as a single character.
    // Digits count, so x1 is one run, but so is the 12 of x+12.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// The runs of name characters of `text`, with whether each is a function's name (after "np.").
template <typename Visit>
void forEachRun(const QString &text, Visit visit)
{
    // A character outside a run is visited by itself with both flags false, so the pieces joined
    // in order give the whole text again; substituted depends on this to copy what it does not
    // replace.
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isNameCharacter(text[i])) {
            visit(QStringView(text).mid(i, 1), false, false);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNameCharacter(text[end]))
            ++end;
        // In np.sin(x), sin is a function by either test, while np comes through as a name. In 2.5
        // the 2 is a name and the 5, after a dot, a function, so visitors must match runs against
        // the parsed names.
        const bool function = (i > 0 && text[i - 1] == u'.') || (end < text.size() && text[end] == u'(');
        visit(QStringView(text).mid(i, end - i), true, function);
        i = end;
    }
}

// Every name of `parsed` replaced by `number`, in one pass (replaceName once per name would be
// quadratic for the thousands of names a range gives).
QString substituted(const quenth::ParsedExpression &parsed, const QString &number)
{
    const QSet<QString> names(parsed.args.cbegin(), parsed.args.cend());
    QString text;
    forEachRun(parsed.expression, [&](QStringView run, bool name, bool function) {
        // A run is replaced when it is a whole name from args and not a function. With 1.5 as the
        // number, np.exp(x)+x2 with the names x and x2 becomes np.exp(1.5)+1.5; x2 is not torn
        // into 1.52.
        text += name && !function && names.contains(run.toString()) ? QStringView(number) : run;
    });
    return text;
}

QString checkEvaluation(const QString &expression)
{
    const auto value = quenth::evaluate(expression);
    if (!value)
        return {};
    HARDENING_CHECK(
        std::isfinite(*value),
        QStringLiteral("evaluate(%1) succeeds with the non-finite %2").arg(quoted(expression), describe(*value)));
    return {};
}

// A compiled model gives what the evaluator gives for the same numbers. The program may group
// operations differently, so the values agree to rounding, and only where both succeed.
QString checkProgram(const QString &text, const QStringList &names, const QString &closed)
{
    const auto program = quenth::Program::compile(text, names);
    HARDENING_CHECK(program.ok(),
                    QStringLiteral("Program::compile(%1) fails on its own names: %2")
                        .arg(quoted(text), program ? QString() : program.error().message));
    const std::vector<double> values(size_t(names.size()), 1.5);
    const auto compiled = program->evaluate(values);
    const auto direct = quenth::evaluate(closed);
    if (compiled && direct) {
        // The margin is relative, with a tiny floor that allows for results near zero: at about
        // 1000 a difference of 5e-7 passes, the limit being 1e-6, and one of 2e-6 fails.
        const double scale = std::max(std::abs(*compiled), std::abs(*direct));
        HARDENING_CHECK(std::abs(*compiled - *direct) <= 1e-9 * scale + 1e-300,
                        QStringLiteral("Program(%1) with every name 1.5 gives %2, evaluate(%3) gives %4")
                            .arg(quoted(text), describe(*compiled), quoted(closed), describe(*direct)));
    }
    (void)program->evaluateUnchecked(values);
    // Derivatives grow with the text; keep them to texts of formula size.
    if (text.size() <= 256) {
        // The values are dropped; these calls exercise building and running a derivative for each
        // name and assert nothing about the numbers.
        for (qsizetype i = 0; i < names.size(); ++i)
            (void)program->derivative(i).evaluateUnchecked(values);
    }
    return {};
}

QString checkParsed(const QString &text, bool freeVariables)
{
    const auto parsed = quenth::parse_expression(text, freeVariables);
    if (!parsed)
        return {};
    const QString mode = freeVariables ? QStringLiteral("free") : QStringLiteral("formula");
    QSet<QString> seen;
    QSet<QString> runs;
    forEachRun(parsed->expression, [&](QStringView run, bool name, bool function) {
        if (name && !function)
            runs.insert(run.toString());
    });
    for (const QString &arg : parsed->args) {
        HARDENING_CHECK(
            !arg.isEmpty() && !seen.contains(arg),
            QStringLiteral("parse_expression(%1, %2) lists an empty or repeated name").arg(quoted(text), mode));
        seen.insert(arg);
        HARDENING_CHECK(runs.contains(arg),
                        QStringLiteral("parse_expression(%1, %2): name %3 is not in the expression %4")
                            .arg(quoted(text), mode, arg, quoted(parsed->expression)));
    }
    // The parsed form must be a fixed point: parsing it again gives the same text and the same
    // names in the same order.
    const auto again = quenth::parse_expression(parsed->expression, freeVariables);
    HARDENING_CHECK(again && again->expression == parsed->expression && again->args == parsed->args,
                    QStringLiteral("parse_expression(%1, %2) gives %3, which does not parse back to itself")
                        .arg(quoted(text), mode, quoted(parsed->expression)));
    const QString closed = substituted(*parsed, QStringLiteral("1.5"));
    HARDENING_RUN(checkEvaluation(closed));
    if (freeVariables)
        HARDENING_RUN(checkProgram(text, parsed->args, closed));
    return {};
}

// The readable forms parse exactly what the parser takes (an equation "name=" aside) and never
// show the machine's operators.
QString checkReadable(const QString &text)
{
    const auto plain = quenth::readable_expression(text);
    const auto html = quenth::readable_expression_html(text);
    HARDENING_CHECK(plain.ok() == html.ok(),
                    QStringLiteral("readable_expression(%1) and its HTML form disagree on failing").arg(quoted(text)));
    if (!text.contains(u'=')) {
        const bool parses = quenth::parse_expression(text, true).ok();
        HARDENING_CHECK(plain.ok() == parses,
                        QStringLiteral("readable_expression(%1) %2 where parse_expression %3")
                            .arg(quoted(text), plain ? QStringLiteral("succeeds") : QStringLiteral("fails"),
                                 parses ? QStringLiteral("succeeds") : QStringLiteral("fails")));
    }
    if (!plain)
        return {};
    // html can be dereferenced because the first check made both forms succeed or fail together.
    // The rule covers the markup of the HTML form too, so a tag or attribute with a hyphen would
    // fail, and a minus has to appear as some character other than the ASCII one.
    for (const QString &shown : {*plain, *html}) {
        HARDENING_CHECK(
            !shown.contains(u'*') && !shown.contains(u'-') && !shown.contains(QLatin1String("np.")),
            QStringLiteral("readable form of %1 shows machine syntax: %2").arg(quoted(text), quoted(shown)));
    }
    return {};
}

// --- cell -----------------------------------------------------------------------------------

struct CellInput {
    int dec = 0;
    bool sci = false;
    bool plainNeighbours = false;
    int target = 0; // 0..8, row-major in the 3 x 3 table
    unsigned absent = 0; // bit i: the i-th other cell has no item
    qint32 rowOffset = 0;
    qint32 colOffset = 0;
    QStringList lines; // [0] the formula, [1..8] the other cells, [9] a second formula
};

CellInput decodeCell(QByteArrayView data)
{
    constexpr qsizetype headerSize = 11;
    // Bytes that a short input lacks stay zero, so an empty input still decodes, to dec -4 and
    // target 0.
    std::array<unsigned char, headerSize> header{};
    if (!data.isEmpty())
        std::memcpy(header.data(), data.data(), size_t(std::min(headerSize, data.size())));
    CellInput in;
    // Gives -4 to 43: a byte of 50 leaves 2 and becomes -2. The negative counts reach the path
    // where formatting throws.
    in.dec = int(header[0] % 48) - 4;
    in.sci = header[1] & 1;
    in.plainNeighbours = header[1] & 2;
    // One byte carries two flags and the position: 23 sets both flags, and 23 >> 2 = 5 puts the
    // target in row 1, column 2.
    in.target = (header[1] >> 2) % 9;
    in.absent = header[2];
    // Copied as they lie, so the offsets take the byte order of the machine, and a kept input
    // means other offsets where that order differs.
    std::memcpy(&in.rowOffset, header.data() + 3, 4);
    std::memcpy(&in.colOffset, header.data() + 7, 4);
    const QByteArrayView body = data.size() > headerSize ? data.sliced(headerSize) : QByteArrayView();
    in.lines = QString::fromUtf8(body).split(QLatin1Char('\n'));
    return in;
}

// The number a cell shows under a format, by the oracles: the value of a formula cell, or the
// raw text of a plain cell read by the number syntax.
std::optional<double> numberToShow(const CleverTableWidgetItem &item)
{
    if (item.is_formula)
        return item.value;
    const auto ascii = numberSyntaxAscii(item.rawText());
    return ascii ? cStrtod(*ascii) : std::nullopt;
}

QString baseText(const CleverTableWidgetItem &item)
{
    return item.is_formula ? item.result.value_or(QString()) : item.rawText();
}

// The display text after a setText or setFormat that completed its format step.
QString expectedDisplay(const CleverTableWidgetItem &item)
{
    // A format counts only when dec is not negative and the cell has a number. A plain cell with
    // the text abc under two decimals still shows abc.
    if (item.format && item.dec && *item.dec >= 0) {
        if (const auto number = numberToShow(item))
            return cPrintf(*number, *item.dec, item.sci);
    }
    return baseText(item);
}

QString checkRoles(const CleverTableWidgetItem &item, const QString &expected, const QString &when)
{
    const QVariant display = item.displayText();
    // The type is tested before toString(), which would quietly turn a number into a text and hide
    // the difference.
    HARDENING_CHECK(
        display.typeId() == QMetaType::QString,
        QStringLiteral("%1: the display data is a %2, not a text").arg(when, QString::fromLatin1(display.typeName())));
    HARDENING_CHECK(display.toString() == expected && item.editText() == expected,
                    QStringLiteral("%1: display %2, edit %3, expected %4")
                        .arg(when, quoted(display.toString()), quoted(item.editText()), quoted(expected)));
    return {};
}

// setText(text) on `item`, with every field compared to the oracles' outcome.
QString setAndCheck(CleverTableWidgetItem &item, const QString &text, const QTableWidget &table)
{
    const QString when = QStringLiteral("setText(%1)").arg(quoted(text));
    const bool formula = text.trimmed().startsWith(QLatin1Char('='));
    // Worked out before setText is called, because the reference takes the item's present formula
    // and args, left by the previous text, and the call may replace them.
    const FormulaOutcome expected =
        formula ? expectedFormula(text, item.row(), item.column(), &table, item.formula, item.args) : FormulaOutcome{};
    // With a negative dec, setText is expected to throw once there is a number to format: a
    // formula that gave a value, or plain text that reads as a number. A formula error or a word
    // must pass without a throw.
    const bool formatFails = item.format && item.dec && *item.dec < 0
        && (formula ? expected.value.has_value() : numberSyntaxAscii(text).has_value());
    bool threw = false;
    try {
        item.setText(text);
    } catch (const std::invalid_argument &) {
        // The item is not abandoned after a throw: the raw text, the flag and the formula fields
        // are checked all the same, so setText must have stored them before its format step fails.
        threw = true;
    }
    HARDENING_CHECK(threw == formatFails,
                    when + (threw ? QStringLiteral(" throws") : QStringLiteral(" does not throw"))
                        + QStringLiteral(" with the format dec %1").arg(item.dec.value_or(0)));
    HARDENING_CHECK(item.rawText() == text, when + QStringLiteral(": raw text ") + quoted(item.rawText()));
    HARDENING_CHECK(item.is_formula == formula, when + QStringLiteral(": wrong formula flag"));
    if (!formula) {
        HARDENING_CHECK(!item.formula && !item.args && !item.result && !item.value,
                        when + QStringLiteral(": a plain cell keeps formula fields"));
        HARDENING_CHECK(item.text() == text && !item.formulaResult() && !item.formulaText(),
                        when + QStringLiteral(": text() or the accessors of a plain cell"));
    } else {
        HARDENING_CHECK(
            item.result == expected.result,
            when + QStringLiteral(": result %1, expected %2").arg(describe(item.result), quoted(expected.result)));
        HARDENING_CHECK(
            sameOptionalDouble(item.value, expected.value),
            when + QStringLiteral(": value %1, expected %2").arg(describe(item.value), describe(expected.value)));
        HARDENING_CHECK(item.formula == expected.formula && item.args == expected.args,
                        when
                            + QStringLiteral(": formula %1 args %2, expected %3 %4")
                                  .arg(describe(item.formula), describe(item.args), describe(expected.formula),
                                       describe(expected.args)));
        // The result is an error text or the shortest text of the value.
        const QString result = item.result.value_or(QString());
        // A value and an error text exclude each other: with a value the result must be its
        // shortest text, without one it must begin with the error mark.
        if (item.value) {
            HARDENING_CHECK(
                std::isfinite(*item.value) && result == quenth::shortest_number_text(*item.value),
                when + QStringLiteral(": result %1 is not the shortest text of the value").arg(quoted(result)));
            HARDENING_RUN(judgeShortestText(*item.value, result));
        } else {
            HARDENING_CHECK(result.startsWith(QStringLiteral("#ERR: ")),
                            when + QStringLiteral(": no value but the result %1").arg(quoted(result)));
        }
        HARDENING_CHECK(item.text() == result, when + QStringLiteral(": text() is not the result"));
        const auto pair = item.formulaResult();
        HARDENING_CHECK(pair && pair->first == result && sameOptionalDouble(pair->second, item.value)
                            && item.formulaText() == std::optional<QString>(item.formula),
                        when + QStringLiteral(": formulaResult() or formulaText() differ from the fields"));
    }
    return checkRoles(item, threw ? baseText(item) : expectedDisplay(item), when);
}

QString checkFormat(CleverTableWidgetItem &item, int dec, bool sci)
{
    const QString when = QStringLiteral("setFormat(%1, %2) on %3").arg(dec).arg(sci).arg(quoted(item.rawText()));
    // This and hasNumber are taken before the call, since the display may change with it and a
    // negative dec is judged by what was shown before.
    const QString before = item.displayText().toString();
    const bool hasNumber = numberToShow(item).has_value();
    bool threw = false;
    try {
        item.setFormat(dec, sci);
    } catch (const std::invalid_argument &) {
        threw = true;
    }
    // The format must be stored even when the call threw; the later setAndCheck in checkCellInput
    // reads it from the item to decide whether setText has to throw again.
    HARDENING_CHECK(item.format && item.sci == sci && item.dec == dec, when + QStringLiteral(": format not stored"));
    if (dec < 0) {
        // With no number to format the step that fails is never reached; both are sound.
        HARDENING_CHECK(threw || !hasNumber, when + QStringLiteral(": a negative count of decimals is accepted"));
        return checkRoles(item, before, when);
    }
    HARDENING_CHECK(!threw, when + QStringLiteral(": throws"));
    return checkRoles(item, expectedDisplay(item), when);
}

QString checkOffsets(const CleverTableWidgetItem &item, qint32 rowOffset, qint32 colOffset)
{
    std::vector<std::pair<qint32, qint32>> offsets{{0, 0}, {rowOffset, colOffset}, {rowOffset, 0}, {0, colOffset}};
    // Negating INT_MIN overflows a signed int, which is undefined, so the opposite shift is left
    // out when either offset has that value.
    if (rowOffset != INT_MIN && colOffset != INT_MIN)
        offsets.emplace_back(-rowOffset, -colOffset);
    const QString raw = item.rawText();
    const auto result = item.result;
    for (const auto &[row, col] : offsets) {
        const auto got = item.formulaOffset(row, col);
        const OffsetExpectation expected = expectedOffset(item.is_formula, item.args, raw, row, col);
        const QString when = QStringLiteral("formulaOffset(%1, %2) of %3 with args %4")
                                 .arg(row)
                                 .arg(col)
                                 .arg(quoted(raw), describe(item.args));
        // Where the reference does not commit itself to a text, the check asks just whether one
        // came back: a formula item with args gives one, other items give none.
        if (expected.judged)
            HARDENING_CHECK(got == expected.text,
                            when
                                + QStringLiteral(" gives %1, expected %2").arg(describe(got), describe(expected.text)));
        else
            HARDENING_CHECK(got.has_value() == (item.is_formula && item.args.has_value()),
                            when + QStringLiteral(": wrong presence"));
    }
    HARDENING_CHECK(item.rawText() == raw && item.result == result, QStringLiteral("formulaOffset changed the item"));
    return {};
}

QString checkFreshItem(const CleverTableWidgetItem &item)
{
    HARDENING_CHECK(item.rawText().isEmpty() && item.text().isEmpty() && item.displayText().toString().isEmpty()
                        && !item.is_formula && !item.format && !item.sci && !item.dec && !item.formula && !item.args
                        && !item.result && !item.value,
                    QStringLiteral("a new item is not empty"));
    return {};
}

} // namespace

QString checkExpressionInput(QByteArrayView data)
{
    const QString text = QString::fromUtf8(data);
    HARDENING_RUN(checkParsed(text, false));
    HARDENING_RUN(checkParsed(text, true));
    HARDENING_RUN(checkReadable(text));
    HARDENING_RUN(checkEvaluation(text));
    HARDENING_RUN(checkNumberReading(text));
    HARDENING_RUN(checkNumberReading(asUtf16Units(data)));
    HARDENING_RUN(checkNumeral(text));
    if (data.size() >= 9) {
        double value = 0;
        std::memcpy(&value, data.data(), sizeof value);
        // The byte gives both settings: 133 means 133 % 41 = 10 decimals, and its top bit, being
        // set, turns sci on. The decimals range from 0 to 40.
        const auto control = static_cast<unsigned char>(data[8]);
        HARDENING_RUN(checkDoubleTexts(value, control % 41, control & 0x80));
    }
    return {};
}

QString checkCellInput(QTableWidget &table, QByteArrayView data)
{
    const CellInput in = decodeCell(data);
    const auto line = [&](qsizetype i) { return i < in.lines.size() ? in.lines[i] : QString(); };
    // The table may still hold the items of an earlier run. clear() deletes them but keeps the
    // dimensions, so the counts are set as well.
    table.clear();
    table.setRowCount(3);
    table.setColumnCount(3);
    const int targetRow = in.target / 3;
    const int targetCol = in.target % 3;
    int other = 0;
    for (int cell = 0; cell < 9; ++cell) {
        if (cell == in.target)
            continue;
        const int index = other++;
        if (in.absent & (1u << index))
            continue;
        const QString text = line(1 + index);
        if (in.plainNeighbours) {
            table.setItem(cell / 3, cell % 3, std::make_unique<QTableWidgetItem>(text).release());
        } else {
            auto *item = std::make_unique<CleverTableWidgetItem>().release();
            // The item goes in before its text is set, so that a formula is evaluated with a real
            // row and column.
            table.setItem(cell / 3, cell % 3, item); // the table owns it from here
            try {
                item->setText(text);
            } catch (const std::exception &) {
                return QStringLiteral("setText(%1) throws without a format").arg(quoted(text));
            }
        }
    }
    // The target comes last, when the other cells have their texts, so its formula reads a
    // finished table.
    auto *item = std::make_unique<CleverTableWidgetItem>().release();
    table.setItem(targetRow, targetCol, item);
    HARDENING_RUN(checkFreshItem(*item));

    HARDENING_RUN(setAndCheck(*item, line(0), table));
    if (in.lines.size() > 9)
        HARDENING_RUN(setAndCheck(*item, line(9), table));
    HARDENING_RUN(checkOffsets(*item, in.rowOffset, in.colOffset));

    HARDENING_RUN(checkFormat(*item, in.dec, in.sci));
    // The same text once more, now under a format: setText has to format by itself, or throw when
    // dec is negative and there is a number.
    HARDENING_RUN(setAndCheck(*item, item->rawText(), table));
    item->clearFormat();
    HARDENING_CHECK(!item->format && !item->sci && !item->dec, QStringLiteral("clearFormat() keeps a format"));
    HARDENING_RUN(checkRoles(*item, baseText(*item), QStringLiteral("clearFormat()")));
    HARDENING_RUN(checkOffsets(*item, in.rowOffset, in.colOffset));
    return {};
}

namespace {

// The input's bytes as UTF-16 units, lone surrogates included, which UTF-8 decoding never yields.
QString asUtf16Units(QByteArrayView data)
{
    // An odd last byte is dropped, so 5 bytes give 2 units, in the machine's byte order. The text
    // starts uninitialized and the copy fills it completely.
    QString text(data.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), data.data(), size_t(text.size()) * 2);
    return text;
}

QString checkLabel(const CleverTableWidgetItem &item, const QString &label)
{
    const auto got = item.label2index(label);
    const LabelReading expected = readLabel(label);
    const QString when = QStringLiteral("label2index(%1)").arg(quoted(label));
    const auto shown = [&] {
        return got ? QStringLiteral("(%1, %2)").arg(got->first).arg(got->second) : QStringLiteral("nothing");
    };
    switch (expected.kind) {
    case LabelReading::Kind::NotALabel:
        HARDENING_CHECK(!got, when + QStringLiteral(" gives %1 for a text that is no label").arg(shown()));
        break;
    case LabelReading::Kind::TooLarge:
        // Too large a label must be refused; an index that wrapped round would point at a
        // different cell.
        HARDENING_CHECK(!got, when + QStringLiteral(" gives %1 for a label beyond the index range").arg(shown()));
        break;
    case LabelReading::Kind::Cell: {
        HARDENING_CHECK(
            got && got->first == expected.row && got->second == expected.col,
            when + QStringLiteral(" gives %1, expected (%2, %3)").arg(shown()).arg(expected.row).arg(expected.col));
        const auto back = item.index2label(got->first, got->second);
        // The way back is compared with the reference's canonical text, not with the label as
        // given. A negative row has no label, so nothing must come back for it.
        HARDENING_CHECK(
            back == (expected.row >= 0 ? std::optional<QString>(expected.canonical) : std::nullopt),
            when + QStringLiteral(": index2label gives %1, expected %2").arg(describe(back), expected.canonical));
        break;
    }
    }
    return {};
}

} // namespace

QString checkLabelInput(QByteArrayView data)
{
    // The item belongs to no table, so the label functions have to work without one.
    const CleverTableWidgetItem item;
    HARDENING_RUN(checkLabel(item, QString::fromUtf8(data)));
    HARDENING_RUN(checkLabel(item, asUtf16Units(data)));
    if (data.size() >= 8) {
        qint32 row = 0;
        qint32 col = 0;
        std::memcpy(&row, data.data(), 4);
        std::memcpy(&col, data.data() + 4, 4);
        const auto text = item.index2label(row, col);
        const auto reference = labelOf(row, col);
        HARDENING_CHECK(text == reference,
                        QStringLiteral("index2label(%1, %2) gives %3, expected %4")
                            .arg(row)
                            .arg(col)
                            .arg(describe(text), describe(reference)));
        // Where a label exists it must lead back to the same row and column, so two cells cannot
        // share a label.
        if (text) {
            const auto index = item.label2index(*text);
            HARDENING_CHECK(index && index->first == row && index->second == col,
                            QStringLiteral("label2index(index2label(%1, %2)) is not the index").arg(row).arg(col));
        }
    }
    return {};
}

namespace {
QtMessageHandler previousHandler = nullptr;

// Drops debug and info messages; warnings, critical and fatal ones go on to the earlier handler,
// or to stderr when none is known.
void dropDebugMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

void silenceDebugOutput()
{
    QtMessageHandler previous = qInstallMessageHandler(dropDebugMessages);
    // On a second call the handler returned is dropDebugMessages itself. Storing it would make
    // that function call itself without end on the next warning, so the one saved first is kept.
    if (previous != dropDebugMessages)
        previousHandler = previous;
}

} // namespace hardening

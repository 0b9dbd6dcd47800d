// The formula cell: its texts, number format, cell labels, formulas over a real table and the
// reference offset.

#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <quenth/quenth.h>

#include <QLocale>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <clocale>
#include <limits>
#include <stdexcept>

using CellIndex = CleverTableWidgetItem::CellIndex;
using OptionalIndex = std::optional<CellIndex>;
using OptionalText = std::optional<QString>;

// Tests a table cell that stores a raw text and shows either that text, a formatted number or the
// result of a formula over other cells. The fixture builds a fresh small sheet before every test
// and every data row, so a test may change cells freely. Helpers address cells by label and put an
// item into the table before giving it a text, because a formula looks up its references through
// the table that owns it. Evaluation happens when a text is set or a format is cleared, not when a
// referenced cell changes, so the order of writes matters throughout.
Q_DECLARE_METATYPE(OptionalIndex)
Q_DECLARE_METATYPE(OptionalText)

namespace {

constexpr int intMax = std::numeric_limits<int>::max();

// Builds a string from whole code points, which is needed for characters above U+FFFF, since a
// single QChar cannot hold them.
QString fromUcs4(std::initializer_list<char32_t> codePoints)
{
    const std::u32string s(codePoints);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

// The optional is dereferenced unchecked, so the label must be a valid one. The fixture itself
// therefore depends on label2index working.
CellIndex at(const char *label)
{
    return *CleverTableWidgetItem().label2index(QLatin1String(label));
}

// Takes the expected message from the library instead of repeating its wording here. The outcome
// must be a failed one, because error() is read without a check.
template <typename T>
QString errorText(const quenth::Expected<T> &outcome)
{
    return QStringLiteral("#ERR: ") + outcome.error().message;
}

// Collects the debug lines written while it lives.
class DebugCapture {
public:
    DebugCapture()
    {
        // The list is static and outlives a capture, so lines from an earlier one have to be
        // dropped first.
        s_lines = {};
        m_previous = qInstallMessageHandler(&DebugCapture::handle);
    }
    // Restoring the handler in the destructor also covers a failing QCOMPARE, which returns from
    // the test function early.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Messages of other types are swallowed, not passed on to the previous handler, so warnings do
    // not appear while a capture lives.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg)
            s_lines.append(message);
    }
    // A Qt message handler is a plain function without a context pointer, so the lines must be
    // static. Two captures alive at once would share this list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace

class TestCleverTableWidgetItem : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newItemIsEmpty();
    void setTextKinds_data();
    void setTextKinds();
    void setRawTextChangesOnlyTheRawText();
    void dynamicCastFromBaseClass();

    void format_data();
    void format();
    void formatStaysForLaterTexts();
    void formatOfFormulaCells();
    void negativeDecimalsThrowAfterStoring();

    void label2index_data();
    void label2index();
    void index2label_data();
    void index2label();
    void labelRoundTrip();

    void formulaOffset_data();
    void formulaOffset();
    void formulaOffsetWithoutFormula();
    void formulaOffsetOfManyReferences();

    void formulas_data();
    void formulas();
    void referencedNumbersKeepTheirShortestText_data();
    void referencedNumbersKeepTheirShortestText();
    void formulaStateAfterFailures();
    void formulaOutsideATable();
    void formulasReadOneLevelDeep();
    void formulaOfManyReferences();
    void functionNameIsNoReference();
    void roleWritesInOrder_data();
    void roleWritesInOrder();
    void traceLines_data();
    void traceLines();
    void traceLinesReachQtDebug();
    void sameTextsUnderAGermanLocale();

private:
    CleverTableWidgetItem *put(const char *label, const QString &text);
    QTableWidgetItem *putPlain(const char *label, const QString &text);
    CleverTableWidgetItem *cell(const char *label);

    QTableWidget *m_table = nullptr;
};

// A sheet of 12 rows and 4 columns (A..D); the cells used by the formula tests.
void TestCleverTableWidgetItem::init()
{
    // Trace lines are switched off by default so that they do not fill the test log; the trace
    // tests switch them on for themselves.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    m_table = new QTableWidget(12, 4);
    put("A1", QStringLiteral("3"));
    put("B1", QStringLiteral("-2"));
    // Surrounding blanks, single underscores between digits, exponents and a leading point are
    // accepted when a formula reads a text: the cells from A2 to B3 count as 42, 1000, 1000 and
    // 0.5.
    put("A2", QStringLiteral(" 42 "));
    put("B2", QStringLiteral("1_000"));
    put("A3", QStringLiteral("1e3"));
    put("B3", QStringLiteral(".5"));
    // The cells from A4 to B6 hold texts that a formula must refuse: a decimal comma, a
    // hexadecimal number, a double underscore, no text, blanks and a word.
    put("A4", QStringLiteral("1,5"));
    put("B4", QStringLiteral("0x10"));
    put("A5", QStringLiteral("1__0"));
    put("B5", QString());
    put("A6", QStringLiteral(" \t "));
    put("B6", QStringLiteral("word"));
    // These texts are read as numbers, but not as finite ones. A formula over them fails in the
    // evaluation, not while its references are read.
    put("A7", QStringLiteral("inf"));
    put("B7", QStringLiteral("nan"));
    put("A8", QStringLiteral("1e500"));
    put("B8", QStringLiteral("-0"));
    // A9 has no item.
    put("A10", QStringLiteral("5"));
    // C1 and C5 are ordinary Qt items, to show that a formula can read cells of the base class
    // too.
    putPlain("C1", QStringLiteral("7"));
    putPlain("C5", QStringLiteral("abc"));
    // Evaluated at once, so A1 must already be filled. The format is set afterwards and changes
    // what is shown, not the result that other formulas read.
    put("C2", QStringLiteral("=A1*2"))->setFormat(2);
    put("C3", QStringLiteral("=0.1+0.2"))->setFormat(2);
    // Evaluates to an error from the start, because A9 has no item; other tests refer to this cell
    // to get a failed reference.
    put("C4", QStringLiteral("=A9"));
}

void TestCleverTableWidgetItem::cleanup()
{
    // The table owns its items and deletes them too, so pointers returned by the helpers end here.
    delete m_table;
    m_table = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

// The item enters the table before it gets its text. In the other order a formula would be
// evaluated without a table and each cell reference would be reported as empty. The table takes
// ownership and deletes an item that was in that place, so older pointers to the same cell become
// invalid.
CleverTableWidgetItem *TestCleverTableWidgetItem::put(const char *label, const QString &text)
{
    const auto [row, col] = at(label);
    auto *item = new CleverTableWidgetItem();
    m_table->setItem(row, col, item);
    item->setText(text);
    return item;
}

// A base class item evaluates nothing, so here the text can be given before the item enters the
// table.
QTableWidgetItem *TestCleverTableWidgetItem::putPlain(const char *label, const QString &text)
{
    const auto [row, col] = at(label);
    auto *item = new QTableWidgetItem(text);
    m_table->setItem(row, col, item);
    return item;
}

// Creates an item when the cell has none, so calling this for A9 would end its role as the missing
// cell. For an ordinary Qt item, such as the one in C1, the cast gives a null pointer.
CleverTableWidgetItem *TestCleverTableWidgetItem::cell(const char *label)
{
    const auto [row, col] = at(label);
    if (!m_table->item(row, col))
        m_table->setItem(row, col, new CleverTableWidgetItem());
    return dynamic_cast<CleverTableWidgetItem *>(m_table->item(row, col));
}

// ---------------------------------------------------------------------------------------------
// Texts and state

void TestCleverTableWidgetItem::newItemIsEmpty()
{
    const CleverTableWidgetItem item;
    QVERIFY(item.rawText().isEmpty());
    QVERIFY(item.text().isEmpty());
    QVERIFY(item.displayText().toString().isEmpty());
    QVERIFY(item.editText().isEmpty());
    QVERIFY(!item.is_formula);
    QVERIFY(!item.format);
    QVERIFY(!item.sci);
    QVERIFY(!item.dec);
    QVERIFY(!item.formulaResult());
    QVERIFY(!item.formulaText());
}

void TestCleverTableWidgetItem::setTextKinds_data()
{
    // The column "shown" is the text expected from the display, the editor and text() alike, as no
    // format is set in these rows.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isFormula");
    QTest::addColumn<QString>("shown");

    QTest::newRow("word") << QStringLiteral("abc") << false << QStringLiteral("abc");
    QTest::newRow("number") << QStringLiteral("2.5") << false << QStringLiteral("2.5");
    // An equals sign starts a formula only when nothing but blanks stands before it, so A1=B1 and
    // '=1 stay plain texts.
    QTest::newRow("equation is no formula") << QStringLiteral("A1=B1") << false << QStringLiteral("A1=B1");
    QTest::newRow("quoted formula") << QStringLiteral("'=1") << false << QStringLiteral("'=1");
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("blanks kept verbatim") << QStringLiteral("  x  ") << false << QStringLiteral("  x  ");
    // A result is written as a floating-point number, so whole values end in .0: 1+2 is shown as
    // 3.0.
    QTest::newRow("formula") << QStringLiteral("=1+2") << true << QStringLiteral("3.0");
    QTest::newRow("formula after blanks") << QStringLiteral(" \t =2*3 ") << true << QStringLiteral("6.0");
    // A no-break space counts as a blank before the equals sign.
    QTest::newRow("formula after no-break space")
        << QString(QChar(0x00A0)) + QStringLiteral("=1") << true << QStringLiteral("1.0");
}

void TestCleverTableWidgetItem::setTextKinds()
{
    QFETCH(QString, text);
    QFETCH(bool, isFormula);
    QFETCH(QString, shown);

    CleverTableWidgetItem *item = cell("D12");
    // Starting from an evaluated formula leaves a result and a value in the item, so the checks
    // below prove that a plain text clears them.
    item->setText(QStringLiteral("=1"));
    item->setText(text);
    QCOMPARE(item->is_formula, isFormula);
    // The raw text is kept exactly as given, including the blanks around a formula.
    QCOMPARE(item->rawText(), text);
    QCOMPARE(item->displayText().toString(), shown);
    QCOMPARE(item->editText(), shown);
    QCOMPARE(item->text(), shown);
    if (isFormula) {
        QVERIFY(item->formulaText());
        QCOMPARE(item->formulaResult()->first, shown);
    } else {
        QVERIFY(!item->formula && !item->args && !item->result && !item->value);
        QVERIFY(!item->formulaResult());
    }
}

void TestCleverTableWidgetItem::setRawTextChangesOnlyTheRawText()
{
    CleverTableWidgetItem *plain = cell("D1");
    plain->setText(QStringLiteral("1"));
    // Nothing is displayed or evaluated by this call. text() of a plain cell follows the raw text
    // at once, while the display keeps the 1.
    plain->setRawText(QStringLiteral("abc"));
    QCOMPARE(plain->rawText(), QStringLiteral("abc"));
    QCOMPARE(plain->text(), QStringLiteral("abc"));
    QCOMPARE(plain->displayText().toString(), QStringLiteral("1"));

    CleverTableWidgetItem *formulaCell = cell("D2");
    formulaCell->setText(QStringLiteral("=A1+1"));
    // text() of a formula cell returns the stored result, which is still 3 + 1 = 4.0 although the
    // raw text now adds 2.
    formulaCell->setRawText(QStringLiteral("=A1+2"));
    QVERIFY(formulaCell->is_formula);
    QCOMPARE(formulaCell->text(), QStringLiteral("4.0"));
    QCOMPARE(formulaCell->displayText().toString(), QStringLiteral("4.0"));
    // clearFormat applies the raw text afresh.
    formulaCell->clearFormat();
    QCOMPARE(formulaCell->text(), QStringLiteral("5.0"));
}

void TestCleverTableWidgetItem::dynamicCastFromBaseClass()
{
    QTableWidgetItem *base = m_table->item(0, 0);
    auto *clever = dynamic_cast<CleverTableWidgetItem *>(base);
    QVERIFY(clever);
    QCOMPARE(clever->rawText(), QStringLiteral("3"));
    QVERIFY(!dynamic_cast<CleverTableWidgetItem *>(m_table->item(0, 2)));
}

// ---------------------------------------------------------------------------------------------
// Number format

void TestCleverTableWidgetItem::format_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("dec");
    QTest::addColumn<bool>("sci");
    QTest::addColumn<QString>("shown");

    QTest::newRow("2 decimals") << QStringLiteral("3.14159") << 2 << false << QStringLiteral("3.14");
    QTest::newRow("2 decimals sci") << QStringLiteral("3.14159") << 2 << true << QStringLiteral("3.14e+00");
    QTest::newRow("0 decimals") << QStringLiteral("3.14159") << 0 << false << QStringLiteral("3");
    QTest::newRow("4 decimals") << QStringLiteral("3.14159") << 4 << false << QStringLiteral("3.1416");
    // 2.5 and 3.5 are exact in binary, so they are true ties and go to the even neighbour: 2 and
    // 4.
    QTest::newRow("tie to even down") << QStringLiteral("2.5") << 0 << false << QStringLiteral("2");
    QTest::newRow("tie to even up") << QStringLiteral("3.5") << 0 << false << QStringLiteral("4");
    QTest::newRow("tie 1234.5") << QStringLiteral("1234.5") << 0 << false << QStringLiteral("1234");
    // The double nearest to 2.675 lies slightly below it, so this is no tie and the digits round
    // down to 2.67.
    QTest::newRow("binary below the decimal") << QStringLiteral("2.675") << 2 << false << QStringLiteral("2.67");
    QTest::newRow("small sci") << QStringLiteral("0.000123") << 1 << true << QStringLiteral("1.2e-04");
    QTest::newRow("blanks") << QStringLiteral(" 42 ") << 3 << false << QStringLiteral("42.000");
    QTest::newRow("underscore") << QStringLiteral("1_000") << 1 << false << QStringLiteral("1000.0");
    // 1e400 exceeds the range of a double and is read as infinity, which is shown without
    // decimals.
    QTest::newRow("overflow") << QStringLiteral("1e400") << 2 << false << QStringLiteral("inf");
    // The sign of a negative zero survives the formatting.
    QTest::newRow("negative zero") << QStringLiteral("-0") << 2 << false << QStringLiteral("-0.00");
    QTest::newRow("nan") << QStringLiteral("NaN") << 2 << true << QStringLiteral("nan");
    // Decimal digits outside ASCII are read as numbers but written back as ASCII digits.
    QTest::newRow("full-width digits") << QString(QChar(0xFF11)) + QChar(0xFF12) << 1 << false
                                       << QStringLiteral("12.0");
    // A text that is not a number is shown unchanged, and asking for a format is not an error.
    QTest::newRow("comma stays") << QStringLiteral("1,5") << 2 << false << QStringLiteral("1,5");
    QTest::newRow("word stays") << QStringLiteral("abc") << 2 << false << QStringLiteral("abc");
}

void TestCleverTableWidgetItem::format()
{
    QFETCH(QString, raw);
    QFETCH(int, dec);
    QFETCH(bool, sci);
    QFETCH(QString, shown);

    CleverTableWidgetItem *item = cell("D1");
    item->setText(raw);
    item->setFormat(dec, sci);
    QCOMPARE(item->displayText().toString(), shown);
    QCOMPARE(item->editText(), shown);
    // The format reaches the display and the editor; text() and rawText() keep the digits as
    // typed.
    QCOMPARE(item->text(), raw);
    QCOMPARE(item->rawText(), raw);
    QVERIFY(item->format);
    QCOMPARE(item->sci, sci);
    QCOMPARE(item->dec, std::optional<int>(dec));
    // The value belongs to formulas. A plain cell does not store its number even when one was read
    // for the format.
    QVERIFY(!item->value);

    item->clearFormat();
    QCOMPARE(item->displayText().toString(), raw);
    QVERIFY(!item->format && !item->sci && !item->dec);
}

void TestCleverTableWidgetItem::formatStaysForLaterTexts()
{
    CleverTableWidgetItem *item = cell("D1");
    item->setText(QStringLiteral("abc"));
    item->setFormat(2);
    QCOMPARE(item->displayText().toString(), QStringLiteral("abc"));
    // The format set while the cell held a word was kept and now applies to the new number.
    item->setText(QStringLiteral("7"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("7.00"));
    item->setText(QStringLiteral("3.14159265"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("3.14"));
    // The number is taken afresh from the raw text, so more decimals regain dropped digits.
    item->setFormat(5);
    QCOMPARE(item->displayText().toString(), QStringLiteral("3.14159"));
    item->setText(QStringLiteral("n/a"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("n/a"));
    // 3 / 4 = 0.75 is padded to the five decimals still in force, while text() gives the result
    // without the format.
    item->setText(QStringLiteral("=A1/4"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("0.75000"));
    QCOMPARE(item->text(), QStringLiteral("0.75"));
}

void TestCleverTableWidgetItem::formatOfFormulaCells()
{
    // C3 holds =0.1+0.2 under two fixed decimals.
    CleverTableWidgetItem *c3 = cell("C3");
    QCOMPARE(c3->displayText().toString(), QStringLiteral("0.30"));
    QCOMPARE(c3->text(), QStringLiteral("0.30000000000000004"));
    QCOMPARE(c3->rawText(), QStringLiteral("=0.1+0.2"));
    // The second argument switches to scientific notation, with one digit after the point:
    // 3.0e-01.
    c3->setFormat(1, true);
    QCOMPARE(c3->displayText().toString(), QStringLiteral("3.0e-01"));

    // A failed formula keeps its error text under a format.
    CleverTableWidgetItem *c4 = cell("C4");
    // An error leaves no number to format, so the error text is shown as it is.
    c4->setFormat(2);
    QCOMPARE(c4->displayText().toString(), QStringLiteral("#ERR: A9 is empty"));

    // clearFormat evaluates the formula again.
    CleverTableWidgetItem *c2 = cell("C2");
    QCOMPARE(c2->displayText().toString(), QStringLiteral("6.00"));
    // A change in A1 does not reach C2 by itself: it goes on showing 3 * 2 as 6.00 until
    // clearFormat evaluates it with the new 4.
    cell("A1")->setText(QStringLiteral("4"));
    QCOMPARE(c2->displayText().toString(), QStringLiteral("6.00"));
    c2->clearFormat();
    QCOMPARE(c2->displayText().toString(), QStringLiteral("8.0"));
    QCOMPARE(c2->rawText(), QStringLiteral("=A1*2"));
}

void TestCleverTableWidgetItem::negativeDecimalsThrowAfterStoring()
{
    CleverTableWidgetItem *item = cell("D1");
    item->setText(QStringLiteral("3.5"));
    // The exception comes after the format has been stored but before the display is written, so
    // the cell keeps the rejected -1 and its old text.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, item->setFormat(-1));
    QVERIFY(item->format);
    QCOMPARE(item->dec, std::optional<int>(-1));
    QCOMPARE(item->displayText().toString(), QStringLiteral("3.5"));

    // setText makes all its updates, then fails at the format step.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, item->setText(QStringLiteral("4.25")));
    QCOMPARE(item->rawText(), QStringLiteral("4.25"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("4.25"));
    // The result 3.0 was stored before the exception, so callers that catch it find the cell
    // already changed.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, item->setText(QStringLiteral("=A1")));
    QCOMPARE(item->text(), QStringLiteral("3.0"));

    // Without a number there is nothing to format, hence nothing to fail.
    item->setText(QStringLiteral("abc"));
    item->setText(QStringLiteral("=A9"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("#ERR: A9 is empty"));

    // A valid format replaces the stored -1 and ends the failures. 4.25 is exact in binary, so one
    // decimal is a tie that goes to the even digit: 4.2.
    item->setFormat(1);
    item->setText(QStringLiteral("4.25"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("4.2"));
}

// ---------------------------------------------------------------------------------------------
// Cell labels

void TestCleverTableWidgetItem::label2index_data()
{
    QTest::addColumn<QString>("label");
    // The optional types were registered with the meta-type system so that they can serve as
    // columns; std::nullopt stands for a label that must be refused.
    QTest::addColumn<OptionalIndex>("index");

    auto row = [](const char *name, const QString &label, OptionalIndex index) {
        QTest::newRow(name) << label << index;
    };
    // An index is a pair of row and column in that order, both counted from 0, while the label
    // puts the column first and counts rows from 1.
    row("A1", QStringLiteral("A1"), CellIndex{0, 0});
    row("Z1", QStringLiteral("Z1"), CellIndex{0, 25});
    // Letters count from 1 in base 26, without a zero digit: AA is 1*26 + 1 = 27, which is index
    // 26.
    row("AA1", QStringLiteral("AA1"), CellIndex{0, 26});
    row("AZ1", QStringLiteral("AZ1"), CellIndex{0, 51});
    row("BA1", QStringLiteral("BA1"), CellIndex{0, 52});
    // The last column of two letters: 26*26 + 26 = 702, so the index is 701 and AAA follows with
    // 702.
    row("ZZ1", QStringLiteral("ZZ1"), CellIndex{0, 701});
    row("AAA1", QStringLiteral("AAA1"), CellIndex{0, 702});
    row("lower case", QStringLiteral("a1"), CellIndex{0, 0});
    row("mixed case", QStringLiteral("aA3"), CellIndex{2, 26});
    row("leading zeros", QStringLiteral("A01"), CellIndex{0, 0});
    // Row zero is converted, not refused, and gives the index -1; callers have to expect a
    // negative row.
    row("row zero", QStringLiteral("A0"), CellIndex{-1, 0});
    // Reading stops after the first run of digits. AB is 1*26 + 2 = 28, so the column index is 27,
    // and the rest of the text is ignored.
    row("text after digits", QStringLiteral("AB12cd"), CellIndex{11, 27});
    row("second label ignored", QStringLiteral("A1B2"), CellIndex{0, 0});
    row("trailing blank", QStringLiteral("A1 "), CellIndex{0, 0});
    row("Arabic-Indic one", QStringLiteral("A") + QChar(0x0661), CellIndex{0, 0});
    row("full-width twelve", QStringLiteral("A") + QChar(0xFF11) + QChar(0xFF12), CellIndex{11, 0});
    // The digit one takes two UTF-16 units here, so the digits must be read by code point. The
    // label means B10.
    row("double-struck one (surrogate pair)", fromUcs4({U'B', 0x1D7D9, U'0'}), CellIndex{9, 1});
    // The row number is one above the largest int, but its index just fits. The conversion must
    // not overflow before it subtracts 1.
    row("largest row", QStringLiteral("A2147483648"), CellIndex{intMax, 0});
    // Leading zeros do not count towards the limit, so the size must be judged by the value and
    // not by the number of digits.
    row("many leading zeros", QStringLiteral("A") + QString(40, u'0') + u'7', CellIndex{6, 0});
    row("largest column", QStringLiteral("FXSHRXX1"), CellIndex{0, intMax});

    row("letters alone", QStringLiteral("A"), std::nullopt);
    row("digit first", QStringLiteral("1A"), std::nullopt);
    row("empty", QString(), std::nullopt);
    row("leading blank", QStringLiteral(" A1"), std::nullopt);
    row("absolute", QStringLiteral("$A$1"), std::nullopt);
    row("minus between", QStringLiteral("B-1"), std::nullopt);
    row("non-ASCII letter", QString(QChar(0x00C4)) + u'1', std::nullopt);
    // Digits from other scripts are accepted but letters are not: the column must be written in
    // ASCII.
    row("full-width letter", QString(QChar(0xFF21)) + u'1', std::nullopt);
    // A superscript one is not a decimal digit in Unicode, so the label has no row number.
    row("superscript is no digit", QStringLiteral("A") + QChar(0x00B9), std::nullopt);
    // One step past the largest row, and in FXSHRXY1 one step past the largest column, the label
    // is refused.
    row("row past int", QStringLiteral("A2147483649"), std::nullopt);
    row("row far past int", QStringLiteral("A99999999999999999999999"), std::nullopt);
    row("column past int", QStringLiteral("FXSHRXY1"), std::nullopt);
    // Far beyond the limit the result must still be a refusal, not a number that wrapped round
    // into the valid range.
    row("column far past int", QString(30, u'Z') + u'1', std::nullopt);
    row("non-ASCII digits past int", QStringLiteral("A") + QString(12, QChar(0x0669)), std::nullopt);
}

void TestCleverTableWidgetItem::label2index()
{
    QFETCH(QString, label);
    QFETCH(OptionalIndex, index);
    // A new item without a table is enough, because the result does not depend on the table or on
    // the contents of the item.
    QCOMPARE(CleverTableWidgetItem().label2index(label), index);
}

void TestCleverTableWidgetItem::index2label_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<OptionalText>("label");

    QTest::newRow("A1") << 0 << 0 << OptionalText(QStringLiteral("A1"));
    QTest::newRow("Z1") << 0 << 25 << OptionalText(QStringLiteral("Z1"));
    QTest::newRow("AA1") << 0 << 26 << OptionalText(QStringLiteral("AA1"));
    QTest::newRow("AZ1") << 0 << 51 << OptionalText(QStringLiteral("AZ1"));
    QTest::newRow("BA1") << 0 << 52 << OptionalText(QStringLiteral("BA1"));
    QTest::newRow("AB10") << 9 << 27 << OptionalText(QStringLiteral("AB10"));
    QTest::newRow("ZZ1") << 0 << 701 << OptionalText(QStringLiteral("ZZ1"));
    QTest::newRow("AAA1") << 0 << 702 << OptionalText(QStringLiteral("AAA1"));
    // There are 26 + 676 + 17576 = 18278 labels of one to three letters, so this index is the
    // first with four.
    QTest::newRow("after ZZZ") << 0 << 18278 << OptionalText(QStringLiteral("AAAA1"));
    QTest::newRow("A100") << 99 << 0 << OptionalText(QStringLiteral("A100"));
    // Adding 1 to the largest int for the label must not overflow, in the row as well as in the
    // column.
    QTest::newRow("largest") << intMax << intMax << OptionalText(QStringLiteral("FXSHRXX2147483648"));
    // A negative row has no label, although label2index turns A0 into the row -1. The two
    // functions are inverse for indexes from 0 upwards.
    QTest::newRow("negative row") << -1 << 0 << OptionalText();
    QTest::newRow("negative column") << 0 << -1 << OptionalText();
}

void TestCleverTableWidgetItem::index2label()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(OptionalText, label);
    QCOMPARE(CleverTableWidgetItem().index2label(row, col), label);
}

void TestCleverTableWidgetItem::labelRoundTrip()
{
    const CleverTableWidgetItem item;
    // The columns lie on both sides of the places where a label grows or its first letter changes,
    // such as 25 to 26 (Z to AA) and 675 to 676 (YZ to ZA), and run up to the largest int.
    for (int col :
         {0, 1, 24, 25, 26, 27, 51, 52, 675, 676, 701, 702, 703, 18277, 18278, 475253, 475254, intMax - 1, intMax}) {
        for (int row : {0, 8, 9, 99, 100000, intMax}) {
            const std::optional<QString> label = item.index2label(row, col);
            QVERIFY(label);
            QCOMPARE(item.label2index(*label), OptionalIndex(CellIndex{row, col}));
            // Letter case carries no meaning, so the lower-case label must lead back to the same
            // cell.
            QCOMPARE(item.label2index(label->toLower()), OptionalIndex(CellIndex{row, col}));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reference offset

void TestCleverTableWidgetItem::formulaOffset_data()
{
    QTest::addColumn<QString>("raw");
    // The names stand for the argument list that parsing leaves in the item; they decide which
    // parts of the text may move.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("moved");

    auto row = [](const char *name, const char *raw, QStringList names, int rows, int cols, const char *moved) {
        QTest::newRow(name) << QString::fromLatin1(raw) << names << rows << cols << QString::fromLatin1(moved);
    };
    const QString A1 = QStringLiteral("A1"), A2 = QStringLiteral("A2"), A3 = QStringLiteral("A3"),
                  B1 = QStringLiteral("B1");
    row("no offset", "=A1+B1", {A1, B1}, 0, 0, "=A1+B1");
    // The labels must be replaced in one pass. Done one after the other, A1 would become A2 and
    // then be moved again to A3.
    row("one row", "=A1+A2", {A1, A2}, 1, 0, "=A2+A3");
    row("moved label not moved again", "=B1+A1", {A1, B1}, 0, 1, "=C1+B1");
    // A1 also occurs inside AA1 and BA1, so a label must not be replaced in the middle of a longer
    // one.
    row("longer labels", "=A1+AA1+BA1", {A1, QStringLiteral("AA1"), QStringLiteral("BA1")}, 0, 1, "=B1+AB1+BB1");
    row("every occurrence", "=A1+A1", {A1}, 2, 3, "=D3+D3");
    row("spaces kept", "=A1 * 2", {A1}, 3, 0, "=A4 * 2");
    // Names are found in either case, and a moved label is written in upper case.
    row("case ignored", "=a1+A1", {QStringLiteral("a1")}, 1, 0, "=A2+A2");
    row("other names kept", "=x+A1", {QStringLiteral("x"), A1}, 1, 1, "=x+B2");
    // A label that would leave the sheet stays as it is, and the offset as a whole still succeeds.
    row("no column to the left", "=A1*2", {A1}, 0, -1, "=A1*2");
    // Each label is decided on its own: A1 has no column to its left and stays, B1 moves to A1.
    row("only the movable one", "=A1+B1", {A1, B1}, 0, -1, "=A1+A1");
    // A0 has the row index -1, so one row down gives index 0, which is A1.
    row("row zero label", "=A0+B1", {QStringLiteral("A0"), B1}, 1, 0, "=A1+B2");
    row("up", "=A2+A3", {A2, A3}, -1, 0, "=A1+A2");
    row("A9 and A10", "=A9+A10", {QStringLiteral("A9"), QStringLiteral("A10")}, 1, 0, "=A10+A11");
    row("A10 and A9 down by many", "=A10-A9", {QStringLiteral("A9"), QStringLiteral("A10")}, 90, 0, "=A100-A99");
    // A name that only begins with a label is replaced as a whole by the moved label, so B2
    // disappears: A1B2 becomes A2.
    row("entry beginning with a label", "=A1B2+1", {QStringLiteral("A1B2")}, 1, 0, "=A2+1");
    row("no names", "=1+2", {}, 4, 4, "=1+2");
    // A dollar sign, a point or an underscore beside a label does not protect it. A dollar sign
    // does not make a reference absolute.
    row("delimiters", " =($A1)+A1.5*_A1_", {A1}, 1, 0, " =($A2)+A2.5*_A2_");
    row("function around reference", "=sqrt(A1)", {A1}, 1, 0, "=sqrt(A2)");
    // The index of this row is already the largest int, so adding 1 must leave the label unchanged
    // instead of overflowing.
    row("row beyond int stays", "=A2147483648+B1", {QStringLiteral("A2147483648"), B1}, 1, 0, "=A2147483648+B2");
    // The largest offset that row index 0 can take: the new index is the largest int and its label
    // is one higher.
    row("row to the end of int", "=A1", {A1}, intMax, 0, "=A2147483648");
    row("column beyond int stays", "=FXSHRXX1+A1", {QStringLiteral("FXSHRXX1"), A1}, 0, 1, "=FXSHRXX1+B1");
    // The sum of the row index and the smallest int is negative for both labels, so both stay.
    row("most negative offset", "=A1+B5", {A1, QStringLiteral("B5")}, std::numeric_limits<int>::min(), 0, "=A1+B5");
}

void TestCleverTableWidgetItem::formulaOffset()
{
    QFETCH(QString, raw);
    QFETCH(QStringList, names);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QString, moved);

    CleverTableWidgetItem item;
    // The state is set by hand, without setText, so the names can be chosen freely and nothing is
    // evaluated.
    item.is_formula = true;
    item.setRawText(raw);
    item.args = names;
    QCOMPARE(item.formulaOffset(rows, cols), OptionalText(moved));
    // The moved formula is only returned; the cell keeps its own text.
    QCOMPARE(item.rawText(), raw);
}

void TestCleverTableWidgetItem::formulaOffsetWithoutFormula()
{
    CleverTableWidgetItem plain(QStringLiteral("A1"));
    // Even an offset of zero gives no text for a cell that is not a formula.
    QCOMPARE(plain.formulaOffset(0, 0), OptionalText());
    QCOMPARE(plain.formulaOffset(1, 0), OptionalText());

    CleverTableWidgetItem unparsed;
    unparsed.is_formula = true;
    unparsed.setRawText(QStringLiteral("=A1"));
    // Without an argument list from the parser it is unknown what may move, so the result is empty
    // and not the unchanged text.
    QCOMPARE(unparsed.formulaOffset(1, 0), OptionalText());

    // Through a real evaluation: the argument list of the parsed formula guides the move.
    CleverTableWidgetItem *d1 = cell("D1");
    d1->setText(QStringLiteral("=A1+b2*C3"));
    QCOMPARE(d1->formulaOffset(1, 1), OptionalText(QStringLiteral("=B2+C3*D4")));
}

// Long argument lists are searched differently from short ones; the outcome must be the same.
void TestCleverTableWidgetItem::formulaOffsetOfManyReferences()
{
    // The expected text grows beside the formula: one row down and one column to the right turns
    // A1 into B2 and A30 into B31.
    QString raw = QStringLiteral("= x");
    QString moved = QStringLiteral("= x");
    QStringList names{QStringLiteral("x")};
    for (int i = 1; i <= 30; ++i) {
        raw += QStringLiteral("+A%1").arg(i);
        moved += QStringLiteral("+B%1").arg(i + 1);
        names.append(QStringLiteral("A%1").arg(i));
    }
    // The tail adds the hard cases: a lower-case name, names that only begin with a label and a
    // dollar sign. AA1 is not among the names, so it stays although it contains A1.
    raw += QStringLiteral("+a5*A3_x-AA1+A1B2($A2)");
    moved += QStringLiteral("+B6*B4-AA1+B2($B3)");
    names += {QStringLiteral("a5"), QStringLiteral("A3_x"), QStringLiteral("A1B2")};

    CleverTableWidgetItem item;
    item.is_formula = true;
    item.setRawText(raw);
    item.args = names;
    QCOMPARE(item.formulaOffset(1, 1), OptionalText(moved));
}

// ---------------------------------------------------------------------------------------------
// Formulas in a table

void TestCleverTableWidgetItem::formulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("shown");
    // Tells whether a number is stored beside the shown text; a failed formula has the error text
    // alone.
    QTest::addColumn<bool>("hasValue");

    auto ok = [](const char *name, const char *formula, const char *shown) {
        QTest::newRow(name) << QString::fromLatin1(formula) << QString::fromLatin1(shown) << true;
    };
    auto fails = [](const char *name, const char *formula, const QString &shown) {
        QTest::newRow(name) << QString::fromLatin1(formula) << shown << false;
    };

    ok("sum", "=A1+B1", "1.0");
    ok("whole numbers give doubles", "=1+2", "3.0");
    ok("negative operand in a product", "=A1*B1", "-6.0");
    // The operand must enter as (-2.0). Inserted without parentheses, -2.0^2 would be the negated
    // power and give -4.0.
    ok("negative operand under a power", "=B1^2", "4.0");
    ok("negated negative operand", "=-B1", "2.0");
    // The square of negative zero is positive zero, so the sign must be taken into the power and
    // not put in front of it.
    ok("negative zero under a power", "=B8^2", "0.0");
    ok("lower-case reference", "=a1+A2", "45.0");
    // 42 + 1000 + 1000 + 0.5: the referenced texts follow the number syntax of the library and not
    // that of the formula.
    ok("number syntax of referenced texts", "=A2+B2+A3+B3", "2042.5");
    // 5 + 3. If A1 were replaced inside A10 as well, a wrong number would arise; the next row
    // checks the same with the names in the other order.
    ok("label inside a longer label", "=A10+A1", "8.0");
    ok("longer label listed last", "=A1+A10", "8.0");
    ok("repeated reference", "=A1+A1*A1", "12.0");
    ok("plain QTableWidgetItem", "=C1*2", "14.0");
    // C3 shows 0.30 but is read as 0.30000000000000004, which makes the last digit visible after
    // the multiplication.
    ok("formula cell at full precision", "=C3*10", "3.0000000000000004");
    ok("formatted formula cell read unformatted", "=C2", "6.0");
    ok("blanks around", "  = A1+B1  ", "1.0");
    // A name counts as the label it begins with, so A1_x reads A1 and the sum is 3 + 3. The
    // shorter A1 must not be replaced inside it.
    ok("name with an underscore after a label", "=A1+A1_x", "6.0");
    ok("same, listed first", "=A1_x+A1", "6.0");
    ok("function of a reference", "=sqrt(A10-1)", "2.0");
    // LOG10 has the shape of a cell label too, but before a parenthesis it is the function:
    // log10(5*20) + 3 = 5.
    ok("function name beside references", "=LOG10(a10*20)+A1", "5.0");
    ok("shortest text of the result", "=B3/10000", "5e-05");

    // The formula sits in D12, so this reference is its own cell. It is reported under the
    // upper-case label in either spelling.
    fails("self-reference", "=D12+1", QStringLiteral("#ERR: D12 is self-referencing"));
    fails("lower-case self-reference", "=d12", QStringLiteral("#ERR: D12 is self-referencing"));
    fails("no item", "=A9", QStringLiteral("#ERR: A9 is empty"));
    // A cell outside the table is treated like a cell without an item, as is row zero with its
    // index of -1.
    fails("outside the table", "=Z99", QStringLiteral("#ERR: Z99 is empty"));
    fails("row zero", "=A0", QStringLiteral("#ERR: A0 is empty"));
    fails("row zero beyond the last column", "=Z0", QStringLiteral("#ERR: Z0 is empty"));
    fails("beyond the last column", "=E1", QStringLiteral("#ERR: E1 is empty"));
    // This label cannot be converted at all, so it is invalid and not merely empty. A1 before it
    // is read without trouble.
    fails("row beyond int", "=A1+A2147483649", QStringLiteral("#ERR: A2147483649 is invalid"));
    fails("name that is no label", "=A1+x", QStringLiteral("#ERR: X is invalid"));
    fails("comma", "=A4", QStringLiteral("#ERR: A4 is not a value"));
    fails("hexadecimal", "=B4", QStringLiteral("#ERR: B4 is not a value"));
    fails("double underscore", "=A5", QStringLiteral("#ERR: A5 is not a value"));
    fails("empty text", "=B5", QStringLiteral("#ERR: B5 is not a value"));
    fails("blanks", "=A6", QStringLiteral("#ERR: A6 is not a value"));
    fails("word", "=B6", QStringLiteral("#ERR: B6 is not a value"));
    fails("plain item word", "=C5", QStringLiteral("#ERR: C5 is not a value"));
    // The error text of C4 is read like any other word, so its own message is not passed on.
    fails("referenced error", "=C4", QStringLiteral("#ERR: C4 is not a value"));
    // References are read from left to right and the first failure ends the work, so Z99 is not
    // reported.
    fails("first failing argument decides", "=A4+Z99", QStringLiteral("#ERR: A4 is not a value"));
    // The expected message comes from evaluating the expression with the cell values put in,
    // because the references themselves were read successfully.
    fails("infinity", "=A7", errorText(quenth::evaluate(u"inf")));
    fails("not a number", "=B7+1", errorText(quenth::evaluate(u"nan+1")));
    fails("overflowing text", "=A8-A1", errorText(quenth::evaluate(u"inf-3.0")));
    // The argument shows how operands are inserted: 3 becomes 3.0, and the negative one becomes
    // (-2.0).
    fails("division by zero", "=A1/(B1+2)", errorText(quenth::evaluate(u"3.0/((-2.0)+2)")));
    fails("equals sign alone", "=", errorText(quenth::parse_expression(u"")));
    fails("blanks after the equals sign", "=  ", errorText(quenth::parse_expression(u"  ")));
    fails("syntax error", "=A1+", errorText(quenth::parse_expression(u"A1+")));
}

void TestCleverTableWidgetItem::formulas()
{
    QFETCH(QString, formula);
    QFETCH(QString, shown);
    QFETCH(bool, hasValue);

    CleverTableWidgetItem *item = cell("D12");
    item->setText(formula);
    QVERIFY(item->is_formula);
    QCOMPARE(item->displayText().toString(), shown);
    QCOMPARE(item->text(), shown);
    QCOMPARE(item->rawText(), formula);
    QCOMPARE(item->value.has_value(), hasValue);
    const std::optional<CleverTableWidgetItem::ResultPair> pair = item->formulaResult();
    QVERIFY(pair);
    QCOMPARE(pair->first, shown);
    QCOMPARE(pair->second, item->value);
    // The shown text is the shortest one that reads back to the stored number, so text and value
    // cannot drift apart.
    if (hasValue)
        QCOMPARE(quenth::shortest_number_text(*item->value), shown);
}

// Whole numbers below 10^16 enter an expression through a short path of their own; the result
// must still be the shortest text of the number read, at the edges of that path and beyond.
void TestCleverTableWidgetItem::referencedNumbersKeepTheirShortestText_data()
{
    QTest::addColumn<QString>("referenced");
    // 9007199254740993 is 2^53 + 1 and has no double of its own, and 9999999999999999 rounds up to
    // 1e16; the expected text must follow the double that was read, not the digits typed.
    for (const char *text : {"-0.0", "0", "1", "-1", "9999999999999998", "9999999999999999", "1e16", "-1e16",
                             "9007199254740992", "9007199254740993", "123456789012345.5", "0.1", "1e15", "1e-5"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestCleverTableWidgetItem::referencedNumbersKeepTheirShortestText()
{
    QFETCH(QString, referenced);
    // The same reader supplies the expected number, so the test checks how the number passes
    // through the expression and not how it is parsed.
    const std::optional<double> number = quenth::read_number(referenced);
    QVERIFY(number);

    put("A11", referenced);
    CleverTableWidgetItem *item = cell("D12");
    item->setText(QStringLiteral("=A11"));
    QCOMPARE(item->text(), quenth::shortest_number_text(*number));
    // The negated form shows whether the sign is kept apart: for -0.0 the result must be 0.0, and
    // for -1 it must be 1.0.
    item->setText(QStringLiteral("=-A11"));
    QCOMPARE(item->text(), quenth::shortest_number_text(-*number));
    item->setText(QStringLiteral("=A11^2"));
    QCOMPARE(item->text(), quenth::shortest_number_text(*number * *number));
}

void TestCleverTableWidgetItem::formulaStateAfterFailures()
{
    CleverTableWidgetItem *item = cell("D12");
    item->setText(QStringLiteral("=A1 + b1"));
    // The stored formula has lost the equals sign and the blanks, but keeps the case as typed, as
    // do the names.
    QCOMPARE(item->formulaText(), OptionalText(QStringLiteral("A1+b1")));
    QCOMPARE(item->args, std::optional<QStringList>(QStringList{QStringLiteral("A1"), QStringLiteral("b1")}));

    // A parser failure keeps the last parsed formula and its names.
    item->setText(QStringLiteral("=A1+*"));
    QVERIFY(item->result->startsWith(QLatin1String("#ERR: ")));
    QVERIFY(!item->value);
    QCOMPARE(item->formulaText(), OptionalText(QStringLiteral("A1+b1")));
    // The names of the last parsed formula guide the move, but the text comes from the new raw
    // text: A1 is found in it and moved, the rest stays.
    QCOMPARE(item->formulaOffset(1, 0), OptionalText(QStringLiteral("=A2+*")));

    // An argument failure stores the new formula.
    item->setText(QStringLiteral("=A9*2"));
    QCOMPARE(item->formulaText(), OptionalText(QStringLiteral("A9*2")));
    QCOMPARE(item->formulaResult(),
             std::optional<CleverTableWidgetItem::ResultPair>({QStringLiteral("#ERR: A9 is empty"), std::nullopt}));

    // Not a formula: nothing evaluated, nothing changed.
    CleverTableWidgetItem *plain = cell("D11");
    plain->setText(QStringLiteral("x"));
    // The direct call returns nothing, because the item decides by its own state and not by the
    // equals sign in the argument.
    QCOMPARE(plain->_calc_formula(QStringLiteral("=1")), std::optional<CleverTableWidgetItem::ResultPair>());
    QVERIFY(!plain->formula && !plain->args && !plain->result && !plain->value);
    QCOMPARE(plain->formulaText(), OptionalText());
}

void TestCleverTableWidgetItem::formulaOutsideATable()
{
    // The constructor evaluates as well. No table exists at that point, so this works for formulas
    // without cell references.
    const CleverTableWidgetItem constructed(QStringLiteral("=2*3"));
    QCOMPARE(constructed.text(), QStringLiteral("6.0"));
    QCOMPARE(constructed.displayText().toString(), QStringLiteral("6.0"));
    QCOMPARE(constructed.rawText(), QStringLiteral("=2*3"));

    CleverTableWidgetItem loose;
    loose.setText(QStringLiteral("=A1+1"));
    // Without a table there is no cell to find, which is reported like a missing item.
    QCOMPARE(loose.text(), QStringLiteral("#ERR: A1 is empty"));
    loose.setText(QStringLiteral("=pi*2"));
    // pi is a constant of the expression language and not a reference, so it needs no table.
    QCOMPARE(loose.value, std::optional<double>(quenth::pi * 2));
}

void TestCleverTableWidgetItem::formulasReadOneLevelDeep()
{
    CleverTableWidgetItem *d1 = cell("D1");
    CleverTableWidgetItem *d2 = cell("D2");
    d2->setText(QStringLiteral("1"));
    d1->setText(QStringLiteral("=D2+1"));
    QCOMPARE(d1->text(), QStringLiteral("2.0"));
    // The two cells now refer to each other. This is no error and no endless loop, because a
    // formula reads the stored result of D1, which is 2.0, and does not evaluate D1 again.
    d2->setText(QStringLiteral("=D1+1"));
    QCOMPARE(d2->text(), QStringLiteral("3.0"));
    QCOMPARE(d1->text(), QStringLiteral("2.0")); // no automatic recalculation
    // Setting the same text evaluates again, now with D2 at 3.0.
    d1->setText(QStringLiteral("=D2+1"));
    QCOMPARE(d1->text(), QStringLiteral("4.0"));
}

void TestCleverTableWidgetItem::formulaOfManyReferences()
{
    QTableWidget table(40, 2);
    QString formula = QStringLiteral("=");
    for (int row = 0; row < 40; ++row) {
        // The rows hold 1 to 39 and then -40, so that one operand is negative.
        const int number = row == 39 ? -40 : row + 1;
        table.setItem(row, 0, new CleverTableWidgetItem(QString::number(number)));
        formula += QStringLiteral("%1A%2").arg(row ? QStringLiteral("+") : QString()).arg(row + 1);
    }
    // 780 - 40 + (-40)^2 - 1: a negative operand under a power, and a name that only begins
    // with the label A1.
    formula += QStringLiteral("+A40^2-A1_x");
    auto *item = new CleverTableWidgetItem();
    table.setItem(0, 1, item);
    item->setText(formula);
    // The numbers 1 to 39 add up to 780; then 780 - 40 + 1600 - 1 = 2339.
    QCOMPARE(item->text(), QStringLiteral("2339.0"));
    // The 40 labels and A1_x. A40 occurs twice in the formula but is listed once.
    QCOMPARE(item->args->size(), 41);
}

// The normalised text of =log10(log10) is np.log10(log10): only the argument is a reference.
void TestCleverTableWidgetItem::functionNameIsNoReference()
{
    const CellIndex log10 = at("LOG10");
    // LOG10 is also a cell: column LOG has index 12*676 + 15*26 + 7 - 1 = 8508 and the row index
    // is 9. The table must reach that far.
    QTableWidget wide(log10.first + 1, log10.second + 1);
    wide.setItem(log10.first, log10.second, new CleverTableWidgetItem(QStringLiteral("100")));
    auto *item = new CleverTableWidgetItem();
    wide.setItem(0, 0, item);
    // With 100 in that cell, log10(100) is 2, and the last case multiplies it by the cell: 200.
    // The spelling of the function or the reference makes no difference.
    const std::pair<const char *, double> cases[] = {
        {"=log10(log10)", 2.0}, {"=log10(LOG10)", 2.0}, {"=Log10(log10)*log10", 200.0}};
    for (const auto &[formula, expected] : cases) {
        item->setText(QString::fromLatin1(formula));
        QCOMPARE(item->value, std::optional<double>(expected));
    }
}

void TestCleverTableWidgetItem::roleWritesInOrder_data()
{
    QTest::addColumn<QString>("text");
    // Here -1 means that no format is set; it is not passed to setFormat.
    QTest::addColumn<int>("dec");
    QTest::addColumn<QStringList>("writes");

    QTest::newRow("plain") << QStringLiteral("2.5") << -1 << QStringList{QStringLiteral("2.5")};
    QTest::newRow("plain under a format")
        << QStringLiteral("3.14159") << 2 << QStringList{QStringLiteral("3.14159"), QStringLiteral("3.14")};
    QTest::newRow("formula") << QStringLiteral("=A1*2") << -1
                             << QStringList{QStringLiteral("=A1*2"), QStringLiteral("6.0")};
    // The display is written three times: the raw text, the full result and the formatted result.
    // Listeners of the table see the steps in between.
    QTest::newRow("formula under a format")
        << QStringLiteral("=A1*2") << 2
        << QStringList{QStringLiteral("=A1*2"), QStringLiteral("6.0"), QStringLiteral("6.00")};
    // An error is not formatted, so the third write is absent.
    QTest::newRow("failing formula under a format")
        << QStringLiteral("=A9") << 2 << QStringList{QStringLiteral("=A9"), QStringLiteral("#ERR: A9 is empty")};
}

void TestCleverTableWidgetItem::roleWritesInOrder()
{
    QFETCH(QString, text);
    QFETCH(int, dec);
    QFETCH(QStringList, writes);

    CleverTableWidgetItem *item = cell("D12");
    // A starting text that differs from the expected ones makes the first write a real change; Qt
    // reports no change when the same data is set again.
    item->setText(QStringLiteral("start"));
    if (dec >= 0)
        item->setFormat(dec);
    QStringList seen;
    // Connected after the preparation, so the writes of the starting text and the format are not
    // recorded.
    connect(m_table, &QTableWidget::itemChanged, this, [&](QTableWidgetItem *changed) {
        QCOMPARE(changed, item);
        seen.append(changed->data(Qt::DisplayRole).toString());
    });
    // Counts the signals independently of the lambda, whose QCOMPARE leaves only the lambda when
    // it fails.
    QSignalSpy spy(m_table, &QTableWidget::itemChanged);
    item->setText(text);
    QCOMPARE(seen, writes);
    QCOMPARE(spy.count(), writes.size());

    // The same text again writes the same sequence: a formula is evaluated each time.
    if (item->is_formula) {
        seen.clear();
        item->setText(text);
        QCOMPARE(seen, writes);
    }
}

void TestCleverTableWidgetItem::traceLines_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("lines");

    // The argument list keeps the case as typed, while the lookup line uses the upper-case label.
    QTest::newRow("two references") << QStringLiteral("=A1+b2")
                                    << QStringList{QStringLiteral("Parsed formula: A1+b2, args: [\"A1\", \"b2\"]"),
                                                   QStringLiteral("label2index(A1) = (0, 0)"),
                                                   QStringLiteral("label2index(B2) = (1, 1)")};
    QTest::newRow("no references") << QStringLiteral("=2*3")
                                   << QStringList{QStringLiteral("Parsed formula: 2*3, args: []")};
    // A9 is looked up and found empty, which ends the evaluation, so there is no line for B6.
    QTest::newRow("empty and non-numeric references are traced")
        << QStringLiteral("=A9+B6")
        << QStringList{QStringLiteral("Parsed formula: A9+B6, args: [\"A9\", \"B6\"]"),
                       QStringLiteral("label2index(A9) = (8, 0)")};
    // The cell is recognised as its own before the trace line would be written.
    QTest::newRow("self-reference is not traced")
        << QStringLiteral("=A1+D12")
        << QStringList{QStringLiteral("Parsed formula: A1+D12, args: [\"A1\", \"D12\"]"),
                       QStringLiteral("label2index(A1) = (0, 0)")};
    QTest::newRow("invalid reference is not traced")
        << QStringLiteral("=x") << QStringList{QStringLiteral("Parsed formula: x, args: [\"x\"]")};
    QTest::newRow("row zero") << QStringLiteral("=A0")
                              << QStringList{QStringLiteral("Parsed formula: A0, args: [\"A0\"]"),
                                             QStringLiteral("label2index(A0) = (-1, 0)")};
    // The line about the parsed formula is written after parsing has succeeded, so a syntax error
    // leaves no trace.
    QTest::newRow("parser failure is not traced") << QStringLiteral("=(") << QStringList{};
}

void TestCleverTableWidgetItem::traceLines()
{
    QFETCH(QString, formula);
    QFETCH(QStringList, lines);

    CleverTableWidgetItem *item = cell("D12");
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        // Lives in its own block, so the previous handler is back before the second capture is
        // installed.
        DebugCapture capture;
        item->setText(formula);
        QCOMPARE(capture.lines(), lines);
    }
    {
        // The formula is evaluated again with the category off, and now no line may reach the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        DebugCapture capture;
        item->setText(formula);
        QCOMPARE(capture.lines(), QStringList());
    }
}

void TestCleverTableWidgetItem::traceLinesReachQtDebug()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    // Each announced message must arrive, or Qt Test reports a failure. This checks the texts
    // through the normal Qt output, without a handler of the test's own.
    QTest::ignoreMessage(QtDebugMsg, "Parsed formula: A1*B1, args: [\"A1\", \"B1\"]");
    QTest::ignoreMessage(QtDebugMsg, "label2index(A1) = (0, 0)");
    QTest::ignoreMessage(QtDebugMsg, "label2index(B1) = (0, 1)");
    cell("D12")->setText(QStringLiteral("=A1*B1"));
}

void TestCleverTableWidgetItem::sameTextsUnderAGermanLocale()
{
    const QLocale previousLocale;
    // Copied into a string, because a later call of setlocale may overwrite the buffer that the
    // pointer refers to.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A null result means the system lacks this locale. The test goes on, since the Qt default
    // locale alone is still worth checking.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        qWarning("de_DE.UTF-8 is not installed; only the Qt default locale is German");
    // Both locales are global to the process. The guard resets them even when a QCOMPARE returns
    // early, so later tests are not affected.
    auto restore = qScopeGuard([&] {
        std::setlocale(LC_ALL, previousC.c_str());
        QLocale::setDefault(previousLocale);
    });

    put("D1", QStringLiteral("2.5"))->setFormat(2);
    QCOMPARE(cell("D1")->displayText().toString(), QStringLiteral("2.50"));
    // A point as the decimal sign and no grouping, although German writes a comma.
    put("D2", QStringLiteral("1234567.125"))->setFormat(3, true);
    QCOMPARE(cell("D2")->displayText().toString(), QStringLiteral("1.235e+06"));
    // A decimal comma is no number even under a German locale, so the text stays unformatted.
    put("D3", QStringLiteral("2,5"))->setFormat(2);
    QCOMPARE(cell("D3")->displayText().toString(), QStringLiteral("2,5"));

    // 2.5 * 0.5, read from the text of D1 and written with a point.
    CleverTableWidgetItem *item = put("D12", QStringLiteral("=D1*B3"));
    QCOMPARE(item->text(), QStringLiteral("1.25"));
    item->setText(QStringLiteral("=C3*10"));
    QCOMPARE(item->text(), QStringLiteral("3.0000000000000004"));
    item->setFormat(4);
    QCOMPARE(item->displayText().toString(), QStringLiteral("3.0000"));
    // The four decimals set above still apply to the display, while text() gives 1000 * 1000 in
    // its shortest form.
    item->setText(QStringLiteral("=A3*B2"));
    QCOMPARE(item->displayText().toString(), QStringLiteral("1000000.0000"));
    QCOMPARE(item->text(), QStringLiteral("1000000.0"));
}

// Table widgets need a full QApplication, which this macro creates in a build with widgets.
QTEST_MAIN(TestCleverTableWidgetItem)
#include "tst_clevertablewidgetitem.moc"

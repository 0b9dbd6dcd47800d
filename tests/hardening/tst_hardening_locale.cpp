// Formulas, number reading, number texts and display formats give the same texts under locales
// with a decimal comma, other digits or other case rules as under "C".

#include "checks.h"

#include <quenth/quenth.h>
#include <tamsel/smartcell/clevertablewidgetitem.h>

#include <QLocale>
#include <QTableWidget>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace {

// Turns a refused reading into the text "none", so that the list keeps its length and a text
// refused under one locale but read under another shows up as a difference.
QString describe(const std::optional<double> &value)
{
    return value ? quenth::shortest_number_text(*value) : QStringLiteral("none");
}

// Every text that the number and formula code produces for a fixed set of inputs.
QStringList observableTexts()
{
    QStringList out;
    const double values[] = {0.0,  -0.0,   1.5,  -2.25,   1234567.875, 0.1 + 0.2,
                             1e-5, 2.5e-5, 1e16, 1.5e300, 5e-324,      std::numeric_limits<double>::infinity()};
    // Each value adds seven texts: the shortest one, then a plain and a scientific one for 0, 2
    // and 7 decimals.
    for (double value : values) {
        out << quenth::shortest_number_text(value);
        for (int dec : {0, 2, 7})
            out << quenth::format_number(value, dec, false) << quenth::format_number(value, dec, true);
    }
    for (const char *text : {"1.5", "1,5", " 42 ", "1_000", "1e3", "-.5E-2", "1.234,5", "1 000", "inf",
                             "\xd9\xa1\xd9\xab\xd9\xa5", "\xd9\xa1\xd9\xa5"})
        out << describe(quenth::read_number(QString::fromUtf8(text)));
    for (const char *text : {"1.5*2+pi", "sin(0.5)/3", "2^0.5", "1e3/7", "-0.1-0.2"}) {
        const auto value = quenth::evaluate(QString::fromLatin1(text));
        // A refused formula adds its error message, so the wording of errors is compared across
        // locales as well.
        out << (value ? quenth::shortest_number_text(*value) : value.error().message);
    }
    const auto parsed = quenth::parse_expression(u"a1 + Sin(b2) * i3 ** 2", false);
    out << (parsed ? parsed->expression + QLatin1Char('|') + parsed->args.join(QLatin1Char(','))
                   : parsed.error().message);

    QTableWidget table(3, 3);
    const char *const cells[] = {"2.5", "1_000", "=A1*B1/3", "=a1/7", "i", "=sum", " 1e-3 ", "=C1", "=B3*1,5"};
    for (int i = 0; i < 9; ++i) {
        auto *item = new CleverTableWidgetItem;
        // The item joins the table before it gets its text, because formulas such as "=A1*B1/3"
        // refer to other cells of that table. The table owns the item from here on. Index 5 lands
        // in row 1, column 2.
        table.setItem(i / 3, i % 3, item);
        item->setText(QString::fromLatin1(cells[i]));
    }
    // Runs only after every cell is filled, so that "=B3*1,5" and the other references meet their
    // final neighbours. The second setFormat replaces the first without a reset in between.
    for (int i = 0; i < 9; ++i) {
        auto *item = dynamic_cast<CleverTableWidgetItem *>(table.item(i / 3, i % 3));
        out << item->text() << item->displayText().toString();
        item->setFormat(3);
        out << item->displayText().toString();
        item->setFormat(2, true);
        out << item->displayText().toString();
        out << item->formulaOffset(1, 1).value_or(QStringLiteral("none"));
    }
    CleverTableWidgetItem labels;
    for (const char *label : {"i1", "I1", "zz10", "ii\xd9\xa1\xd9\xa2"}) {
        const auto index = labels.label2index(QString::fromUtf8(label));
        out << (index ? QStringLiteral("%1,%2").arg(index->first).arg(index->second) : QStringLiteral("none"));
    }
    out << labels.index2label(8, 8).value_or(QString()) << labels.index2label(12345, 700).value_or(QString());
    return out;
}

// Switches the C library's locale and Qt's default locale together for the life of the object and
// puts both back at its end. Both are state of the whole process, so scopes must end in reverse
// order of their start.
class LocaleScope {
public:
    // setlocale with a null name only asks for the current one. The answer is copied into a
    // std::string, because a later setlocale call may overwrite the storage it points to.
    explicit LocaleScope(const char *name) : m_previousC(std::setlocale(LC_ALL, nullptr)), m_previousQt(QLocale())
    {
        // A null result means that the C library doesn't have this locale and has kept the old
        // one.
        m_active = std::setlocale(LC_ALL, name) != nullptr;
        // Qt gets the name without its encoding: "de_DE.UTF-8" becomes "de_DE".
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
    }
    ~LocaleScope()
    {
        std::setlocale(LC_ALL, m_previousC.c_str());
        QLocale::setDefault(m_previousQt);
    }
    bool active() const { return m_active; }

private:
    std::string m_previousC;
    QLocale m_previousQt;
    bool m_active = false;
};

} // namespace

class HardeningLocale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { hardening::silenceDebugOutput(); }

    void sameTextsAsUnderC_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("cDecimal"); // what printf of 1.5 writes there: proves the locale bites
        QTest::newRow("German") << QByteArray("de_DE.UTF-8") << QStringLiteral("1,5");
        QTest::newRow("French") << QByteArray("fr_FR.UTF-8") << QStringLiteral("1,5");
        QTest::newRow("Turkish case rules") << QByteArray("tr_TR.UTF-8") << QStringLiteral("1,5");
        // The empty text switches off the printf check for this row.
        QTest::newRow("Egyptian Arabic digits") << QByteArray("ar_EG.UTF-8") << QString();
    }
    void sameTextsAsUnderC()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, cDecimal);
        QStringList reference;
        {
            // The inner block ends this scope before the locale under test is set, so the two
            // never overlap; only the list of texts outlives it.
            LocaleScope c("C");
            QLocale::setDefault(QLocale::c());
            reference = observableTexts();
        }
        LocaleScope scope(locale.constData());
        if (!scope.active())
            QSKIP("locale not installed (Debian: locales-all)");
        if (!cDecimal.isEmpty()) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
            QCOMPARE(QString::fromLatin1(buffer), cDecimal);
        }
        QCOMPARE(observableTexts(), reference);
    }
};

QTEST_MAIN(HardeningLocale)
#include "tst_hardening_locale.moc"

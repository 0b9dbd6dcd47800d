// The interface languages: the English catalogue covers every text the form translates, the
// catalogues hold no translation the sources have lost, and the window follows a language change
// at run time.
#include "comparedialog.h"
#include "fitpanel.h"
#include "language.h"
#include "plotpanel.h"
#include "widget.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>

// Checks the interface translations from three sides: the catalogues themselves, the parsing of
// language names and arguments, and live windows whose texts are compared after each switch. Each
// _data slot fills a table, and Qt Test runs the slot of the same name once per row. The installed
// language belongs to the one application object and outlives a slot, and slots run in the order
// declared here. So switchesAtRunTime relies on no earlier slot leaving a language installed,
// since it expects a Chinese window at the start, while the two slots after it set the language
// they need first.
class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void catalogueCoversTheForm();
    void cataloguesLoseNoTranslation_data();
    void cataloguesLoseNoTranslation();
    void languageFromName_data();
    void languageFromName();
    void languageArgument_data();
    void languageArgument();
    void switchesAtRunTime();
    void qtDialogsFollowTheLanguage();
    void comparedModelsAreRenamed();
};

namespace {

// Answers nothing and notes every text asked for, with its context.
class RecordingTranslator : public QTranslator {
public:
    // The null string tells Qt that this translator has no answer, so the lookup goes on to the
    // next one and ends at the source text. The window being built therefore looks as it would
    // without the recorder.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // The bytes are copied, so the entries outlive the window that asked for them. A text
        // requested twice under one context is kept once.
        if (context && source)
            asked.insert({QByteArray(context), QByteArray(source)});
        return QString();
    }
    // A translator with no catalogue loaded counts as empty, and installTranslator returns false
    // for an empty one, which would fail the check on installing the recorder.
    bool isEmpty() const override { return false; }
    // Mutable because translate is const in QTranslator, yet has to add to the set.
    mutable QSet<QPair<QByteArray, QByteArray>> asked;
};

} // namespace

void TestLanguage::catalogueCoversTheForm()
{
    RecordingTranslator recorder;
    QVERIFY(QCoreApplication::installTranslator(&recorder));
    {
        // The recorder must be installed before this constructor runs, or the form's requests pass
        // unseen. The inner block destroys the window before the recorder is removed, so the
        // language change sent on removal no longer reaches it.
        Widget window; // setupUi runs retranslateUi
    }
    QCoreApplication::removeTranslator(&recorder);

    QTranslator english;
    // The catalogue is loaded but not installed. Asking it directly gives an empty string for an
    // unknown text, where the application's lookup would fall back to the source text and hide the
    // gap.
    QVERIFY(english.load(tamsel::app::english_catalogue.toString()));
    int formTexts = 0;
    QStringList missing;
    for (const auto &[context, source] : std::as_const(recorder.asked)) {
        // Texts that other classes, Qt's own among them, requested while the window was built are
        // not the form's and are left out of the count.
        if (context != "Widget")
            continue;
        ++formTexts;
        if (english.translate(context.constData(), source.constData()).isEmpty())
            missing.append(QString::fromUtf8(source));
    }
    // Without this floor the test would pass with nothing recorded, because the list of missing
    // texts would be empty too.
    QVERIFY2(formTexts > 50, "the form's texts were not seen");
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String(" | "))));
}

void TestLanguage::cataloguesLoseNoTranslation_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << QStringLiteral("tamsel_en.ts");
    QTest::newRow("Chinese") << QStringLiteral("tamsel_zh.ts");
}

// lupdate marks a translation vanished when the sources no longer have its text in its context:
// the text was removed, or its call moved it to another context (a helper lupdate cannot follow).
// The application no longer shows such a translation.
void TestLanguage::cataloguesLoseNoTranslation()
{
    QFETCH(QString, file);
    // Reads the .ts source rather than a compiled catalogue, because the vanished and obsolete
    // marks exist only there. The macro has to be a string literal, as it is joined to the slash
    // at compile time.
    QFile catalogue(QStringLiteral(TAMSEL_CATALOGUE_DIR "/") + file);
    QVERIFY2(catalogue.open(QIODevice::ReadOnly), qPrintable(catalogue.fileName()));
    QXmlStreamReader xml(&catalogue);
    QString context;
    QString source;
    QStringList lost;
    int messages = 0;
    // Context and source carry over between rounds: a .ts file gives the context's name before its
    // messages and each source before its translation. On reaching a translation, both variables
    // therefore describe it. A vanished "Load" in context Widget is listed as "Widget: Load".
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            ++messages;
            const auto type = xml.attributes().value(QLatin1String("type"));
            if (type == u"vanished" || type == u"obsolete")
                lost.append(context + QStringLiteral(": ") + source);
        }
    }
    // Malformed XML also ends the loop, so without this check a truncated catalogue would pass on
    // the strength of its intact part.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(messages > 0);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1String(" | "))));
}

void TestLanguage::languageFromName_data()
{
    using tamsel::app::Language;
    QTest::addColumn<QString>("name");
    // An empty optional is the expected answer for a name that stands for no supported language.
    QTest::addColumn<std::optional<Language>>("expected");
    QTest::newRow("en") << QStringLiteral("en") << std::optional(Language::English);
    QTest::newRow("upper case") << QStringLiteral("ZH") << std::optional(Language::Chinese);
    // Letter case is ignored, as the row above shows, but the whole name has to match: "en_US" is
    // not cut down to "en".
    QTest::newRow("region") << QStringLiteral("en_US") << std::optional<Language>();
    QTest::newRow("empty") << QString() << std::optional<Language>();
}

void TestLanguage::languageFromName()
{
    QFETCH(QString, name);
    QFETCH(std::optional<tamsel::app::Language>, expected);
    QCOMPARE(tamsel::app::languageFromName(name), expected);
}

void TestLanguage::languageArgument_data()
{
    using tamsel::app::Language;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<Language>>("expected");
    QTest::newRow("separate value") << QStringList{QStringLiteral("--load"), QStringLiteral("a.csv"),
                                                   QStringLiteral("--lang"), QStringLiteral("zh")}
                                    << std::optional(Language::Chinese);
    QTest::newRow("joined value") << QStringList{QStringLiteral("--lang=en")} << std::optional(Language::English);
    QTest::newRow("single dash") << QStringList{QStringLiteral("-lang"), QStringLiteral("zh")}
                                 << std::optional(Language::Chinese);
    QTest::newRow("no value") << QStringList{QStringLiteral("--lang")} << std::optional<Language>();
    QTest::newRow("unknown language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr")}
                                      << std::optional<Language>();
    // A bare "--" ends the options, so what follows is plain arguments even when it looks like the
    // language option.
    QTest::newRow("after --") << QStringList{QStringLiteral("--"), QStringLiteral("--lang"), QStringLiteral("zh")}
                              << std::optional<Language>();
}

void TestLanguage::languageArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<tamsel::app::Language>, expected);
    QCOMPARE(tamsel::app::languageArgument(arguments), expected);
}

void TestLanguage::switchesAtRunTime()
{
    Widget window;
    window.show();
    auto *load = window.findChild<QToolButton *>(QStringLiteral("loadBtn"));
    auto *expression = window.findChild<QLineEdit *>(QStringLiteral("funcInput"));
    // No language has been set yet, so this is the form's own source text.
    QCOMPARE(load->text(), QStringLiteral("加载"));
    // Text typed by the user is not a translation and must survive each retranslation unchanged.
    expression->setText(QStringLiteral("a1*x+b1"));

    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::English));
    // Qt posts the language change to the top-level windows, so the new text shows only after the
    // event loop has run. Once the button has changed, the later comparisons need no wait of their
    // own.
    QTRY_COMPARE(load->text(), QStringLiteral("Load"));
    QCOMPARE(expression->text(), QStringLiteral("a1*x+b1"));

    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::Chinese));
    QTRY_COMPARE(load->text(), QStringLiteral("加载"));
    QCOMPARE(expression->text(), QStringLiteral("a1*x+b1"));

    // So do the window's own widgets beside the form's, and its title, which the form resets.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sigmaLabel"))->text(), QStringLiteral("σ(列)"));
    QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("sigmaDataBox"))->itemText(0), QStringLiteral("无"));
    // The "[*]" is Qt's placeholder for the modified mark; windowTitle returns it as written.
    QCOMPARE(window.windowTitle(), QStringLiteral("tamsel — 曲线拟合[*]"));
    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::English));
    QTRY_COMPARE(window.findChild<QLabel *>(QStringLiteral("sigmaLabel"))->text(), QStringLiteral("σ"));
    QCOMPARE(window.windowTitle(), QStringLiteral("tamsel — curve fitting[*]"));
    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::Chinese));
    QTRY_COMPARE(load->text(), QStringLiteral("加载"));

    // The panels' own messages follow the language too.
    window.findChild<QToolButton *>(QStringLiteral("curveBtn"))->click();
    // The click runs its handler before it returns, so the message can be read at once. It appears
    // because no fit has been made in this window.
    QCOMPARE(window.findChild<PlotPanel *>()->statusLabel()->text(),
             QStringLiteral("尚无拟合曲线：请先在输出页计算系数。"));
}

// Qt's own dialogs and buttons (message boxes, the file dialog) speak the window's language.
void TestLanguage::qtDialogsFollowTheLanguage()
{
    QVERIFY2(!tamsel::app::qtCataloguePath(tamsel::app::Language::Chinese).isEmpty(),
             "Qt's Chinese catalogue is missing: install qt6-translations-l10n");
    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::Chinese));
    // Built after the switch, because the box takes its button texts when the buttons are created.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Save | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));

    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::English));
    // English is the source language of these texts, so they come back unchanged whether or not a
    // catalogue holds them. A Chinese translator left installed would show up here.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Open"));
}

// The comparison dialog names its models in the new language too, in the list and in the ranking
// it already shows.
void TestLanguage::comparedModelsAreRenamed()
{
    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::English));
    Widget window;
    window.show();
    // The expression has to be in place before the dialog is opened, since the custom candidate
    // carries it in its name.
    window.findChild<QLineEdit *>(QStringLiteral("funcInput"))->setText(QStringLiteral("a*x+b"));
    window.findChild<QToolButton *>(QStringLiteral("compareModelsBtn"))->click();
    auto *dialog = window.findChild<ModelComparisonDialog *>();
    QVERIFY(dialog);
    // Candidates are picked by the label shown in the current language, which is why English was
    // set at the start.
    dialog->choose({QStringLiteral("custom y = a*x+b"), QStringLiteral("polynomial of degree 2")});
    // The spy is connected before the click so that no signal can slip past between starting the
    // comparison and listening for it.
    QSignalSpy finished(window.findChild<FitPanel *>(), &FitPanel::comparisonFinished);
    dialog->findChild<QPushButton *>(QStringLiteral("compareBtn"))->click();
    QVERIFY(finished.wait(20000));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("candidateList"));
    auto *ranking = dialog->findChild<QTableWidget *>(QStringLiteral("comparisonTable"));
    QCOMPARE(ranking->rowCount(), 2);
    // Collects the names as a set, because the order of the ranking is not what is tested. Each
    // call reads the table afresh, so the same lambda serves both languages.
    const auto rankedNames = [ranking] {
        QSet<QString> names;
        for (int row = 0; row < ranking->rowCount(); ++row)
            names.insert(ranking->item(row, 1)->text());
        return names;
    };

    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::Chinese));
    QTRY_COMPARE(list->item(0)->text(), QStringLiteral("自定义 y = a*x+b"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("2 次多项式"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(rankedNames(), (QSet<QString>{QStringLiteral("自定义 y = a*x+b"), QStringLiteral("2 次多项式")}));
    QVERIFY(tamsel::app::setLanguage(*qApp, tamsel::app::Language::English));
    QTRY_COMPARE(list->item(2)->text(), QStringLiteral("polynomial of degree 2"));
    QCOMPARE(rankedNames(),
             (QSet<QString>{QStringLiteral("custom y = a*x+b"), QStringLiteral("polynomial of degree 2")}));
    // A model taken over after the change is still the one chosen.
    dialog->choose({QStringLiteral("polynomial of degree 2")});
    QCOMPARE(dialog->chosenCandidates().size(), std::size_t(1));
    // The degree shows that the label led to the right model, which the count alone would not.
    QCOMPARE(dialog->chosenCandidates().front().request.degree, 2);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"

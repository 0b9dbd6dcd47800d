// The two catalogues stay complete: every host text (English source) has a Chinese translation,
// every form text (Chinese source, context "Widget") an English one. lupdate runs here over the
// sources into copies of the committed catalogues, as the update target would, so a new tr() text
// fails this test even while nobody has run the update; texts gone from the sources do not count.
// Texts that read the same in both languages are listed in app/i18n/same_in_every_language.txt.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();
    void placeholdersSurvive_data();
    void placeholdersSurvive();
    void translationsAreInTheirLanguage_data();
    void translationsAreInTheirLanguage();
    void otherLanguageLeftAlone_data();
    void otherLanguageLeftAlone();
    void exemptionsNameLiveTexts();

private:
    QTemporaryDir m_updated; // the copies lupdate brings up to date
};

namespace {

const QString form_context = QStringLiteral("Widget");

struct Message {
    QString context;
    QString source;
    QString type; // empty when finished; "unfinished", "vanished" or "obsolete"
    QStringList translations; // one per plural form
    bool live() const { return type != QLatin1String("vanished") && type != QLatin1String("obsolete"); }
    bool finished() const { return type.isEmpty(); }
    bool isFormText() const { return context == form_context; }
    bool translated() const
    {
        return !translations.isEmpty()
            && std::none_of(translations.begin(), translations.end(), [](const QString &t) { return t.isEmpty(); });
    }
    QString name() const { return context + QLatin1String(" | ") + source; }
};

Message readMessage(QXmlStreamReader &xml, const QString &context)
{
    Message message;
    message.context = context;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("source")) {
            message.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            QString text; // of a message without plural forms
            while (xml.readNext() != QXmlStreamReader::EndElement && !xml.atEnd()) {
                if (xml.isCharacters())
                    text += xml.text();
                else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    message.translations.append(xml.readElementText());
                else if (xml.isStartElement())
                    xml.skipCurrentElement();
            }
            if (message.translations.isEmpty())
                message.translations.append(text);
        } else {
            xml.skipCurrentElement();
        }
    }
    return message;
}

// The messages of a .ts file, in its order.
QList<Message> readCatalogue(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            messages.append(readMessage(xml, context));
    }
    if (xml.hasError())
        *error = QStringLiteral("%1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
    return messages;
}

// The exemption list: "context | source" lines, '#' starts a comment line.
QSet<QString> readExemptions(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return {};
    }
    QSet<QString> names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        names.insert(line);
    }
    return names;
}

// Qt's argument markers (%1 to %99, %L1 for a localised number) and the plural count %n.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%L?(?:[1-9][0-9]?|n)"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

bool hasHan(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(),
                       [](uint c) { return QChar::script(char32_t(c)) == QChar::Script_Han; });
}

// Three English words in a row: a sentence, or part of one, left in a Chinese text.
bool hasEnglishPhrase(const QString &text)
{
    static const QRegularExpression phrase(QStringLiteral("[A-Za-z]{2,}(?:[ ,;:']+[A-Za-z]{2,}){2,}"));
    return phrase.match(text).hasMatch();
}

QString listed(const QStringList &names)
{
    return QLatin1String("\n  ") + names.join(QLatin1String("\n  "));
}

struct Catalogues {
    QList<Message> chinese; // tamsel_zh.ts after the update
    QList<Message> english; // tamsel_en.ts after the update
    QSet<QString> same_in_every_language;
};
Catalogues catalogues;

const QList<Message> &catalogueNamed(const QString &name)
{
    return name == QLatin1String("zh") ? catalogues.chinese : catalogues.english;
}

// The messages a catalogue exists for: the host's in the Chinese one, the form's in the English
// one; both files hold every text of the sources.
QList<Message> ownTexts(const QString &name)
{
    QList<Message> own;
    const bool form = name == QLatin1String("en");
    for (const Message &message : catalogueNamed(name))
        if (message.live() && message.isFormText() == form)
            own.append(message);
    return own;
}

void addCatalogueRows()
{
    QTest::addColumn<QString>("catalogue");
    QTest::newRow("Chinese, host texts") << QStringLiteral("zh");
    QTest::newRow("English, form texts") << QStringLiteral("en");
}

bool exempt(const Message &message)
{
    return catalogues.same_in_every_language.contains(message.name());
}

} // namespace

void TestCatalogues::initTestCase()
{
    QVERIFY(m_updated.isValid());
    const QDir committed(QStringLiteral(TAMSEL_CATALOGUE_DIR));
    const QStringList files{QStringLiteral("tamsel_zh.ts"), QStringLiteral("tamsel_en.ts")};
    QStringList copies;
    for (const QString &file : files) {
        copies.append(m_updated.filePath(file));
        QVERIFY2(QFile::copy(committed.filePath(file), copies.last()), qPrintable(committed.filePath(file)));
    }

    QProcess lupdate;
    lupdate.setProgram(QStringLiteral(TAMSEL_LUPDATE));
    lupdate.setArguments(QStringList{QStringLiteral("-project"), QStringLiteral(TAMSEL_LUPDATE_PROJECT),
                                     QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-silent"),
                                     QStringLiteral("-ts")}
                         + copies);
    lupdate.start();
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.program() + QLatin1Char(' ') + lupdate.errorString()));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());

    QString error;
    catalogues.chinese = readCatalogue(copies.at(0), &error);
    QVERIFY2(error.isEmpty(), qPrintable(copies.at(0) + QLatin1String(": ") + error));
    catalogues.english = readCatalogue(copies.at(1), &error);
    QVERIFY2(error.isEmpty(), qPrintable(copies.at(1) + QLatin1String(": ") + error));
    catalogues.same_in_every_language =
        readExemptions(committed.filePath(QStringLiteral("same_in_every_language.txt")), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // lupdate found the texts at all: a broken project file would make every check below vacuous.
    QVERIFY2(!ownTexts(QStringLiteral("zh")).isEmpty(), "lupdate found no host texts");
    QVERIFY2(!ownTexts(QStringLiteral("en")).isEmpty(), "lupdate found no form texts");
}

void TestCatalogues::everyTextIsTranslated_data()
{
    addCatalogueRows();
}

// A text that is unfinished, or finished but empty, shows in the source language.
void TestCatalogues::everyTextIsTranslated()
{
    QFETCH(QString, catalogue);
    QStringList missing;
    for (const Message &message : ownTexts(catalogue))
        if (!exempt(message) && !(message.finished() && message.translated()))
            missing.append(message.name());
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 texts without a finished translation in tamsel_%2.ts "
                                       "(run the update_translations target and translate them):%3")
                            .arg(missing.size())
                            .arg(catalogue, listed(missing))));
}

void TestCatalogues::placeholdersSurvive_data()
{
    addCatalogueRows();
}

// A translation that loses %2 shows the raw marker or drops a value; one that invents %3 shows
// it to the user.
void TestCatalogues::placeholdersSurvive()
{
    QFETCH(QString, catalogue);
    QStringList broken;
    for (const Message &message : ownTexts(catalogue)) {
        const QStringList expected = placeholders(message.source);
        for (const QString &translation : message.translations)
            if (!translation.isEmpty() && placeholders(translation) != expected)
                broken.append(message.name() + QLatin1String(" => ") + translation);
    }
    QVERIFY2(broken.isEmpty(), qPrintable(QLatin1String("placeholders differ:") + listed(broken)));
}

void TestCatalogues::translationsAreInTheirLanguage_data()
{
    addCatalogueRows();
}

// A translation copied from its source, or left half in English, reads as translated to lupdate
// and to the test above.
void TestCatalogues::translationsAreInTheirLanguage()
{
    QFETCH(QString, catalogue);
    const bool chinese = catalogue == QLatin1String("zh");
    QStringList wrong;
    for (const Message &message : ownTexts(catalogue)) {
        if (chinese && exempt(message))
            continue;
        for (const QString &translation : message.translations) {
            if (translation.isEmpty())
                continue;
            const bool fine = chinese ? hasHan(translation) && !hasEnglishPhrase(translation) : !hasHan(translation);
            if (!fine)
                wrong.append(message.name() + QLatin1String(" => ") + translation);
        }
    }
    QVERIFY2(wrong.isEmpty(),
             qPrintable(QStringLiteral("translations not in the catalogue's language "
                                       "(a text that reads the same in both belongs in same_in_every_language.txt):%1")
                            .arg(listed(wrong))));
}

void TestCatalogues::otherLanguageLeftAlone_data()
{
    addCatalogueRows();
}

// lrelease compiles unfinished translations too: a Chinese "translation" of a form text would
// replace the form's own Chinese text, an English one of a host text its English source.
void TestCatalogues::otherLanguageLeftAlone()
{
    QFETCH(QString, catalogue);
    const bool form = catalogue == QLatin1String("zh");
    QStringList replaced;
    for (const Message &message : catalogueNamed(catalogue))
        if (message.isFormText() == form)
            for (const QString &translation : message.translations)
                if (!translation.isEmpty() && translation != message.source)
                    replaced.append(message.name() + QLatin1String(" => ") + translation);
    QVERIFY2(replaced.isEmpty(), qPrintable(QLatin1String("source texts replaced:") + listed(replaced)));
}

// An entry for a text that is gone would let its successor through unnoticed.
void TestCatalogues::exemptionsNameLiveTexts()
{
    QSet<QString> live;
    for (const Message &message : ownTexts(QStringLiteral("zh")))
        live.insert(message.name());
    QStringList stale;
    for (const QString &name : std::as_const(catalogues.same_in_every_language))
        if (!live.contains(name))
            stale.append(name);
    stale.sort();
    QVERIFY2(stale.isEmpty(),
             qPrintable(QLatin1String("same_in_every_language.txt names texts the sources no "
                                      "longer have:")
                        + listed(stale)));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"

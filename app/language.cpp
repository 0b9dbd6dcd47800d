/*
 * Picks the interface language from an argument, a name or a locale, and swaps the translators
 * installed in the application to match it. No state is kept here: each installed translator is a
 * child of the application object and is found again by its object name. Switching handles Qt's
 * own texts first and then the program's catalogue, and only the latter decides the result
 * reported to the caller.
 */
#include "language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tamsel::app {

namespace {

constexpr QLatin1String translator_name("tamselCatalogue");
constexpr QLatin1String qt_translator_name("qtCatalogue");

QTranslator *installedCatalogue(QCoreApplication &app, QLatin1String name = translator_name)
{
    return app.findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly);
}

// Qt's own texts (the buttons of message boxes, the file dialog, the context menus of text
// fields) in the language of the window; English needs none, it is Qt's source language.
void setQtCatalogue(QCoreApplication &app, Language language)
{
    const QString wanted = language == Language::Chinese ? qtCataloguePath(language) : QString();
    QTranslator *installed = installedCatalogue(app, qt_translator_name);
    // An empty path means that no Qt catalogue is wanted, so it must fall through to the removal
    // below.
    if (installed && installed->filePath() == wanted && !wanted.isEmpty())
        return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    if (wanted.isEmpty())
        return;
    auto *catalogue = new QTranslator(&app);
    if (!catalogue->load(wanted)) {
        delete catalogue;
        return;
    }
    catalogue->setObjectName(qt_translator_name);
    QCoreApplication::installTranslator(catalogue);
}

} // namespace

std::optional<Language> languageFromName(QStringView name)
{
    if (name.compare(u"en", Qt::CaseInsensitive) == 0)
        return Language::English;
    if (name.compare(u"zh", Qt::CaseInsensitive) == 0)
        return Language::Chinese;
    return std::nullopt;
}

Language languageForLocale(const QLocale &locale)
{
    // Compares the language alone, so zh_TW and zh_CN both give Chinese.
    return locale.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

std::optional<Language> languageArgument(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        // The first option that has a value decides, even if its name is unknown; a trailing
        // "--lang" without one matches nothing and leaves the result empty.
        if ((argument == QLatin1String("--lang") || argument == QLatin1String("-lang")) && i + 1 < arguments.size())
            return languageFromName(arguments[i + 1]);
        for (const QLatin1String prefix : {QLatin1String("--lang="), QLatin1String("-lang=")})
            if (argument.startsWith(prefix))
                return languageFromName(QStringView(argument).mid(prefix.size()));
    }
    return std::nullopt;
}

QString qtCataloguePath(Language language)
{
    if (language != Language::Chinese)
        return QString();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Loaded only to learn the resolved file name, which setQtCatalogue compares with that of the
    // installed translator.
    QTranslator probe;
    // qtbase holds the texts of the widgets and dialogs the window uses.
    return probe.load(QStringLiteral("qtbase_zh_CN"), folder) ? probe.filePath() : QString();
}

bool setLanguage(QCoreApplication &app, Language language)
{
    setQtCatalogue(app, language);
    const QString path = (language == Language::English ? english_catalogue : chinese_catalogue).toString();
    QTranslator *installed = installedCatalogue(app);
    if (installed && installed->filePath() == path)
        return true;
    // Loaded before the old catalogue is removed, so that a failure leaves the old one in place.
    auto *catalogue = new QTranslator(&app);
    if (!catalogue->load(path)) {
        delete catalogue;
        return false;
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Without this name the next switch could not find the translator to replace it.
    catalogue->setObjectName(translator_name);
    return QCoreApplication::installTranslator(catalogue);
}

} // namespace tamsel::app

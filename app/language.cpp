#include "language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace tamsel::app {

namespace {

constexpr QLatin1String translator_name("tamselCatalogue");

QTranslator *installedCatalogue(QCoreApplication &app)
{
    return app.findChild<QTranslator *>(translator_name, Qt::FindDirectChildrenOnly);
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
    return locale.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

bool setLanguage(QCoreApplication &app, Language language)
{
    const QString path = (language == Language::English ? english_catalogue : chinese_catalogue).toString();
    QTranslator *installed = installedCatalogue(app);
    if (installed && installed->filePath() == path)
        return true;
    auto *catalogue = new QTranslator(&app);
    if (!catalogue->load(path)) {
        delete catalogue;
        return false;
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    catalogue->setObjectName(translator_name);
    return QCoreApplication::installTranslator(catalogue);
}

} // namespace tamsel::app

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
    QTranslator *installed = installedCatalogue(app);
    if (language == Language::Chinese) {
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
        }
        return true;
    }
    if (installed)
        return true;
    auto *catalogue = new QTranslator(&app);
    catalogue->setObjectName(translator_name);
    if (!catalogue->load(english_catalogue.toString())) {
        delete catalogue;
        return false;
    }
    return QCoreApplication::installTranslator(catalogue);
}

} // namespace tamsel::app

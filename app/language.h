#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class QCoreApplication;
class QLocale;

namespace tamsel::app {

// The interface languages: the form's own Chinese texts, or the English catalogue.
enum class Language { Chinese, English };

// "en" or "zh" (any letter case), as given to --lang.
std::optional<Language> languageFromName(QStringView name);
// Chinese for Chinese locales, English for every other.
Language languageForLocale(const QLocale &locale);
// The language that --lang (also -lang, --lang=X) names among command-line `arguments`, before
// they are read in full: the help and the errors of reading them are in that language. Nothing
// when the option is absent or names no language; arguments after "--" are no options.
std::optional<Language> languageArgument(const QStringList &arguments);

// Resource paths of the compiled catalogues: the English one translates the form's Chinese texts,
// the Chinese one the messages of the window's panels (the form's texts are Chinese already).
inline constexpr QStringView english_catalogue = u":/i18n/tamsel_en.qm";
inline constexpr QStringView chinese_catalogue = u":/i18n/tamsel_zh.qm";

// The file of Qt's own catalogue for `language` (Debian's qt6-translations-l10n), empty when
// there is none or the language needs none (English).
QString qtCataloguePath(Language language);

// Switches the application to `language` by installing its catalogue in place of the one
// installed before, together with Qt's own catalogue for the texts of Qt's dialogs. Windows receive a LanguageChange event. False when the catalogue cannot be
// loaded; the texts then stay as they were.
bool setLanguage(QCoreApplication &app, Language language);

} // namespace tamsel::app

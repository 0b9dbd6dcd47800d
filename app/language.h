#pragma once

#include <QString>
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

// Resource path of the compiled English catalogue.
inline constexpr QStringView english_catalogue = u":/i18n/tamsel_en.qm";

// Switches the application to `language`: installs the English catalogue, or removes it to go
// back to the source texts. Windows receive a LanguageChange event either way. False when the
// catalogue cannot be loaded (the texts stay as they were).
bool setLanguage(QCoreApplication &app, Language language);

} // namespace tamsel::app

#pragma once

// The two rules about a cell's text that the formula cell, the table and the data files share,
// kept here so that they cannot drift apart: what makes a text a formula, and how a formula's
// error text begins. Header only, Qt Core only.

#include <QChar>
#include <QLatin1String>
#include <QStringView>

namespace quenth {

// A text is a formula exactly when its first character that is not white space is "=": "=1",
// "  =A1" and "==1" are formulas; "A1=B1", "'=A1" and the empty text are not. White space is what
// QChar::isSpace says, as for QString::trimmed, so trailing white space never matters.
inline bool is_formula_text(QStringView text) noexcept
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == u'=';
    }
    return false;
}

// What every error text of a formula begins with: "#ERR: " and the reason.
inline constexpr QLatin1String formula_error_prefix("#ERR: ");

inline bool is_formula_error_text(QStringView text) noexcept
{
    return text.startsWith(formula_error_prefix);
}

} // namespace quenth

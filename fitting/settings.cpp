// The parameter settings of a custom model: the text form after the expression, and the check of
// the settings against the expression's parameters.

#include "internal.h"

#include <QCoreApplication>

#include <cmath>

namespace fitting {
namespace {

// ASCII letters only, so a name cannot begin with a digit, an underscore or an accented letter.
bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

Error settingError(const QString &message)
{
    return Error{ErrorKind::InvalidInput, message};
}

// The settings text split at the commas and semicolons outside brackets.
QList<QStringView> splitSettings(QStringView text)
{
    QList<QStringView> parts;
    // Commas inside bounds must not split: "a=1 [0, 5], b=2" gives "a=1 [0, 5]" and " b=2". A
    // stray closing bracket leaves the depth at 0, so later separators still count.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            depth = std::max(0, depth - 1);
        else if (depth == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last separator is added even when empty; parseModelText skips blank
    // parts.
    parts.append(text.mid(start));
    return parts;
}

// Reads one setting from left to right: a name, then optionally = or == with a value, bounds in
// square brackets and the word fixed, in that order. m_at only moves forward and each part picks
// up where the previous one ended, so a reader serves for a single read(). It holds a view, so the
// text must outlive it, while the name is copied into the result.
class SettingReader {
public:
    explicit SettingReader(QStringView text) : m_text(text) {}

    Expected<ParameterSetting> read()
    {
        skipSpace();
        const qsizetype nameStart = m_at;
        if (m_at < m_text.size() && isNameStart(m_text[m_at])) {
            while (m_at < m_text.size() && isNamePart(m_text[m_at]))
                ++m_at;
        }
        // No progress means that no letter stood here, which also covers an empty text.
        if (m_at == nameStart)
            return settingError(QCoreApplication::translate(
                                    "fitting", "The setting \"%1\" does not begin with the name of a parameter.")
                                    .arg(m_text.trimmed()));
        ParameterSetting setting;
        setting.name = m_text.mid(nameStart, m_at - nameStart).toString();
        skipSpace();
        if (peek(QLatin1Char('='))) {
            ++m_at;
            // The second = must follow the first directly; == gives the value and fixes the
            // parameter at once.
            if (peek(QLatin1Char('='))) {
                ++m_at;
                setting.fixed = true;
            }
            const QStringView word = numberWord();
            // numberWord stops at white space, an opening bracket or the end, so "a=" and "a=[0,
            // 1]" both arrive here with an empty word.
            if (word.isEmpty())
                return settingError(QCoreApplication::translate("fitting", "%1: the setting has no value after \"=\".")
                                        .arg(setting.name));
            const std::optional<double> value = quenth::read_number(word);
            if (!value)
                return notANumber(setting.name, word);
            // A start value has to be finite, whereas the bounds below may be infinite.
            if (!std::isfinite(*value))
                return settingError(
                    QCoreApplication::translate("fitting", "%1: the value must be a finite number.").arg(setting.name));
            setting.start = *value;
        }
        skipSpace();
        if (peek(QLatin1Char('['))) {
            ++m_at;
            const qsizetype close = m_text.indexOf(QLatin1Char(']'), m_at);
            if (close < 0)
                return settingError(
                    QCoreApplication::translate("fitting", "%1: the bracket of the bounds is not closed.")
                        .arg(setting.name));
            const QStringView inside = m_text.mid(m_at, close - m_at);
            // Only the first comma separates; whatever follows it up to the closing bracket is
            // taken as the upper bound.
            const qsizetype comma = inside.indexOf(QLatin1Char(','));
            if (comma < 0)
                return settingError(
                    QCoreApplication::translate("fitting",
                                                "%1: the bounds need a comma between the lower and the upper one, "
                                                "e.g. [0, 1].")
                        .arg(setting.name));
            // A blank side is open: "[0, ]" gives 0 and plus infinity. NaN is refused because
            // ordered comparisons with it are false, so it could not limit anything.
            const auto bound = [&](QStringView word, double absent) -> Expected<double> {
                word = word.trimmed();
                if (word.isEmpty())
                    return absent;
                const std::optional<double> value = quenth::read_number(word);
                if (!value || std::isnan(*value))
                    return notANumber(setting.name, word);
                return *value;
            };
            const Expected<double> lower = bound(inside.left(comma), -std::numeric_limits<double>::infinity());
            if (!lower)
                return lower.error();
            const Expected<double> upper = bound(inside.mid(comma + 1), std::numeric_limits<double>::infinity());
            if (!upper)
                return upper.error();
            setting.lower = *lower;
            setting.upper = *upper;
            m_at = close + 1;
        }
        skipSpace();
        // The word must end here, so "fixed2" is not taken for it. The character after it is
        // looked at only when the text goes on beyond it.
        if (m_text.mid(m_at).startsWith(QLatin1String("fixed"))
            && (m_at + 5 == m_text.size() || !isNamePart(m_text[m_at + 5]))) {
            setting.fixed = true;
            m_at += 5;
        }
        skipSpace();
        // Leftover text is an error rather than ignored: in "a=1 2" the value is 1 and the 2 stops
        // the reading, as do bounds written after fixed.
        if (m_at < m_text.size())
            return settingError(QCoreApplication::translate("fitting",
                                                            "%1: \"%2\" cannot follow here; write %1=value, %1==value "
                                                            "(fixed), %1 [lower, upper] or %1=value [lower, upper].")
                                    .arg(setting.name, m_text.mid(m_at).trimmed()));
        return setting;
    }

private:
    static Error notANumber(const QString &name, QStringView word)
    {
        return settingError(
            QCoreApplication::translate("fitting", "%1: \"%2\" is not a number.").arg(name, word.trimmed()));
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }

    // False at the end of the text, so callers need no length check of their own.
    bool peek(QChar c) const { return m_at < m_text.size() && m_text[m_at] == c; }

    // The characters of a number: up to white space or a bracket.
    QStringView numberWord()
    {
        skipSpace();
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !m_text[m_at].isSpace() && m_text[m_at] != QLatin1Char('['))
            ++m_at;
        return m_text.mid(start, m_at - start);
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

// A number as the settings write it: the shortest text that reads back, inf for infinity.
QString settingNumber(double value)
{
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    QString text = quenth::shortest_number_text(value);
    // A whole number goes without its decimal part: "2.0" becomes "2".
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

} // namespace

// Splits at the first semicolon, so commas within the expression, as in max(a, x), do no harm.
// From "a*x + b; a=1, b=2 [0, 5]" come the expression "a*x + b" and two settings. The first bad
// setting ends the parse with its error. Names are not compared with the expression here;
// resolveSettings does that.
Expected<ModelText> parseModelText(QStringView text)
{
    ModelText model;
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon < 0) {
        model.expression = text.trimmed().toString();
        return model;
    }
    model.expression = text.left(semicolon).trimmed().toString();
    for (QStringView part : splitSettings(text.mid(semicolon + 1))) {
        if (part.trimmed().isEmpty())
            continue;
        Expected<ParameterSetting> setting = SettingReader(part).read();
        if (!setting)
            return setting.error();
        for (const ParameterSetting &earlier : model.parameters) {
            if (earlier.name == setting->name)
                return settingError(
                    QCoreApplication::translate("fitting", "%1 is set twice after the expression.").arg(setting->name));
        }
        model.parameters.push_back(*setting);
    }
    return model;
}

// Writes the parts in the order SettingReader expects. A parameter fixed at 2 with bounds 0 and
// infinity becomes "a==2 [0, inf]"; one with nothing set is left out, and without settings the
// expression stands alone.
QString modelText(const QString &expression, const std::vector<ParameterSetting> &parameters)
{
    QStringList settings;
    for (const ParameterSetting &p : parameters) {
        QString setting = p.name;
        const bool bounded = std::isfinite(p.lower) || std::isfinite(p.upper);
        if (p.start)
            setting += (p.fixed ? QStringLiteral("==") : QStringLiteral("=")) + settingNumber(*p.start);
        if (bounded)
            setting += QStringLiteral(" [%1, %2]").arg(settingNumber(p.lower), settingNumber(p.upper));
        // The == already says fixed, so the word is needed only when there is no value.
        if (p.fixed && !p.start)
            setting += QStringLiteral(" fixed");
        if (setting != p.name)
            settings << setting;
    }
    if (settings.isEmpty())
        return expression;
    return expression + QStringLiteral("; ") + settings.join(QStringLiteral(", "));
}

namespace detail {

// Returns one setting per name, in the order of names; a name not mentioned keeps a default
// setting. A later setting replaces the earlier one whole, not field by field: with a=1 [0, 5] in
// the text and a=2 in the request, the bounds 0 and 5 are gone.
Expected<std::vector<ParameterSetting>> resolveSettings(const QStringList &names,
                                                        const std::vector<ParameterSetting> &fromText,
                                                        const std::vector<ParameterSetting> &fromRequest)
{
    std::vector<ParameterSetting> resolved(std::size_t(names.size()));
    for (qsizetype k = 0; k < names.size(); ++k)
        resolved[std::size_t(k)].name = names[k];
    // The request comes second so that it wins over the text.
    for (const std::vector<ParameterSetting> *list : {&fromText, &fromRequest}) {
        for (const ParameterSetting &setting : *list) {
            const qsizetype index = names.indexOf(setting.name);
            if (index < 0) {
                if (setting.name == QLatin1String("x"))
                    return settingError(QCoreApplication::translate(
                        "fitting", "x is the variable of the model, not a parameter: it cannot be set."));
                return settingError(QCoreApplication::translate("fitting",
                                                                "%1 is not a parameter of the expression "
                                                                "(its parameters are %2).")
                                        .arg(setting.name, names.join(QStringLiteral(", "))));
            }
            resolved[std::size_t(index)] = setting;
        }
    }
    // The checks run on the merged result, so a text setting that the request replaced is not
    // judged. The lists need not come from SettingReader, hence the tests for NaN and infinite
    // values.
    for (const ParameterSetting &s : resolved) {
        if (std::isnan(s.lower) || std::isnan(s.upper) || s.lower > s.upper)
            return settingError(
                QCoreApplication::translate("fitting",
                                            "%1: the bounds [%2, %3] hold no value: the lower one exceeds the upper.")
                    .arg(s.name, settingNumber(s.lower), settingNumber(s.upper)));
        if (s.start && !std::isfinite(*s.start))
            return settingError(
                QCoreApplication::translate("fitting", "%1: the value must be a finite number.").arg(s.name));
        if (s.fixed && !s.start)
            return settingError(
                QCoreApplication::translate("fitting", "%1 is fixed but has no value: write %1==value.").arg(s.name));
        // A value equal to a bound is allowed, so equal bounds with the start on them pass.
        if (s.start && (*s.start < s.lower || *s.start > s.upper))
            return settingError(
                QCoreApplication::translate("fitting", "%1: the value %2 lies outside its bounds [%3, %4].")
                    .arg(s.name, settingNumber(*s.start), settingNumber(s.lower), settingNumber(s.upper)));
    }
    return resolved;
}

} // namespace detail
} // namespace fitting

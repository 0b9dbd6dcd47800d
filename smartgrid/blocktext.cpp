/*
 * Converts rows of cell texts to tab-separated text and back. blockText sends each field through
 * appendField, which quotes it only where its characters would upset the layout. parseBlockText
 * walks the text once, moving characters into a field, fields into a row and rows into the result.
 */
#include <smartgrid/blocktext.h>

namespace smartgrid {

namespace {

void appendField(QString &out, const QString &text)
{
    // A carriage return counts too, since the parser ends a row there. A quote further in needs
    // nothing: 5" is written as it stands, because the parser looks for an opening quote only at a
    // field's start.
    const bool needsQuotes =
        text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') || text.startsWith(u'"');
    if (!needsQuotes) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

} // namespace

QString blockText(const QList<QStringList> &rows)
{
    QString text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += u'\n';
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (c > 0)
                text += u'\t';
            appendField(text, rows[r][c]);
        }
    }
    return text;
}

QList<QStringList> parseBlockText(QStringView text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool atFieldStart = true;
    bool rowOpen = false;
    while (i < n) {
        const QChar c = text[i];
        rowOpen = true;
        if (atFieldStart && c == u'"') {
            QString unquoted;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] == u'"') {
                    if (j + 1 < n && text[j + 1] == u'"') {
                        unquoted += u'"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                unquoted += text[j];
                ++j;
            }
            atFieldStart = false;
            // Without a closing quote i has not moved, so the opening quote falls through and is
            // kept as an ordinary character, and later tabs split as usual.
            if (closed) {
                field = unquoted;
                i = j + 1;
                continue;
            }
        }
        atFieldStart = false;
        if (c == u'\t') {
            row.append(field);
            field.clear();
            atFieldStart = true;
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            atFieldStart = true;
            rowOpen = false;
            // CRLF is taken as one break; stepping by 1 would add an empty row after it.
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
        } else {
            field += c;
            ++i;
        }
    }
    // "a\n" leaves no row open and gives one row, while "a\t" still owes its empty second field.
    if (rowOpen) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

} // namespace smartgrid

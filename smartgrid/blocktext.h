#pragma once

#include <smartgrid/sheetcore_export.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace smartgrid {

// The text form of a block of cells on the clipboard, tab-separated as spreadsheets exchange it:
// rows end at a line break, fields are separated by tabs, and a field holding a tab, a line break
// or a leading double quote is written in double quotes with inner quotes doubled.
SHEETCORE_EXPORT QString blockText(const QList<QStringList> &rows);

// Reads such a block: rows end at LF, CRLF or CR, and a line break at the very end ends the last
// row without starting another. A field that begins with a double quote and has a closing one is
// unquoted; one without a closing quote is taken as it stands.
SHEETCORE_EXPORT QList<QStringList> parseBlockText(QStringView text);

} // namespace smartgrid

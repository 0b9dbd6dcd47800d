#pragma once

#include <smartgrid/smartgrid_export.h>

#include <QHeaderView>
#include <QStringList>

class QTableWidget;

// A table header that names sections the way spreadsheet labels do: columns A, B, … Z, AA, AB …
// and rows 1, 2, 3 …, so that the cell a formula calls B3 is the one under "B" and beside "3".
//
// Named columns show the letters and the name, "A · LSTAT", so that the letters a formula needs
// stay in sight when a file's header names the columns.
//
// The label is only drawn: the table's model keeps its default header data (the section number)
// and no header item is created. A header item that the host sets on the table wins, and so does
// any header data other than the default. QTableWidget already numbers rows from 1, so a vertical
// header of this kind changes nothing there.
class SMARTGRID_EXPORT CellHeaderView : public QHeaderView {
    Q_OBJECT
public:
    CellHeaderView(Qt::Orientation orientation, QTableWidget *table);

    // The spreadsheet name of column `column` (0 gives "A", 26 gives "AA"); empty for a negative one.
    static QString columnLabel(int column);

    // The text the header shows for `logicalIndex`, as it is painted.
    QString sectionText(int logicalIndex) const;

    // The names shown after the letters, by column; an empty or missing name shows the letters
    // alone.
    void setColumnNames(const QStringList &names);
    QStringList columnNames() const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    bool showsDefaultLabel(int logicalIndex) const;
    QString defaultLabel(int logicalIndex) const;

    QTableWidget *m_table;
    QStringList m_column_names;
};

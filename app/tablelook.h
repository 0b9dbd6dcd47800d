#pragma once

#include <QObject>
#include <QPointer>

class QHeaderView;
class QTableView;

namespace tamsel::app {

// How the window's tables show long numbers and names. The form leaves its tables at Qt's
// defaults: word wrap on, which breaks "2.5586816249039400" after the point onto a second line
// that is cut off, and every column at the default width.

// The widest a column grows to show its contents: room for a number in full precision
// (seventeen significant digits, a sign, a point and an exponent) and a header of that length.
int columnWidthCap(const QTableView &table);

// Widens columns first ..= last to their header and the texts of their first rows (a sample:
// a million rows are not measured), no narrower than the table's default section size and no
// wider than columnWidthCap(); a text wider than that is elided, and the table shows it in full
// as the cell's tooltip.
void fitColumnsToContent(QTableView &table, int first, int last);

// Numbers on one line, elided at the right when the column is too narrow, and a header section
// whose text is wider than the section shows it in full as its tooltip.
class OneLineCells final : public QObject {
    Q_OBJECT
public:
    // Sets up `table` and stays as its child.
    static OneLineCells *install(QTableView &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OneLineCells(QTableView &table);
    // The header as it was at the start: the table may be half destroyed when an event comes.
    QPointer<QHeaderView> m_header;
};

} // namespace tamsel::app

#include "tablelook.h"

#include <smartgrid/cellheaderview.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

namespace tamsel::app {

namespace {

// Rows measured per column, and cells measured in all: enough to see what a file holds, few
// enough that a wide table sizes in a moment.
constexpr int sampled_rows = 100;
constexpr int sampled_cells = 20000;

// The header's text as painted: the input table's header draws "A · name" over the model's
// section number.
QString headerText(const QHeaderView &header, int section)
{
    if (const auto *cells = qobject_cast<const CellHeaderView *>(&header))
        return cells->sectionText(section);
    return header.model() ? header.model()->headerData(section, header.orientation()).toString() : QString();
}

// A current section is bold, and must fit as such.
int headerWidth(const QHeaderView &header, int section)
{
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.section = section;
    option.text = headerText(header, section);
    QFont bold = header.font();
    bold.setBold(true);
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, &option, &header);
    // The section's own hint measures the text the header draws (it may not be the model's).
    return std::max(header.sectionSizeHint(section), QFontMetrics(bold).horizontalAdvance(option.text) + 4 * margin);
}

int cellWidth(const QTableView &table, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.font = table.font();
    option.fontMetrics = table.fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    return table.itemDelegateForIndex(index)->sizeHint(option, index).width();
}

} // namespace

int columnWidthCap(const QTableView &table)
{
    const int digits = table.fontMetrics().horizontalAdvance(QStringLiteral("-0.0000000000000000e-000"));
    // The margins an item delegate keeps on either side of a text, and the grid line.
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    return std::max(table.horizontalHeader()->defaultSectionSize(), digits + 2 * margin + 2);
}

void fitColumnsToContent(QTableView &table, int first, int last)
{
    const QAbstractItemModel *model = table.model();
    if (!model)
        return;
    last = std::min(last, model->columnCount() - 1);
    first = std::max(first, 0);
    if (first > last)
        return;
    QHeaderView &header = *table.horizontalHeader();
    const int cap = columnWidthCap(table);
    const int floor = header.defaultSectionSize();
    const int rows = std::min({model->rowCount(), sampled_rows, std::max(1, sampled_cells / (last - first + 1))});
    const int grid = table.showGrid() ? 1 : 0;
    for (int column = first; column <= last; ++column) {
        int width = headerWidth(header, column);
        for (int row = 0; row < rows && width < cap; ++row) {
            const QModelIndex index = model->index(row, column);
            if (!model->data(index, Qt::DisplayRole).toString().isEmpty())
                width = std::max(width, cellWidth(table, index) + grid);
        }
        header.resizeSection(column, std::clamp(width, floor, cap));
    }
}

OneLineCells *OneLineCells::install(QTableView &table)
{
    return new OneLineCells(table);
}

OneLineCells::OneLineCells(QTableView &table) : QObject(&table), m_header(table.horizontalHeader())
{
    table.setWordWrap(false);
    table.setTextElideMode(Qt::ElideRight);
    m_header->viewport()->installEventFilter(this);
}

bool OneLineCells::eventFilter(QObject *watched, QEvent *event)
{
    // Never through the table: the header's viewport also sends events while the table is being
    // destroyed, when it is no QTableView any more.
    if (event->type() != QEvent::ToolTip || !m_header || watched != m_header->viewport())
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int section = m_header->logicalIndexAt(help->pos());
    if (section < 0 || headerWidth(*m_header, section) <= m_header->sectionSize(section))
        return QObject::eventFilter(watched, event);
    QToolTip::showText(help->globalPos(), headerText(*m_header, section), m_header->viewport());
    return true;
}

} // namespace tamsel::app

#include <smartgrid/clevertablewidget.h>

#include "formulacelldelegate.h"

#include <tamsel/smartcell/clevertablewidgetitem.h>

namespace {

// The item prototype: QTableWidget clones it for every cell it creates on its own (an edit or a
// drop through the model on an empty cell). CleverTableWidgetItem does not override clone(), whose
// base version would give a plain QTableWidgetItem, so the prototype does it: the clone is a
// fresh, empty formula cell.
class FormulaCellPrototype final : public CleverTableWidgetItem {
public:
    QTableWidgetItem *clone() const override { return new CleverTableWidgetItem; }
};

} // namespace

CleverTableWidget::CleverTableWidget(QWidget *parent) : QTableWidget(parent)
{
    setItemPrototype(new FormulaCellPrototype); // owned by the table
    setItemDelegate(new FormulaCellDelegate(this));
}

CleverTableWidgetItem *CleverTableWidget::formulaItem(int row, int column) const
{
    return dynamic_cast<CleverTableWidgetItem *>(item(row, column));
}

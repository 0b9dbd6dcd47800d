#pragma once

#include <smartgrid/smartgrid_global.h>

#include <QTableWidget>

// A QTableWidget whose cells the user edits as formula cells (CleverTableWidgetItem).
class SMARTGRID_EXPORT CleverTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit CleverTableWidget(QWidget *parent = nullptr);
};

#include <smartgrid/clevertablewidget.h>

CleverTableWidget::CleverTableWidget(QWidget *parent) : QTableWidget(parent) {}

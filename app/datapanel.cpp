#include "datapanel.h"

#include <tamsel/panelform/ui_widget.h>

DataPanel::DataPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), ui(ui) {}

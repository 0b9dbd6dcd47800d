#include "plotpanel.h"

#include <tamsel/panelform/ui_widget.h>

PlotPanel::PlotPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), ui(ui) {}

#include "fitpanel.h"

#include <tamsel/panelform/ui_widget.h>

FitPanel::FitPanel(Ui_Widget &ui, QObject *parent) : QObject(parent), ui(ui) {}

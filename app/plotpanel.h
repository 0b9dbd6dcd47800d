#pragma once

#include <QObject>

class Ui_Widget;

// Behind the plot controls of the window: connects to the form's widgets explicitly and keeps
// the state those controls work on.
class PlotPanel : public QObject {
    Q_OBJECT
public:
    PlotPanel(Ui_Widget &ui, QObject *parent);

private:
    Ui_Widget &ui;
};

#pragma once

#include <QObject>

class Ui_Widget;

// Behind the data controls of the window: connects to the form's widgets explicitly and keeps
// the state those controls work on.
class DataPanel : public QObject {
    Q_OBJECT
public:
    DataPanel(Ui_Widget &ui, QObject *parent);

private:
    Ui_Widget &ui;
};

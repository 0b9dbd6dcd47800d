#pragma once

#include <tamsel/panelform/ui_widget.h>

#include <QPointer>
#include <QWidget>

class DataPanel;
class FitPanel;
class PlotPanel;
class QMessageBox;

// The tool's single window: the form built by Ui_Widget and the slots behind its buttons.
//
// Slots are connected by name when the form is set up (on_<objectName>_<signal>). A button
// whose behaviour is not written yet has no slot and does nothing.
class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget *parent = nullptr);

private slots:
    // Shows the about box, window-modal so it never blocks a caller; a second click while it is
    // open brings the open box back to the front.
    void on_aboutBtn_clicked();
    // Switches the application between a light and a dark palette, in the Fusion style.
    void on_themeBtn_clicked();

private:
    QString aboutText() const;

    Ui_Widget ui;
    QPointer<QMessageBox> aboutBox;
    // The three tabs' behaviour, children of this window.
    DataPanel *dataPanel = nullptr;
    FitPanel *fitPanel = nullptr;
    PlotPanel *plotPanel = nullptr;
};

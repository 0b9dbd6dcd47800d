#pragma once

#include <tamsel/panelform/ui_widget.h>

#include <QPointer>
#include <QWidget>

class DataPanel;
class FitPanel;
class PlotPanel;
class QAction;
class QMessageBox;
namespace tamsel::app {
class AppSettings;
}

// The tool's single window: the form built by Ui_Widget and the slots behind its buttons, and
// the desktop habits around it: the file shortcuts (Ctrl+O, Ctrl+S, Ctrl+Shift+S), a data file
// dropped on the window is loaded, closing with unsaved changes asks first, and the title names
// the file.
//
// Slots are connected by name when the form is set up (on_<objectName>_<signal>). A button
// whose behaviour is not written yet has no slot and does nothing.
class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget *parent = nullptr);
    ~Widget() override;

    // Remembers the window's size and place, the last folder and the recent files in
    // `settings`, and takes the size and place remembered there. Without it the window keeps
    // nothing between runs (tests, screenshots).
    void useSettings(tamsel::app::AppSettings *settings);

    // The local file a drop carries, when it carries exactly one.
    static QString droppedFile(const QMimeData *data);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private slots:
    // Shows the about box, window-modal so it never blocks a caller; a second click while it is
    // open brings the open box back to the front.
    void on_aboutBtn_clicked();
    // Switches the application between a light and a dark palette, in the Fusion style.
    void on_themeBtn_clicked();

private:
    QString aboutText() const;
    QAction *addShortcut(const char *name, const QKeySequence &keys);
    void retranslateHostTexts();
    void updateTitle();
    void askBeforeClosing();
    void closeAfterSaving();

    Ui_Widget m_ui;
    QPointer<QMessageBox> m_about_box;
    QPointer<QMessageBox> m_unsaved_box;
    // The three tabs' behaviour, children of this window.
    DataPanel *m_data_panel = nullptr;
    FitPanel *m_fit_panel = nullptr;
    PlotPanel *m_plot_panel = nullptr;
    QAction *m_open_action = nullptr;
    QAction *m_save_action = nullptr;
    QAction *m_save_as_action = nullptr;
    tamsel::app::AppSettings *m_settings = nullptr;
    // The user has answered the question about unsaved changes: the next close goes through.
    bool m_close_confirmed = false;
};

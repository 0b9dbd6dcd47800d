#include "widget.h"

#include "apptheme.h"
#include "datapanel.h"
#include "fitpanel.h"
#include "plotpanel.h"
#include "pointexclusion.h"

#include <tamsel/version.h>

#include "appsettings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

// The window's own texts are in a context of their own: "Widget" is the form's, whose source
// texts are Chinese and whose English catalogue covers only them.

Widget::Widget(QWidget *parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    m_data_panel = new DataPanel(m_ui, this);
    m_fit_panel = new FitPanel(m_ui, this);
    m_plot_panel = new PlotPanel(m_ui, this);
    m_fit_panel->setDataSource(m_data_panel);
    m_plot_panel->setDataSource(m_data_panel);
    m_fit_panel->setExclusion(m_plot_panel->exclusion());
    // The curve button and a changed fit draw the fit panel's curve on the plot.
    m_plot_panel->followFit(m_fit_panel);

    m_open_action = addShortcut("openAction", QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_open_action, &QAction::triggered, m_data_panel, &DataPanel::chooseFileToLoad);
    m_save_action = addShortcut("saveAction", QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_save_action, &QAction::triggered, m_data_panel, &DataPanel::save);
    m_save_as_action = addShortcut("saveAsAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(m_save_as_action, &QAction::triggered, m_data_panel, &DataPanel::chooseFileToSave);
    setAcceptDrops(true);

    connect(m_data_panel, &DataPanel::fileChanged, this, &Widget::updateTitle);
    connect(m_data_panel, &DataPanel::modifiedChanged, this, &Widget::updateTitle);
    retranslateHostTexts();
}

Widget::~Widget()
{
    // The panels go first, while the form's widgets they work on are whole: destroyed after
    // them (as children made later would be), they would hear the table's undo stack report its
    // last changes from a half-destroyed table, and tell a half-destroyed window.
    delete m_plot_panel;
    delete m_fit_panel;
    delete m_data_panel;
}

QAction *Widget::addShortcut(const char *name, const QKeySequence &keys)
{
    auto *action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void Widget::retranslateHostTexts()
{
    m_open_action->setText(QCoreApplication::translate("tamsel::Window", "Load data…"));
    m_save_action->setText(QCoreApplication::translate("tamsel::Window", "Save"));
    m_save_as_action->setText(QCoreApplication::translate("tamsel::Window", "Save as…"));
    updateTitle();
}

void Widget::updateTitle()
{
    // The form's title is a placeholder; the window says what the tool is, or which file it holds,
    // and [*] marks unsaved changes.
    const QString file = m_data_panel->currentFile();
    setWindowTitle(
        file.isEmpty()
            ? QCoreApplication::translate("tamsel::Window", "tamsel — curve fitting[*]")
            : QCoreApplication::translate("tamsel::Window", "%1[*] — tamsel").arg(QFileInfo(file).fileName()));
    setWindowModified(m_data_panel->isModified());
}

void Widget::changeEvent(QEvent *event)
{
    // The data panel retranslates the form on this event before it arrives here (its event
    // filter), and the form sets its own title again.
    if (event->type() == QEvent::LanguageChange)
        retranslateHostTexts();
    QWidget::changeEvent(event);
}

void Widget::useSettings(tamsel::app::AppSettings *settings)
{
    m_settings = settings;
    m_data_panel->useSettings(settings);
    if (settings && !settings->windowGeometry().isEmpty())
        restoreGeometry(settings->windowGeometry());
}

void Widget::closeEvent(QCloseEvent *event)
{
    if (m_data_panel->isModified() && !m_close_confirmed) {
        event->ignore();
        askBeforeClosing();
        return;
    }
    m_close_confirmed = false;
    if (m_settings) {
        m_settings->setWindowGeometry(saveGeometry());
        m_settings->sync();
    }
    QWidget::closeEvent(event);
}

void Widget::askBeforeClosing()
{
    if (m_unsaved_box) {
        m_unsaved_box->raise();
        return;
    }
    const QString file = m_data_panel->currentFile();
    m_unsaved_box = new QMessageBox(
        QMessageBox::Warning, QCoreApplication::translate("tamsel::Window", "Unsaved changes"),
        file.isEmpty() ? QCoreApplication::translate(
            "tamsel::Window", "The table has changes that are not saved. Save them before closing?")
                       : QCoreApplication::translate("tamsel::Window",
                                                     "The changes to %1 are not saved. Save them before closing?")
                             .arg(QFileInfo(file).fileName()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    m_unsaved_box->setObjectName(QStringLiteral("unsavedBox"));
    m_unsaved_box->setDefaultButton(QMessageBox::Save);
    m_unsaved_box->setEscapeButton(QMessageBox::Cancel);
    m_unsaved_box->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_unsaved_box, &QMessageBox::finished, this, [this] {
        const QMessageBox::StandardButton answer = m_unsaved_box->standardButton(m_unsaved_box->clickedButton());
        if (answer == QMessageBox::Save) {
            closeAfterSaving();
        } else if (answer == QMessageBox::Discard) {
            m_close_confirmed = true;
            close();
        }
    });
    m_unsaved_box->open();
}

void Widget::closeAfterSaving()
{
    QFileDialog *dialog = m_data_panel->save();
    if (!dialog) { // saved into the current file, or failed and said why
        if (!m_data_panel->isModified())
            close();
        return;
    }
    // Closed once the chosen file is written; a cancelled dialog leaves the window open.
    connect(
        dialog, &QFileDialog::fileSelected, this,
        [this] {
            if (!m_data_panel->isModified())
                close();
        },
        Qt::QueuedConnection);
}

QString Widget::droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile())
        return QString();
    const QString path = data->urls().first().toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

void Widget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Widget::dropEvent(QDropEvent *event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    m_data_panel->openFile(path);
}

QString Widget::aboutText() const
{
    return QCoreApplication::translate("tamsel::Window",
                                       "<p><b>tamsel</b> %1</p>"
                                       "<p>Fits function curves to scatter data.</p>"
                                       "<p>Built with Qt %2, running on Qt %3.</p>"
                                       "<p>MIT licence</p>")
        .arg(QStringLiteral(TAMSEL_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}

void Widget::on_aboutBtn_clicked()
{
    if (m_about_box) {
        m_about_box->raise();
        m_about_box->activateWindow();
        return;
    }
    m_about_box =
        new QMessageBox(QMessageBox::Information, QCoreApplication::translate("tamsel::Window", "About tamsel"),
                        aboutText(), QMessageBox::Ok, this);
    m_about_box->setObjectName(QStringLiteral("aboutBox"));
    m_about_box->setTextFormat(Qt::RichText);
    m_about_box->setIconPixmap(windowIcon().pixmap(64, 64));
    m_about_box->setAttribute(Qt::WA_DeleteOnClose);
    m_about_box->open();
}

void Widget::on_themeBtn_clicked()
{
    tamsel::app::toggleTheme(*qApp);
}

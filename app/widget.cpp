#include "widget.h"

#include "apptheme.h"
#include "datapanel.h"
#include "fitpanel.h"
#include "plotpanel.h"
#include "pointexclusion.h"

#include <tamsel/version.h>

#include <QApplication>
#include <QMessageBox>

namespace {

// A panel that takes its points from the data panel's data set (instead of reading the input
// table itself) offers setDataSource(const DataPanel *).
template <typename Panel>
void offerData(Panel *panel, const DataPanel *data)
{
    if constexpr (requires { panel->setDataSource(data); })
        panel->setDataSource(data);
}

// A panel that fits the data offers setExclusion(const PointExclusion *) to leave out the points
// the user excluded on the plot.
template <typename Panel>
void offerExclusion(Panel *panel, const PointExclusion *exclusion)
{
    if constexpr (requires { panel->setExclusion(exclusion); })
        panel->setExclusion(exclusion);
}

} // namespace

Widget::Widget(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);
    dataPanel = new DataPanel(ui, this);
    fitPanel = new FitPanel(ui, this);
    plotPanel = new PlotPanel(ui, this);
    offerData(fitPanel, dataPanel);
    offerData(plotPanel, dataPanel);
    offerExclusion(fitPanel, plotPanel->exclusion());
    // The curve button and a changed fit draw the fit panel's curve on the plot.
    plotPanel->followFit(fitPanel);
}

QString Widget::aboutText() const
{
    return tr("<p><b>tamsel</b> %1</p>"
              "<p>Fits function curves to scatter data.</p>"
              "<p>Built with Qt %2, running on Qt %3.</p>"
              "<p>MIT licence</p>")
        .arg(QStringLiteral(TAMSEL_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion()));
}

void Widget::on_aboutBtn_clicked()
{
    if (aboutBox) {
        aboutBox->raise();
        aboutBox->activateWindow();
        return;
    }
    aboutBox = new QMessageBox(QMessageBox::Information, tr("About tamsel"), aboutText(), QMessageBox::Ok, this);
    aboutBox->setObjectName(QStringLiteral("aboutBox"));
    aboutBox->setTextFormat(Qt::RichText);
    aboutBox->setIconPixmap(windowIcon().pixmap(64, 64));
    aboutBox->setAttribute(Qt::WA_DeleteOnClose);
    aboutBox->open();
}

void Widget::on_themeBtn_clicked()
{
    tamsel::app::toggleTheme(*qApp);
}

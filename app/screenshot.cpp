#include "screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace tamsel::app {

std::optional<QString> saveScreenshot(QWidget &window, const QString &file)
{
    // Showing is what polishes the widgets and runs the layouts; the attribute keeps the window
    // off the screen when a desktop is there.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    if (QLayout *layout = window.layout())
        layout->activate();
    QCoreApplication::processEvents();

    const QPixmap picture = window.grab();
    if (picture.isNull())
        return QCoreApplication::translate("tamsel", "the window could not be rendered");
    if (!picture.save(file, "PNG"))
        return QCoreApplication::translate("tamsel", "cannot write %1").arg(QDir::toNativeSeparators(file));
    return std::nullopt;
}

} // namespace tamsel::app

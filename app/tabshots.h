#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tamsel::app {

// Renders each tab of the window off screen, after loading `data_file` (when given), fitting
// and plotting it as a user would with the buttons, and writes tab-input.png, tab-plot.png and
// tab-output.png into `directory`. Returns why it failed, or nothing on success.
std::optional<QString> saveTabScreenshots(QWidget &window, const QString &directory, const QString &data_file);

} // namespace tamsel::app

#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tamsel::app {

// Lays the window out without putting it on any screen, renders it and writes the picture to
// `file` as PNG. Returns why it failed, or nothing on success.
std::optional<QString> saveScreenshot(QWidget &window, const QString &file);

} // namespace tamsel::app

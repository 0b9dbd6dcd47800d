#pragma once

#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

class QApplication;

namespace tamsel::app {

// True when the palette's window colour is dark (the user sees light text on a dark window).
bool isDark(const QPalette &palette);

// The palettes the theme button switches between.
QPalette lightPalette();
QPalette darkPalette();

// Puts the application into the Fusion style, whose drawing follows the palette, and gives it
// the dark palette when its window is light now and the light palette otherwise.
void toggleTheme(QApplication &app);

// The icon theme to use among the theme folders (those with an index.theme) found in
// `searchPaths`: Adwaita when present, else another full theme, else hicolor; nothing when no
// theme is installed there.
std::optional<QString> chooseIconTheme(const QStringList &searchPaths);

// Outside a desktop session (offscreen, a bare X server, a minimal window manager) Qt may pick
// no icon theme at all, and the form's tool buttons would show no icons. When no theme is set,
// this adds the system icon folders to the search paths and picks an installed theme.
void ensureIconTheme();

} // namespace tamsel::app

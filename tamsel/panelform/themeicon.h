#pragma once

#include <QIcon>

namespace tamsel::panelform {

// The desktop theme icons the form uses. The values mirror QIcon::ThemeIcon, which only
// exists from Qt 6.7 on; themeIcon() maps them to whatever the running Qt offers.
enum class ThemeIcon {
    FolderOpen,
    DocumentSave,
    SystemReboot,
    GoDown,
    ViewRefresh,
    DocumentProperties,
    ViewFullscreen,
    ZoomFitBest,
    DocumentSaveAs,
    EditCopy,
    MediaSeekForward,
    MediaPlaybackStart,
    MediaSeekBackward,
};

// The current theme's icon, or a null icon when the theme has none.
QIcon themeIcon(ThemeIcon icon);

} // namespace tamsel::panelform

/*
 * Turns a ThemeIcon into an icon of the current desktop theme, by one of two routes chosen at
 * compile time. From Qt 6.7 on, the value is mapped to the QIcon::ThemeIcon of the same name; with
 * an older Qt it is mapped to a freedesktop name string. Both routes end in QIcon::fromTheme(), so
 * callers use the same themeIcon() either way.
 */
#include "themeicon.h"

#include <QtGlobal>

namespace tamsel::panelform {

#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)

namespace {

QIcon::ThemeIcon qtThemeIcon(ThemeIcon icon)
{
    // The switch has no default label, so a compiler that checks switches over enumerations can
    // point out a ThemeIcon without a case. A new value needs a case in the switch of the older Qt
    // branch too.
    switch (icon) {
    case ThemeIcon::FolderOpen:
        return QIcon::ThemeIcon::FolderOpen;
    case ThemeIcon::DocumentSave:
        return QIcon::ThemeIcon::DocumentSave;
    case ThemeIcon::SystemReboot:
        return QIcon::ThemeIcon::SystemReboot;
    case ThemeIcon::GoDown:
        return QIcon::ThemeIcon::GoDown;
    case ThemeIcon::ViewRefresh:
        return QIcon::ThemeIcon::ViewRefresh;
    case ThemeIcon::DocumentProperties:
        return QIcon::ThemeIcon::DocumentProperties;
    case ThemeIcon::ViewFullscreen:
        return QIcon::ThemeIcon::ViewFullscreen;
    case ThemeIcon::ZoomFitBest:
        return QIcon::ThemeIcon::ZoomFitBest;
    case ThemeIcon::DocumentSaveAs:
        return QIcon::ThemeIcon::DocumentSaveAs;
    case ThemeIcon::EditCopy:
        return QIcon::ThemeIcon::EditCopy;
    case ThemeIcon::MediaSeekForward:
        return QIcon::ThemeIcon::MediaSeekForward;
    case ThemeIcon::MediaPlaybackStart:
        return QIcon::ThemeIcon::MediaPlaybackStart;
    case ThemeIcon::MediaSeekBackward:
        return QIcon::ThemeIcon::MediaSeekBackward;
    }
    // Reached only with a value outside the enumeration, where the behaviour is undefined; the
    // icon named here merely satisfies compilers that want a return value.
    Q_UNREACHABLE_RETURN(QIcon::ThemeIcon::FolderOpen);
}

} // namespace

QIcon themeIcon(ThemeIcon icon)
{
    return QIcon(QIcon::fromTheme(qtThemeIcon(icon)));
}

#else

namespace {

// The freedesktop names that Qt 6.7 asks the theme for on behalf of each QIcon::ThemeIcon.
QString freedesktopName(ThemeIcon icon)
{
    switch (icon) {
    case ThemeIcon::FolderOpen:
        return QStringLiteral("folder-open");
    case ThemeIcon::DocumentSave:
        return QStringLiteral("document-save");
    case ThemeIcon::SystemReboot:
        return QStringLiteral("system-reboot");
    case ThemeIcon::GoDown:
        return QStringLiteral("go-down");
    case ThemeIcon::ViewRefresh:
        return QStringLiteral("view-refresh");
    case ThemeIcon::DocumentProperties:
        return QStringLiteral("document-properties");
    case ThemeIcon::ViewFullscreen:
        return QStringLiteral("view-fullscreen");
    case ThemeIcon::ZoomFitBest:
        return QStringLiteral("zoom-fit-best");
    case ThemeIcon::DocumentSaveAs:
        return QStringLiteral("document-save-as");
    case ThemeIcon::EditCopy:
        return QStringLiteral("edit-copy");
    case ThemeIcon::MediaSeekForward:
        return QStringLiteral("media-seek-forward");
    case ThemeIcon::MediaPlaybackStart:
        return QStringLiteral("media-playback-start");
    case ThemeIcon::MediaSeekBackward:
        return QStringLiteral("media-seek-backward");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QIcon themeIcon(ThemeIcon icon)
{
    return QIcon(QIcon::fromTheme(freedesktopName(icon)));
}

#endif

} // namespace tamsel::panelform

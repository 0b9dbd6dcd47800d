/*
 * Switches the application between a light and a dark palette, and finds an icon theme when Qt has
 * none. toggleTheme() reads the present state from the palette itself, so no flag is kept that
 * could disagree with the screen. ensureIconTheme() first widens Qt's search paths and then lets
 * chooseIconTheme() pick from that same list, so the theme chosen is one Qt can find.
 */
#include "apptheme.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace tamsel::app {

namespace {

const QString fusionStyle = QStringLiteral("Fusion");

void useFusionStyle(QApplication &app)
{
    if (app.style()->name().compare(fusionStyle, Qt::CaseInsensitive) == 0)
        return;
    // create() gives null when the style is not available; the present style then stays.
    if (QStyle *style = QStyleFactory::create(fusionStyle))
        QApplication::setStyle(style); // the application takes ownership
}

bool isIconTheme(const QDir &dir, const QString &name)
{
    return QFileInfo::exists(dir.filePath(name + QLatin1String("/index.theme")));
}

// Folder names that hold helper themes rather than a full icon set.
bool isHelperTheme(QStringView name)
{
    return name == u"hicolor" || name == u"locolor" || name == u"default";
}

QStringList systemFolders(const QString &name)
{
    return QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, name, QStandardPaths::LocateDirectory);
}

} // namespace

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 128 splits it in half: the dark palette's window colour has
    // 48 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette lightPalette()
{
    // This style object is made only to ask for its palette, which is returned by value and
    // outlives it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(fusionStyle));
    return fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
}

QPalette darkPalette()
{
    const QColor window(0x2d, 0x2f, 0x33);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor dimmed(0x7f, 0x82, 0x88);
    const QColor highlight(0x3d, 0x7e, 0xe0);

    // The constructor derives the roles not set below from the window colour.
    QPalette palette(window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x5b));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight.lighter(130));
    // setColor() without a group sets all groups, the disabled one included, so the dimmed text
    // has to come after the calls above.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    return palette;
}

void toggleTheme(QApplication &app)
{
    // Read before the style changes, since a new style can bring its own palette.
    const bool darkNow = isDark(QApplication::palette());
    useFusionStyle(app);
    QApplication::setPalette(darkNow ? lightPalette() : darkPalette());
}

std::optional<QString> chooseIconTheme(const QStringList &searchPaths)
{
    // The first full theme met, by order of paths and then by name. It is only kept in reserve:
    // Adwaita in a later path still wins over it.
    std::optional<QString> other;
    bool hicolor = false;
    for (const QString &path : searchPaths) {
        const QDir dir(path);
        if (isIconTheme(dir, QStringLiteral("Adwaita")))
            return QStringLiteral("Adwaita");
        const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            if (!isIconTheme(dir, name))
                continue;
            if (name == u"hicolor")
                hicolor = true;
            else if (!other && !isHelperTheme(name))
                other = name;
        }
    }
    if (other)
        return other;
    if (hicolor)
        return QStringLiteral("hicolor");
    return std::nullopt;
}

void ensureIconTheme()
{
    if (!QIcon::themeName().isEmpty())
        return;

    // System folders go to the end, so the paths Qt already had keep their precedence.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString &folder : systemFolders(QStringLiteral("icons")))
        if (!searchPaths.contains(folder))
            searchPaths.append(folder);
    QIcon::setThemeSearchPaths(searchPaths);

    // Icons installed outside any theme.
    QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    for (const QString &folder : systemFolders(QStringLiteral("pixmaps")))
        if (!fallbackPaths.contains(folder))
            fallbackPaths.append(folder);
    QIcon::setFallbackSearchPaths(fallbackPaths);

    if (const std::optional<QString> theme = chooseIconTheme(searchPaths)) {
        QIcon::setThemeName(*theme);
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    }
}

} // namespace tamsel::app

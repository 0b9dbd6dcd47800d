/*
 * Keeps the window's geometry, the last folder and the recent files under three keys of one
 * QSettings store, which AppSettings owns. Nothing is cached here: a getter reads the store and a
 * setter writes to it. QSettings saves changes to disk in its own time, or at once when sync() is
 * called.
 */
#include "appsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tamsel::app {

namespace {

constexpr QLatin1String geometry_key("window/geometry");
constexpr QLatin1String folder_key("files/lastFolder");
constexpr QLatin1String recent_key("files/recent");

} // namespace

std::unique_ptr<AppSettings> AppSettings::forUser()
{
    return std::make_unique<AppSettings>(std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tamsel"), QStringLiteral("tamsel")));
}

std::unique_ptr<AppSettings> AppSettings::atFile(const QString &path)
{
    return std::make_unique<AppSettings>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

AppSettings::AppSettings(std::unique_ptr<QSettings> store) : m_store(std::move(store))
{}

AppSettings::~AppSettings() = default;

QByteArray AppSettings::windowGeometry() const
{
    return m_store->value(geometry_key).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray &geometry)
{
    m_store->setValue(geometry_key, geometry);
}

QString AppSettings::lastFolder() const
{
    return m_store->value(folder_key).toString();
}

void AppSettings::setLastFolder(const QString &folder)
{
    m_store->setValue(folder_key, folder);
}

QStringList AppSettings::recentFiles() const
{
    return m_store->value(recent_key).toStringList();
}

void AppSettings::noteRecentFile(const QString &path)
{
    // Made absolute so that a file reached by two relative paths is one entry; symbolic links are
    // not resolved.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(absolute);
    files.prepend(absolute);
    // After the prepend a full list of eight holds nine, and the oldest, at the end, goes.
    while (files.size() > max_recent_files)
        files.removeLast();
    m_store->setValue(recent_key, files);
}

void AppSettings::forgetRecentFile(const QString &path)
{
    QStringList files = recentFiles();
    files.removeAll(QFileInfo(path).absoluteFilePath());
    // Also takes out an entry stored exactly as `path` is written, where that differs from the
    // absolute form.
    files.removeAll(path);
    m_store->setValue(recent_key, files);
}

void AppSettings::clearRecentFiles()
{
    m_store->remove(recent_key);
}

void AppSettings::sync()
{
    m_store->sync();
}

} // namespace tamsel::app

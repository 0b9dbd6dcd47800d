#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace tamsel::app {

// What the window remembers between runs: its size and place, the folder of the last file
// chosen, and the files opened or saved lately (newest first).
//
// Only the application's own window is given settings (main()); a window made without them,
// as every test makes it, reads and writes none, so no test touches the user's settings.
class AppSettings {
public:
    static constexpr int max_recent_files = 8;

    // The user's settings (an INI file under the user's configuration folder).
    static std::unique_ptr<AppSettings> forUser();
    // Settings kept in `path`, for tests.
    static std::unique_ptr<AppSettings> atFile(const QString &path);

    explicit AppSettings(std::unique_ptr<QSettings> store);
    ~AppSettings();

    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray &geometry);

    QString lastFolder() const;
    void setLastFolder(const QString &folder);

    QStringList recentFiles() const;
    // Puts `path` first (absolute, once), dropping the oldest beyond max_recent_files.
    void noteRecentFile(const QString &path);
    void forgetRecentFile(const QString &path);
    void clearRecentFiles();

    // Writes what changed to the file now.
    void sync();

private:
    std::unique_ptr<QSettings> m_store;
};

} // namespace tamsel::app

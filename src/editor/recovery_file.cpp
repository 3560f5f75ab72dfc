/*
 * Keeps a copy of the document's settings on disk while the window is in use, and offers it again
 * if an earlier run left one behind. The constructor reads such a file into found_, each document
 * change restarts a timer that ends in save(), and the destructor removes the file, so a run that
 * ends without reaching it leaves its last save to be found. offerRestore() then works from
 * found_, not from the disk.
 */
#include "editor/recovery_file.h"

#include "document/carousel_document.h"
#include "editor/main_window.h"
#include "editor/message_box.h"
#include "editor/settings_file_commands.h"
#include "generator/settings_file.h"
#include "generator/settings_storage.h"
#include "platform/files.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace zova {

namespace {

// Critical is the default level, so the warnings below show only when logging rules enable them.
Q_LOGGING_CATEGORY(recoveryLog, "zova.recovery", QtCriticalMsg)

// Far above the settings of 201 groups with long addresses.
constexpr std::size_t kMaximumRecoveryBytes = 16 * 1024 * 1024;

}  // namespace

QString recoveryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery.json");
}

RecoveryFile::RecoveryFile(MainWindow& window) : QObject(&window), window_(window)
{
    // Read before document changes are connected to the timer, since the first save replaces this
    // file.
    const platform::FileRead file = platform::readWholeFile(nativePath(recoveryFilePath()), kMaximumRecoveryBytes);
    if (!file.error) found_ = file.bytes;
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &RecoveryFile::save);
    // Starting a running timer restarts it, so a burst of changes gives one save, kSaveDelayMs
    // after the last.
    connect(&window.document(), &CarouselDocument::changed, &saveTimer_, qOverload<>(&QTimer::start));
}

RecoveryFile::~RecoveryFile()
{
    saveTimer_.stop();
    QFile::remove(recoveryFilePath());
}

void RecoveryFile::save()
{
    const QString path = recoveryFilePath();
    std::error_code error;
    std::filesystem::create_directories(nativePath(path).parent_path(), error);
    const platform::SaveResult written =
        platform::replaceFile(nativePath(path), settingsJson(window_.document().savedSettings()));
    if (!written.ok())
        qCWarning(recoveryLog) << "cannot save the recovery file" << path << ":"
                               << QString::fromStdString(written.error.message());
}

void RecoveryFile::offerRestore()
{
    if (found_.empty()) return;
    // The exchange empties found_, so a second call offers nothing.
    const SettingsFileReading reading = readSettingsJson(std::exchange(found_, {}));
    const bool usable = reading.settings && window_.settingsProblem(*reading.settings).isEmpty();
    if (usable && showMessage(QString::fromUtf8(kRestoreQuestion), QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Question)) {
        window_.showSettings(*reading.settings);
        // Saved again at once: the file holds what the window shows.
        saveTimer_.stop();
        save();
        return;
    }
    if (!usable) qCWarning(recoveryLog) << "the recovery file holds no settings the window can show; it is removed";
    // Unless the designer has changed something meanwhile, nothing is left to recover.
    if (!saveTimer_.isActive()) QFile::remove(recoveryFilePath());
}

}  // namespace zova

// Opening and saving the main window's settings as files, and the history of the carousels
// generated: the "打开设置" and "保存设置" buttons, their shortcuts and files dropped on the window.
#pragma once

#include "generator/settings_file.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class QMenu;

#include <filesystem>

namespace zova {

class MainWindow;

// Binds the two buttons (and their shortcuts) to the dialogs, and opens a file dropped
// anywhere on the window.
void connectSettingsFileCommands(MainWindow& window);

// Opens a settings file into the window. A file that cannot be read, is not a settings file
// or holds what the window cannot show is refused with a message, and the window stays as
// it was. Returns whether the file was opened.
bool openSettingsFile(MainWindow& window, const QString& path);

// Saves the window's settings to `path`, replacing the file only once the new one is
// complete. Characters the file cannot keep are asked about first (confirmCharacters),
// and so are hotspots that reach outside the picture (the file keeps their part inside);
// going back saves nothing. A failure is told in a message and leaves an old file as it was. Returns
// whether the file was saved.
bool saveSettingsFile(MainWindow& window, const QString& path);

// The file dialogs behind the buttons: they start in the folder used last.
void openSettingsWithDialog(MainWindow& window);
void saveSettingsWithDialog(MainWindow& window);

// A path as the file system takes it.
std::filesystem::path nativePath(const QString& path);

// The folder of recently generated carousels, in the program's per-user data folder, under
// a name a designer can read in the open dialog. Files of the folder's earlier name
// ("history") are moved into it the first time it is asked for.
QString settingsHistoryFolder();

// A generated carousel of the history, newest first.
struct RecentCarousel {
    QString path;
    QDateTime generated;
    QString firstPicture;
};
QVector<RecentCarousel> recentCarousels(int count);

// Fills `menu` with the newest history entries; a click opens one into the window.
void fillRecentCarouselsMenu(MainWindow& window, QMenu& menu);
// Adds these settings to the history and drops the oldest entries beyond the newest 50.
// A failure only goes to the log: the carousel has been generated all the same.
void addToSettingsHistory(const SavedSettings& settings);

}  // namespace zova

// The recovery file: while the designer types, the window's settings are kept in a file of
// the per-user data folder, so that a run that ends without closing normally (a crash, a
// kill, a power cut) loses nothing. A normal close removes the file; the next start after
// any other end offers to restore what it holds.
#pragma once

#include <QObject>
#include <QTimer>

#include <string>

namespace zova {

class MainWindow;

// "recovery.json" in the program's per-user data folder (beside the recent carousels).
QString recoveryFilePath();

// What the start asks when a recovery file is there.
inline constexpr const char* kRestoreQuestion = "上次没有正常关闭，是否恢复当时填写的设置？";

class RecoveryFile : public QObject {
    Q_OBJECT
public:
    // How long the settings stay unchanged before they are saved.
    static constexpr int kSaveDelayMs = 300;

    // Reads a recovery file left by an earlier run (a small file; nothing is asked yet),
    // and from now on saves the window's settings whenever they have changed. A child of
    // `window`; destroyed with it, which is the normal close: the file is removed then.
    explicit RecoveryFile(MainWindow& window);
    ~RecoveryFile() override;

    // Asks whether to restore the settings of the file found at construction, if there was
    // one: OK shows them in the window (and they are saved anew), Cancel removes the file.
    // A file that holds no settings the window can show is removed without asking.
    void offerRestore();

private:
    void save();

    MainWindow& window_;
    QTimer saveTimer_;
    std::string found_;  // the bytes of the file found at start, until offerRestore()
};

}  // namespace zova

/*
 * Opens, saves and lists the main window's settings as files, and reports every refusal to the
 * user in Chinese. Buttons, dropped files and the menu of recent carousels all end in
 * openSettingsFile, which reads, parses and checks a file before it touches the window. Saving
 * runs the other way: questions first, then the document's settings go out as JSON through
 * platform::replaceFile. The dialogs share a remembered folder, which changes only after a file
 * has really been opened or saved. The history is a folder of such files, filled by
 * addToSettingsHistory and read back each time the menu opens. connectSettingsFileCommands ties it
 * all to a window.
 */
#include "editor/settings_file_commands.h"

#include "editor/character_check.h"
#include "editor/main_window.h"
#include "editor/message_box.h"
#include "generator/carousel_rules.h"
#include "generator/settings_storage.h"
#include "platform/file_errors.h"
#include "platform/files.h"
#include "text/qt_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cstring>

namespace zova {

namespace {

// The threshold is critical, so the qCWarning lines below print nothing unless a logging rule
// enables zova.settings.
Q_LOGGING_CATEGORY(settingsLog, "zova.settings", QtCriticalMsg)

// A settings file of 201 groups with long addresses stays far below this.
constexpr std::size_t kMaximumFileBytes = 16 * 1024 * 1024;

// The slash makes a group: the ini file holds lastFolder under the section settingsFiles.
const char* const kFolderKey = "settingsFiles/lastFolder";

// Turns a file error into a short phrase without a full stop, because callers set it inside their
// own sentence or add the stop themselves.
QString reasonOf(const std::error_code& error)
{
    // The portable conditions: the system's own numbers (errno, Windows errors) compare
    // equal to them.
    using std::errc;
    if (error == errc::no_space_on_device) return QStringLiteral("磁盘空间不足");
    // std::errc has no condition for an exceeded quota, so the platform code has to recognise it.
    if (platform::isDiskQuotaError(error)) return QStringLiteral("超出了磁盘配额");
    if (error == errc::file_too_large) return QStringLiteral("文件超出了允许的大小");
    if (error == errc::permission_denied || error == errc::operation_not_permitted) return QStringLiteral("没有权限");
    if (error == errc::read_only_file_system) return QStringLiteral("磁盘是只读的");
    if (error == errc::no_such_file_or_directory) return QStringLiteral("文件或文件夹不存在");
    if (error == errc::not_a_directory) return QStringLiteral("路径中有一级不是文件夹");
    if (error == errc::is_a_directory) return QStringLiteral("这是一个文件夹，不是文件");
    if (error == errc::filename_too_long) return QStringLiteral("文件名太长");
    if (error == errc::io_error) return QStringLiteral("读写磁盘时出错");
    if (error == errc::invalid_argument) return QStringLiteral("这不是普通文件");
    // Any other error falls back to the system's own text, which comes in the locale's encoding
    // and not necessarily in UTF-8.
    return QString::fromLocal8Bit(error.message());
}

// Gives the noun phrase that faultText puts after "必须是" for a value of the wrong type, so each
// text must read on from there.
QString expectedText(SettingsFileFault::Expected expected)
{
    using Expected = SettingsFileFault::Expected;
    switch (expected) {
    case Expected::String: return QStringLiteral("文本（用双引号括起来）");
    case Expected::Boolean: return QStringLiteral("true 或 false");
    case Expected::Object: return QStringLiteral("对象（用 { } 括起来）");
    case Expected::Array: return QStringLiteral("数组（用 [ ] 括起来）");
    case Expected::Integer: return QStringLiteral("整数");
    case Expected::NavigationStyle: return QStringLiteral("\"ControlCard\" 或 \"Thumbnail\"");
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new enumerator lacks a text.
    return QString();
}

// Makes one full sentence from the first thing wrong in a file. Which fields of the fault are read
// depends on its kind: line and column for bad JSON, key and expected for a wrong type, count for
// too many groups.
QString faultText(const SettingsFileFault& fault)
{
    using Kind = SettingsFileFault::Kind;
    switch (fault.kind) {
    case Kind::NotJson:
        return QStringLiteral("文件不是正确的 JSON 格式（第%1行第%2列附近有错）。").arg(fault.line).arg(fault.column);
    case Kind::NotAnObject: return QStringLiteral("文件的内容必须是一个 JSON 对象（用 { } 括起来）。");
    case Kind::WrongType:
        // Both values go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside the file's key stays plain text.
        return QStringLiteral("“%1”必须是%2。").arg(QString::fromStdString(fault.key), expectedText(fault.expected));
    case Kind::UnknownVersion:
        return QStringLiteral("文件的格式版本是 %1，本程序只认识版本 %2，请用更新的程序打开。")
            .arg(fault.version)
            .arg(kSettingsFormatVersion);
    case Kind::NoGroups: return QStringLiteral("“groups”中至少要有一组图片。");
    case Kind::TooManyGroups:
        return QStringLiteral("文件中有%1组图片，").arg(static_cast<qulonglong>(fault.count)) +
               QString::fromUtf8(messages::kGroupCap);
    case Kind::TooManyHotspots:
        return QStringLiteral("“%1”中有%2个热区，每组图片最多只能有%3个热区。")
            .arg(QString::fromStdString(fault.key))
            .arg(static_cast<qulonglong>(fault.count))
            .arg(static_cast<qulonglong>(kMaximumHotspotsPerGroup));
    case Kind::BelowMinimum:
        return QStringLiteral("“%1”必须是不小于%2的整数。").arg(QString::fromStdString(fault.key)).arg(fault.minimum);
    case Kind::OutsidePicture:
        return QStringLiteral("热区“%1”超出了图片的范围（%2×%3像素，即模块的宽度和高度）。")
            .arg(QString::fromStdString(fault.key))
            .arg(fault.pictureWidth)
            .arg(fault.pictureHeight);
    case Kind::NulInText: return QString::fromStdString(nulInTextMessage(fault.key));
    }
    return QString();
}

// Only tells the user; the caller must still return false itself.
void refuse(const QString& path, const QString& why)
{
    // One arg() call with two values again, since a path may itself contain "%2".
    showMessage(QStringLiteral("无法打开设置文件“%1”：\n%2").arg(QDir::toNativeSeparators(path), why));
}

// The per-user settings of the program: only the dialogs' folder so far.
QSettings userSettings()
{
    // QSettings cannot be copied or moved; returning it by value works because the object is built
    // directly in the caller's place. Keep this a single return expression.
    return QSettings(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/zovazedador.ini"),
        QSettings::IniFormat);
}

// Picks the first folder that exists: the remembered one, then the documents folder, then home. A
// remembered folder on a drive since removed is passed over but stays stored, so it counts again
// once the drive is back.
QString lastFolder()
{
    const QString folder = userSettings().value(QString::fromLatin1(kFolderKey)).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void rememberFolder(const QString& file)
{
    // Stores the folder, not the file: "/home/a/set.json" is kept as "/home/a". The temporary
    // QSettings writes its change out when it is destroyed at the end of this statement.
    userSettings().setValue(QString::fromLatin1(kFolderKey), QFileInfo(file).absolutePath());
}

void setChineseLabels(QFileDialog& dialog, const QString& accept)
{
    // The system's own dialog may ignore these labels and the sidebar folders set later, so Qt's
    // dialog is used.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("位置："));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
    dialog.setLabelText(QFileDialog::Accept, accept);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    dialog.setNameFilters({QStringLiteral("轮播设置 (*.json)"), QStringLiteral("所有文件 (*)")});
}

// The one local file that a drag carries; empty for anything else.
QString draggedFile(const QMimeData* data)
{
    // An empty result makes the event filter step aside. Two files dragged together, or a web
    // link, are therefore left to the control under the pointer.
    if (data == nullptr || !data->hasUrls()) return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
    return urls.front().toLocalFile();
}

// Files dragged over any control of the window (an edit box would otherwise take the
// file's name as text) open as settings files; dragged text still goes to the boxes.
class SettingsFileDropFilter : public QObject {
public:
    // As a child of the window, the filter is destroyed with it, and Qt then stops calling it;
    // window_ is not used after the window is gone.
    explicit SettingsFileDropFilter(MainWindow& window) : QObject(&window), window_(window) {}

protected:
    // Returning true ends the event here; returning false passes it on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The filter sits on the application and sees the events of all its objects, so this cheap
        // test comes first.
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets, and widgets of other windows such as the file dialogs,
        // keep their own drag handling; isAncestorOf does not reach across into a separate window.
        if (widget == nullptr || (widget != &window_ && !window_.isAncestorOf(widget))) return false;
        // Valid for all three types let through above: the enter and move events derive from
        // QDropEvent.
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = draggedFile(drop->mimeData());
        if (path.isEmpty()) return false;
        // Copy is set whatever the source proposed, since after a move the source might delete its
        // file. Enter and move events must be accepted too, or no drop follows.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The path is captured by value because the event's data does not outlive the drop. With
        // the window as context, the delayed call is discarded if the window is destroyed first.
        if (type == QEvent::Drop) {
            // Not inside the drop itself: the message boxes of opening would hold up the
            // program the file came from.
            QTimer::singleShot(0, &window_, [this, path] { openSettingsFile(window_, path); });
        }
        return true;
    }

private:
    MainWindow& window_;
};

}  // namespace

// Call this once for each window: a second call would connect the buttons again, and one click
// would then open two dialogs in turn.
void connectSettingsFileCommands(MainWindow& window)
{
    auto* recentMenu = new QMenu(&window);
    recentMenu->setObjectName(QStringLiteral("recentCarouselsMenu"));
    window.controls().recentCarousels->setMenu(recentMenu);
    // The menu is filled each time it is about to show, so carousels generated since the last time
    // appear without any notification.
    QObject::connect(recentMenu, &QMenu::aboutToShow, &window,
                     [&window, recentMenu] { fillRecentCarouselsMenu(window, *recentMenu); });
    QObject::connect(window.controls().openSettings, &QPushButton::clicked, &window,
                     [&window] { openSettingsWithDialog(window); });
    QObject::connect(window.controls().saveSettings, &QPushButton::clicked, &window,
                     [&window] { saveSettingsWithDialog(window); });
    window.setAcceptDrops(true);
    // Installed on the application rather than the window, because a filter on the window would
    // not see events sent to the edit boxes inside it.
    QCoreApplication::instance()->installEventFilter(new SettingsFileDropFilter(window));
}

// Every check returns before showSettings is called, and this order is what leaves the window
// unchanged on a refusal. A new check belongs above that call.
bool openSettingsFile(MainWindow& window, const QString& path)
{
    const platform::FileRead file = platform::readWholeFile(nativePath(path), kMaximumFileBytes);
    // Tested before the general error so that an oversized file gets its own explanation.
    if (file.tooLarge()) {
        refuse(path, QStringLiteral("文件太大，不是设置文件。"));
        return false;
    }
    if (file.error) {
        refuse(path, reasonOf(file.error) + QStringLiteral("。"));
        return false;
    }
    const SettingsFileReading reading = readSettingsJson(file.bytes);
    if (reading.fault) {
        refuse(path, faultText(*reading.fault));
        return false;
    }
    // Reading the settings here relies on readSettingsJson supplying them whenever it reports no
    // fault. The file may be well formed and still hold values the window cannot show; the first
    // such problem becomes the message.
    const QString problem = window.settingsProblem(*reading.settings);
    if (!problem.isEmpty()) {
        refuse(path, problem);
        return false;
    }
    window.showSettings(*reading.settings);
    // Unknown keys are no reason to refuse: the settings are already shown and the result stays
    // true. The message only helps to find a misspelt name.
    if (!reading.unknownKeys.empty()) {
        // A few names are enough to find the mistake.
        constexpr std::size_t kNamesShown = 10;
        QStringList keys;
        for (std::size_t i = 0; i < reading.unknownKeys.size() && i < kNamesShown; ++i)
            keys.append(QString::fromStdString(reading.unknownKeys[i]));
        QString names = keys.join(QStringLiteral("、"));
        // The number is the total, not the rest: with 12 unknown keys, ten names are listed,
        // followed by "等12项".
        if (reading.unknownKeys.size() > kNamesShown)
            names += QStringLiteral(" 等%1项").arg(static_cast<qulonglong>(reading.unknownKeys.size()));
        showMessage(QStringLiteral("设置已打开。文件中的这些项目不认识，已略过：\n%1").arg(names));
    }
    return true;
}

// Both questions come before anything is written, so Cancel at either one returns false with the
// disk untouched.
bool saveSettingsFile(MainWindow& window, const QString& path)
{
    if (!confirmCharacters(window, CharacterUse::SaveSettings)) return false;
    if (window.document().hotspotsOutsidePicture() &&
        !showMessage(QString::fromUtf8(messages::kHotspotsOutsideOnSave), QMessageBox::Ok | QMessageBox::Cancel,
                     QMessageBox::Question))
        return false;
    const platform::SaveResult written =
        platform::replaceFile(nativePath(path), settingsJson(window.document().savedSettings()));
    if (written.ok()) return true;
    showMessage(QStringLiteral("保存设置失败：无法写入“%1”（%2）。\n已有的文件保持原样。")
                    .arg(QDir::toNativeSeparators(path), reasonOf(written.error)));
    return false;
}

void openSettingsWithDialog(MainWindow& window)
{
    QFileDialog dialog(&window, QStringLiteral("打开设置"), lastFolder());
    dialog.setObjectName(QStringLiteral("settingsFileDialog"));
    setChineseLabels(dialog, QStringLiteral("打开"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The carousels generated lately are one click away.
    const QString history = settingsHistoryFolder();
    // Created now so that the sidebar entry leads somewhere even before the first carousel has
    // been generated.
    QDir().mkpath(history);
    dialog.setSidebarUrls(
        {QUrl::fromLocalFile(lastFolder()), QUrl::fromLocalFile(history), QUrl::fromLocalFile(QDir::homePath())});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    // A file picked from the history does not change the remembered folder; otherwise the next
    // save would start among the generated carousels.
    if (openSettingsFile(window, path) && !path.startsWith(history)) rememberFolder(path);
}

void saveSettingsWithDialog(MainWindow& window)
{
    QFileDialog dialog(&window, QStringLiteral("保存设置"), lastFolder());
    dialog.setObjectName(QStringLiteral("settingsFileDialog"));
    setChineseLabels(dialog, QStringLiteral("保存"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A typed name without an ending gets one: "summer" is returned as "summer.json". The check
    // for an existing file below therefore tests the name that will really be written.
    dialog.setDefaultSuffix(QStringLiteral("json"));
    // Asked below, in the program's own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(QString::fromStdString(settingsFileName(currentLocalDateTime())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().constFirst();
    // Cancel ends the whole command; the dialog does not come back for another name.
    if (QFileInfo::exists(path) &&
        !showMessage(QStringLiteral("“%1”已经存在，要替换它吗？").arg(QDir::toNativeSeparators(path)),
                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question))
        return;
    if (saveSettingsFile(window, path)) rememberFolder(path);
}

// Goes through UTF-8 explicitly, because a path built from a plain narrow string would be read in
// the local code page on Windows and spoil Chinese names.
std::filesystem::path nativePath(const QString& path) { return platform::utf8Path(path.toUtf8().toStdString()); }

// More than a getter: while the old folder exists, each call tries to empty it. Without an old
// folder the returned one is not created here, so callers must not assume it exists.
QString settingsHistoryFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString folder = data + QStringLiteral("/最近生成的轮播");
    const QDir old(data + QStringLiteral("/history"));
    if (old.exists()) {
        // Needed before the loop, as a rename into a missing folder fails.
        QDir().mkpath(folder);
        for (const QString& name : old.entryList(QDir::Files)) {
            const QString target = folder + QLatin1Char('/') + name;
            // A file whose name is already taken is left where it is instead of replacing the
            // other. The old folder then remains, and the next call tries again.
            if (!QFileInfo::exists(target) && !QFile::rename(old.filePath(name), target))
                qCWarning(settingsLog) << "cannot move" << old.filePath(name) << "into" << folder;
        }
        // Gone once empty; kept while a file could not move.
        QDir().rmdir(old.path());
    }
    return folder;
}

// Returns at most count entries. Walking backwards gives the newest first, which relies on
// historyFiles listing the oldest first.
QVector<RecentCarousel> recentCarousels(int count)
{
    const std::vector<std::filesystem::path> files = historyFiles(nativePath(settingsHistoryFolder()));
    QVector<RecentCarousel> recent;
    for (auto file = files.rbegin(); file != files.rend() && recent.size() < count; ++file) {
        const QString path = QString::fromStdString(platform::pathUtf8(*file));
        // The time is the one in the file's name.
        const QString stamp = QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 1, 2);
        // A name that does not fit the pattern gives an invalid time, and the menu then shows the
        // file name instead.
        RecentCarousel entry{path, QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd_HH-mm-ss")), QString()};
        const platform::FileRead read = platform::readWholeFile(*file, kMaximumFileBytes);
        // A file that cannot be read or parsed still gets its entry, only without a picture
        // address; choosing it in the menu then tells the reason.
        if (!read.error) {
            const SettingsFileReading reading = readSettingsJson(read.bytes);
            if (reading.settings && !reading.settings->carousel.groups.empty())
                entry.firstPicture = toQString(reading.settings->carousel.groups.front().pictureAddress);
        }
        recent.append(entry);
    }
    return recent;
}

void fillRecentCarouselsMenu(MainWindow& window, QMenu& menu)
{
    // Shown in the menu; the history keeps more.
    constexpr int kShown = 15;
    // Clearing also deletes the actions the menu owns, with their connections; without it each
    // opening would add the entries once more.
    menu.clear();
    const QVector<RecentCarousel> recent = recentCarousels(kShown);
    if (recent.isEmpty()) {
        menu.addAction(QStringLiteral("还没有生成过轮播"))->setEnabled(false);
        return;
    }
    const QFontMetrics metrics(menu.font());
    for (const RecentCarousel& entry : recent) {
        const QString time = entry.generated.isValid() ? entry.generated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                       : QFileInfo(entry.path).fileName();
        const QString picture = entry.firstPicture.isEmpty() ? QStringLiteral("（没有图片地址）") : entry.firstPicture;
        // The address is shortened in the middle to 360 pixels, which keeps both its start and the
        // file name at its end readable.
        QAction* action =
            menu.addAction(QStringLiteral("%1  %2").arg(time, metrics.elidedText(picture, Qt::ElideMiddle, 360)));
        action->setToolTip(picture);
        const QString path = entry.path;
        // The path is copied into the lambda because the list of entries is gone once this
        // function returns, long before a click. A file deleted meanwhile is refused by
        // openSettingsFile with a message.
        QObject::connect(action, &QAction::triggered, &window, [&window, path] { openSettingsFile(window, path); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("打开设置……"), &window, [&window] { openSettingsWithDialog(window); });
}

// Returns nothing, so a caller cannot learn of a failure; no message box appears either.
void addToSettingsHistory(const SavedSettings& settings)
{
    const platform::SaveResult written =
        addHistoryEntry(nativePath(settingsHistoryFolder()), currentLocalDateTime(), settingsJson(settings));
    if (!written.ok())
        qCWarning(settingsLog) << "cannot add to the settings history in" << settingsHistoryFolder() << ":"
                               << QString::fromStdString(written.error.message());
}

}  // namespace zova

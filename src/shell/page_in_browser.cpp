#include "shell/page_in_browser.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace zova {

const char* const kPageNotWrittenMessage = "预览页面无法写入临时文件夹，不能打开预览。";
const char* const kNoSystemBrowserMessage = "系统没有能打开网页的默认浏览器，不能打开预览。";

namespace {

// Made at the first preview; removed with its files when the program ends. Qt makes it
// readable by its owner only (on Windows it sits in the user's own temporary folder).
QTemporaryDir* pageFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("zovazedador-preview-XXXXXX")));
    return folder->isValid() ? folder.get() : nullptr;
}

}  // namespace

PageInBrowser showPageInSystemBrowser(const QByteArray& page)
{
    PageInBrowser result;
    QTemporaryDir* folder = pageFolder();
    if (folder == nullptr) {
        result.problem = QStringLiteral("no private folder in %1").arg(QDir::tempPath());
        return result;
    }
    // A new name each time: a file that exists already is never written over.
    static int written = 0;
    QFile file;
    do {
        file.setFileName(folder->filePath(QStringLiteral("preview-%1.html").arg(++written)));
    } while (file.exists());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(page) != page.size() || !file.flush()) {
        result.problem = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
        file.close();
        file.remove();
        return result;
    }
    file.close();
    result.file = file.fileName();
    result.opened = QDesktopServices::openUrl(QUrl::fromLocalFile(result.file));
    if (!result.opened)
        result.problem = QStringLiteral("the system opened no browser for %1").arg(result.file);
    return result;
}

}  // namespace zova

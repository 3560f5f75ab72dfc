// The preview page handed to the system's browser: the file written, and the request to
// open it, recorded by a stand-in for the system's handler of local files.
#include "open_recorder.h"
#include "shell/page_in_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace zova {
namespace {

using testing::OpenRecorder;

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// First in the file: the private folder is made at the first page of a process.
TEST(PageInBrowser, NoFolderForThePageMeansNoFileAndNoRequest)
{
    OpenRecorder browser;
    // The temporary folder is a plain file here, on every system.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString notAFolder = scratch.filePath(QStringLiteral("plain-file"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        qputenv(name, QDir::toNativeSeparators(notAFolder).toUtf8());
    ASSERT_EQ(QFileInfo(QDir::tempPath()).absoluteFilePath(), QFileInfo(notAFolder).absoluteFilePath());
    const PageInBrowser shown = showPageInSystemBrowser("page");
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
        qunsetenv(name);
    EXPECT_FALSE(shown.opened);
    EXPECT_TRUE(shown.file.isEmpty());
    EXPECT_FALSE(shown.problem.isEmpty());
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST(PageInBrowser, WritesThePageBytesAndAsksTheSystemToOpenThatFile)
{
    OpenRecorder browser;
    // GBK text, a zero byte and lone CR/LF: the page is written byte for byte.
    const QByteArray page = QByteArray("<html><title>\xc4\xa3\xbf\xe9</title>\r\n\x00\n\xff</html>", 34);
    const PageInBrowser shown = showPageInSystemBrowser(page);
    ASSERT_TRUE(shown.opened) << shown.problem.toStdString();
    ASSERT_FALSE(shown.file.isEmpty());
    EXPECT_EQ(contentsOf(shown.file), page);
    EXPECT_EQ(QFileInfo(shown.file).suffix(), QStringLiteral("html"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(browser.opened.front().isLocalFile());
    EXPECT_EQ(QFileInfo(browser.opened.front().toLocalFile()).canonicalFilePath(), QFileInfo(shown.file).canonicalFilePath());
    EXPECT_TRUE(QDir(QDir::tempPath()).relativeFilePath(shown.file).indexOf(QStringLiteral("..")) != 0)
        << "not under the temporary folder: " << shown.file.toStdString();
}

TEST(PageInBrowser, EachPageGetsAFileOfItsOwnInOnePrivateFolder)
{
    OpenRecorder browser;
    const PageInBrowser first = showPageInSystemBrowser("first page");
    const PageInBrowser second = showPageInSystemBrowser("second page");
    ASSERT_TRUE(first.opened && second.opened);
    EXPECT_NE(first.file, second.file);
    // The page the browser may still be reading is never rewritten.
    EXPECT_EQ(contentsOf(first.file), QByteArray("first page"));
    EXPECT_EQ(contentsOf(second.file), QByteArray("second page"));
    const QFileInfo folder(QFileInfo(first.file).absolutePath());
    EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(second.file).absolutePath());
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Only its user may look in (Unix permissions; Windows keeps the user's temporary
    // folder private to the user by its access list).
    if (QOperatingSystemVersion::currentType() != QOperatingSystemVersion::Windows) {
        EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_EQ(browser.opened.size(), 2);
}

}  // namespace
}  // namespace zova

// First-picture size detection against a local server.
#include "editor/edit_history.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_checker.h"
#include "editor/picture_server.h"
#include "editor/picture_size_detector.h"
#include "editor/settings_file_commands.h"
#include "editor/settled.h"
#include "generator/settings_storage.h"
#include "text/qt_text.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zova {
namespace {

using testing::downloadsSettled;
using testing::encodedPicture;
using testing::PictureServer;
using testing::runQueuedWork;

class PictureDetectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(PictureSizeDetector::cacheFilePath());
        // The group list's picture checks load the same addresses: only the detector's
        // requests count here.
        window.pictureChecker().setPaused(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        width()->setText(QStringLiteral("777"));
        height()->setText(QStringLiteral("333"));
    }
    QLineEdit* width() const { return window.findChild<QLineEdit*>(QStringLiteral("编辑框_海报宽度")); }
    QLineEdit* height() const { return window.findChild<QLineEdit*>(QStringLiteral("编辑框_高度")); }
    QLineEdit* firstPicture() const { return window.groupList().row(0).pictureBox; }

    // Sets the first address and waits until its detection has ended; returns whether a
    // size was read.
    bool detectFor(const QString& address)
    {
        QSignalSpy finished(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
        firstPicture()->setText(address);
        if (finished.isEmpty() && !finished.wait(20000)) return false;
        EXPECT_EQ(finished.last().at(0).toString(), address);
        return finished.last().at(1).toBool();
    }

    PictureServer server;
    MainWindow window;
};

TEST_F(PictureDetectionTest, PastedAddressSetsTheModuleSize)
{
    for (const char* path : {"/banner.png", "/banner.jpg"}) {
        width()->setText(QStringLiteral("777"));
        height()->setText(QStringLiteral("333"));
        EXPECT_TRUE(detectFor(server.url(path))) << path;
        EXPECT_EQ(width()->text(), QStringLiteral("1920")) << path;
        EXPECT_EQ(height()->text(), QStringLiteral("500")) << path;
    }
    // The cache file holds the last downloaded picture.
    QFile cache(PictureSizeDetector::cacheFilePath());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll().size(), static_cast<qsizetype>(encodedPicture(1920, 500, "JPG").size()));
}

TEST_F(PictureDetectionTest, TypingTheAddressKeyByKeyEndsWithItsSize)
{
    firstPicture()->clear();
    QSignalSpy finished(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
    const QString address = server.url("/banner.png");
    QTest::keyClicks(firstPicture(), address);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !finished.isEmpty() && finished.last().at(0).toString() == address; }, 20000));
    EXPECT_EQ(width()->text(), QStringLiteral("1920"));
    EXPECT_EQ(height()->text(), QStringLiteral("500"));
}

// Nothing read: the designer's values stay.
TEST_F(PictureDetectionTest, FailuresKeepTheTypedSize)
{
    window.pictureSizeDetector().setTimeoutMilliseconds(500);
    const QString unusedPort = QStringLiteral("http://127.0.0.1:1/banner.png");
    for (const QString& address :
         {server.url("/missing.png"), server.url("/page.html"), unusedPort, QString(), QStringLiteral("http://"),
          QStringLiteral("img10.example"), server.url("/slow.png")}) {
        EXPECT_FALSE(detectFor(address)) << address.toStdString();
        EXPECT_EQ(width()->text(), QStringLiteral("777")) << address.toStdString();
        EXPECT_EQ(height()->text(), QStringLiteral("333")) << address.toStdString();
    }
    server.releaseSlow();
}

// A slow first answer that arrives after the second address was read is not applied.
TEST_F(PictureDetectionTest, NewestAddressWins)
{
    QSignalSpy sizes(&window.pictureSizeDetector(), &PictureSizeDetector::sizeDetected);
    firstPicture()->setText(server.url("/slow.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 1; }, 20000));
    EXPECT_TRUE(detectFor(server.url("/banner.png")));
    server.releaseSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.slowAnswered.load() == 1; }, 20000));
    // The slow download has ended, and whatever it brought has been handed on.
    ASSERT_TRUE(downloadsSettled(window.pictureFetcher()));
    EXPECT_EQ(width()->text(), QStringLiteral("1920"));
    EXPECT_EQ(height()->text(), QStringLiteral("500"));
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes[0].at(0).toInt(), 1920);
}

// Clearing the addresses while a picture loads: the empty address is the newest, so the
// late answer changes nothing.
TEST_F(PictureDetectionTest, ClearWhileLoadingKeepsTheSize)
{
    firstPicture()->setText(server.url("/slow.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 1; }, 20000));
    window.groupList().clearAddresses();
    EXPECT_EQ(firstPicture()->text(), QString());
    server.releaseSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.slowAnswered.load() == 1; }, 20000));
    ASSERT_TRUE(downloadsSettled(window.pictureFetcher()));
    EXPECT_EQ(width()->text(), QStringLiteral("777"));
    EXPECT_EQ(height()->text(), QStringLiteral("333"));
}

TEST_F(PictureDetectionTest, WindowAnswersWhileThePictureLoads)
{
    firstPicture()->setText(server.url("/slow.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 1; }, 20000));
    // The event loop runs: typing into another box works during the download.
    QLineEdit* interval = window.findChild<QLineEdit*>(QStringLiteral("编辑框_间隔时间"));
    interval->clear();
    QTest::keyClicks(interval, QStringLiteral("7"));
    EXPECT_EQ(interval->text(), QStringLiteral("7"));
    EXPECT_EQ(server.slowAnswered.load(), 0);
    server.releaseSlow();
}

// Opening a settings file: the width and height are the file's. A picture still loading
// does not replace them, and the file's first picture is not downloaded.
TEST_F(PictureDetectionTest, OpenedFileKeepsItsSize)
{
    QSignalSpy sizes(&window.pictureSizeDetector(), &PictureSizeDetector::sizeDetected);
    firstPicture()->setText(server.url("/slow.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 1; }, 20000));

    SavedSettings saved;
    saved.carousel.moduleWidth = "1500";
    saved.carousel.moduleHeight = "300";
    saved.carousel.groups.front().pictureAddress = fromQString(server.url("/banner.png"));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("size.json"));
    ASSERT_TRUE(platform::replaceFile(QFile::encodeName(file).toStdString(), settingsJson(saved)).ok());
    QSignalSpy finished(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
    ASSERT_TRUE(openSettingsFile(window, file));
    EXPECT_EQ(firstPicture()->text(), server.url("/banner.png"));
    // The loading picture was given up on.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].at(0).toString(), server.url("/slow.png"));
    EXPECT_FALSE(finished[0].at(1).toBool());

    server.releaseSlow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.slowAnswered.load() == 1; }, 20000));
    // The designer's next address is detected as before; by its end the late answer is in.
    EXPECT_FALSE(detectFor(server.url("/page.html")));
    EXPECT_EQ(width()->text(), QStringLiteral("1500"));
    EXPECT_EQ(height()->text(), QStringLiteral("300"));
    EXPECT_TRUE(sizes.isEmpty());
    EXPECT_EQ(server.hits.load(), 2);  // the slow picture and the page, never the file's picture
}

// Going away while a picture loads cancels the download instead of waiting for the
// server, which holds its answer until released (or ten seconds).
TEST_F(PictureDetectionTest, DestroyingTheDetectorCancelsItsDownload)
{
    auto* detector = new PictureSizeDetector;
    detector->detect(server.url("/slow.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 1; }, 20000));
    delete detector;
    EXPECT_EQ(server.slowAnswered.load(), 0);
    server.releaseSlow();
}

// The size read from a new first address is undone with the address; a size that arrives
// after another change is a step of its own.
TEST_F(PictureDetectionTest, DetectedSizeIsUndoneWithItsAddress)
{
    const WindowState start = window.captureState();
    ASSERT_TRUE(detectFor(server.url("/banner.png")));
    ASSERT_EQ(width()->text(), QStringLiteral("1920"));
    const WindowState detected = window.captureState();
    window.editHistory().undo();
    EXPECT_EQ(window.captureState(), start);
    window.editHistory().redo();
    EXPECT_EQ(window.captureState(), detected);

    QSignalSpy finished(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
    firstPicture()->setText(server.url("/slow.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits.load() == 2; }, 20000));
    QLineEdit* cutAbove = window.controls().cutAbove;
    cutAbove->setText(QStringLiteral("7"));
    server.releaseSlow();
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(width()->text(), QStringLiteral("100"));
    window.editHistory().undo();
    EXPECT_EQ(width()->text(), QStringLiteral("1920"));
    EXPECT_EQ(cutAbove->text(), QStringLiteral("7"));
    EXPECT_EQ(firstPicture()->text(), server.url("/slow.png"));
}

// Copies of the first box (tag "33") never start a download.
TEST_F(PictureDetectionTest, AddedPictureBoxesDoNotDetect)
{
    QSignalSpy finished(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
    window.groupList().addGroup();
    window.groupList().addGroup();
    window.groupList().row(2).pictureBox->setText(server.url("/banner.png"));
    QTest::keyClicks(window.groupList().row(1).pictureBox, server.url("/banner.jpg"));
    // What the typing queued has run, and no download waits or runs.
    ASSERT_TRUE(runQueuedWork());
    ASSERT_TRUE(downloadsSettled(window.pictureFetcher()));
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(window.pictureSizeDetector().loadingAddress(), QString());
    EXPECT_EQ(window.pictureFetcher().downloadsStarted(), 0);
    EXPECT_EQ(server.hits.load(), 0);
    EXPECT_EQ(width()->text(), QStringLiteral("777"));
    EXPECT_EQ(height()->text(), QStringLiteral("333"));
}

TEST(PictureDownloadAddress, OnlyCompleteWebAddresses)
{
    const struct {
        const char* typed;
        const char* address;
    } table[] = {
        {"http://img10.example/a.jpg", "http://img10.example/a.jpg"},
        {"  https://img10.example/a.jpg ", "https://img10.example/a.jpg"},
        {"//img10.example/a.jpg", "http://img10.example/a.jpg"},
        {"HTTP://IMG10.example/a.jpg", "http://img10.example/a.jpg"},
        {"", ""},
        {"h", ""},
        {"http://", ""},
        {"ftp://img10.example/a.jpg", ""},
        {"file:///etc/passwd", ""},
        {"img10.example/a.jpg", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(PictureSizeDetector::downloadAddress(QString::fromUtf8(row.typed)), QString::fromUtf8(row.address))
            << row.typed;
    }
}

}  // namespace
}  // namespace zova

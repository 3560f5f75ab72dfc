// The picture marks of the group list against a local picture server: matching, differing
// and broken pictures, addresses that are not fetched, the answers kept per address and
// the thumbnail of a focused or hovered box.
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_checker.h"
#include "editor/picture_fetcher.h"
#include "editor/picture_server.h"
#include "editor/picture_size_detector.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zova {
namespace {

using testing::PictureServer;
using State = PictureChecker::State;

class PictureCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        checker().setSettleMilliseconds(0);
        checker().setTimeoutMilliseconds(1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    PictureChecker& checker() const { return window.pictureChecker(); }
    ImageGroupList& groups() const { return window.groupList(); }
    QLineEdit* picture(int index) const { return groups().row(index).pictureBox; }
    bool settled() const
    {
        for (int i = 0; i < groups().groupCount(); ++i) {
            if (checker().markOf(picture(i)).state == State::Loading) return false;
        }
        return true;
    }
    // Sets the addresses of the groups and waits until no mark shows loading.
    void showAddresses(const QStringList& addresses)
    {
        groups().setGroupCount(static_cast<int>(addresses.size()));
        for (int i = 0; i < addresses.size(); ++i)
            picture(i)->setText(addresses[i]);
        ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30000));
    }

    PictureServer server;
    MainWindow window;
};

TEST_F(PictureCheckTest, MarksTellHowEachPictureLoaded)
{
    const struct {
        const char* name;
        QString address;
        State state;
        QString says;      // part of the mark's text
        const char* path;  // requested once, or not at all when empty
    } table[] = {
        {"matches the module", server.url("/size/1920x400.png"), State::Fine, QStringLiteral("图片尺寸1920×400"),
         "/size/1920x400.png"},
        {"differs", server.url("/size/1920x500.png"), State::SizeDiffers,
         QStringLiteral("图片尺寸1920×500，和模块尺寸1920×400不一样"), "/size/1920x500.png"},
        {"not found", server.url("/missing.png"), State::NotFound, QStringLiteral("找不到图片：服务器回答 404"),
         "/missing.png"},
        {"not a picture", server.url("/page.html"), State::NotAPicture, QStringLiteral("不是图片"), "/page.html"},
        {"no answer in time", server.url("/slow.png"), State::TimedOut, QStringLiteral("超时"), "/slow.png"},
        {"nothing listens", QStringLiteral("http://127.0.0.1:1/a.png"), State::Unreachable,
         QStringLiteral("连不上服务器"), ""},
        {"scheme-relative",
         server.url("/size/1920x400.png").mid(5).replace(QStringLiteral("1920x400"), QStringLiteral("1920x401")),
         State::SizeDiffers, QStringLiteral("1920×401"), "/size/1920x401.png"},
        {"not http", server.url("/size/9x9.png").replace(QStringLiteral("http:"), QStringLiteral("ftp:")), State::None,
         QString(), ""},
        {"no scheme, no host", QStringLiteral("size/8x8.png"), State::None, QString(), ""},
        {"empty", QString(), State::None, QString(), ""},
    };
    // Nothing loads before the designer changes the groups: the sample picture shows no mark.
    EXPECT_EQ(checker().loadsStarted(), 0);
    EXPECT_EQ(checker().markOf(picture(0)).state, State::None);

    QStringList addresses;
    for (const auto& row : table)
        addresses.append(row.address);
    showAddresses(addresses);
    for (int i = 0; i < addresses.size(); ++i) {
        const auto& row = table[i];
        const PictureChecker::Mark mark = checker().markOf(picture(i));
        EXPECT_EQ(mark.state, row.state) << row.name;
        EXPECT_TRUE(mark.text.contains(row.says)) << row.name << ": " << mark.text.toStdString();
        QAction* action = checker().markAction(picture(i));
        if (row.state == State::None) {
            EXPECT_EQ(action, nullptr) << row.name;
        } else {
            ASSERT_NE(action, nullptr) << row.name;
            EXPECT_TRUE(picture(i)->actions().contains(action)) << row.name;
            EXPECT_FALSE(action->icon().isNull()) << row.name;
            EXPECT_EQ(action->toolTip(), mark.text) << row.name;
        }
        if (*row.path != '\0') {
            EXPECT_EQ(server.hitsOf(row.path), 1) << row.name;
        }
    }
    EXPECT_EQ(server.hitsOf("/size/9x9.png"), 0);
    // The box keeps its place and size in the window's design.
    EXPECT_EQ(picture(0)->geometry(), QRect(64, 8, 248, 22));
}

// An address is loaded once: other boxes and later changes reuse the answer; a change of
// the module's size compares again without loading.
TEST_F(PictureCheckTest, AnswersAreKeptPerAddressAndComparedWithTheModuleSize)
{
    const QString match = server.url("/size/1920x400.png");
    const QString taller = server.url("/size/1920x500.png");
    showAddresses({match, taller});
    const int loads = checker().loadsStarted();

    groups().addGroup();
    picture(2)->setText(taller);
    EXPECT_EQ(checker().markOf(picture(2)).state, State::SizeDiffers);  // at once, not loading
    picture(0)->setText(QString());
    picture(0)->setText(match);
    EXPECT_EQ(checker().markOf(picture(0)).state, State::Fine);

    const MainWindow::Controls& c = window.controls();
    c.moduleHeight->setText(QStringLiteral("500"));
    EXPECT_EQ(checker().markOf(picture(0)).state, State::SizeDiffers);
    EXPECT_EQ(checker().markOf(picture(1)).state, State::Fine);
    // Without the module's size the first group's picture sets it.
    c.moduleHeight->setText(QString());
    EXPECT_EQ(checker().markOf(picture(0)).state, State::Fine);
    EXPECT_EQ(checker().markOf(picture(1)).state, State::SizeDiffers);
    EXPECT_TRUE(checker().markOf(picture(1)).text.contains(QStringLiteral("1920×400")));

    EXPECT_EQ(checker().loadsStarted(), loads);
    EXPECT_EQ(server.hitsOf("/size/1920x400.png"), 1);
    EXPECT_EQ(server.hitsOf("/size/1920x500.png"), 1);
}

// The first picture, downloaded by the size detection before the marks were asked for,
// is not downloaded again for its mark; nor is a picture the hotspot dialog loaded.
TEST_F(PictureCheckTest, PicturesOtherPartsDownloadedAreMarkedWithoutLoadingAgain)
{
    checker().setSettleMilliseconds(60000);
    QSignalSpy detected(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
    picture(0)->setText(server.url("/size/1920x400.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !detected.isEmpty(); }, 20000));
    ASSERT_TRUE(detected.last().at(1).toBool());

    bool loaded = false;
    QObject dialog;
    checker().loadPicture(server.url("/size/640x200.png"), &dialog, [&loaded](const QImage& picture, const QString&) {
        loaded = picture.size() == QSize(640, 200);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));

    checker().setSettleMilliseconds(0);
    groups().addGroup();
    picture(1)->setText(server.url("/size/640x200.png"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return settled(); }, 30000));
    EXPECT_EQ(checker().markOf(picture(0)).state, State::Fine);
    EXPECT_EQ(checker().markOf(picture(1)).state, State::SizeDiffers);
    EXPECT_EQ(server.hitsOf("/size/1920x400.png"), 1);
    EXPECT_EQ(server.hitsOf("/size/640x200.png"), 1);
    EXPECT_EQ(window.pictureFetcher().downloadsStarted(), 2);
}

TEST_F(PictureCheckTest, FocusOrHoverShowsTheThumbnailAndSize)
{
    showAddresses({server.url("/size/1920x400.png"), server.url("/size/300x600.png"), server.url("/missing.png")});
    QWidget* popup = checker().thumbnailPopup();

    picture(0)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
    EXPECT_EQ(checker().thumbnailCaption()->text(), QStringLiteral("图片尺寸1920×400"));
    EXPECT_EQ(checker().thumbnailPicture()->pixmap().size(), QSize(160, 33));
    groups().row(0).linkBox->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 5000));

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(picture(1), &enter);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(checker().thumbnailPicture()->pixmap().size(), QSize(80, 160));
    EXPECT_TRUE(checker().thumbnailCaption()->text().contains(QStringLiteral("300×600")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(picture(1), &leave);
    EXPECT_FALSE(popup->isVisible());

    // A picture that did not load shows why, without a picture.
    QCoreApplication::sendEvent(picture(2), &enter);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(checker().thumbnailPicture()->isVisible());
    EXPECT_TRUE(checker().thumbnailCaption()->text().contains(QStringLiteral("404")));
    QCoreApplication::sendEvent(picture(2), &leave);
}

}  // namespace
}  // namespace zova

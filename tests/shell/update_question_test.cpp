// The update question on the user-interface thread: it leaves every other window usable,
// and only OK on a web address opens anything.
#include "shell/update_notice.h"
#include "shell/update_notice_ui.h"
#include "text/charset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <thread>

namespace zova {
namespace {

QString fromGbk(const Text& text) { return QString::fromStdString(localToUtf8(text)); }

class UpdateQuestion : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            delete w;
    }
};

// A window standing for the main window: it must keep taking keyboard input, delivered
// the way the window system delivers it, while the question is open.
TEST_F(UpdateQuestion, DoesNotBlockOtherWindows)
{
    auto* main = new QWidget;
    auto* edit = new QLineEdit(main);
    (new QVBoxLayout(main))->addWidget(edit);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));

    std::vector<Text> opened;
    QMessageBox* box = showUpdateQuestion("http://dl.example/", [&](const Text& l) { opened.push_back(l); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_EQ(box->text(), fromGbk(kUpdateQuestion));
    EXPECT_EQ(box->text(), QStringLiteral("发现新版本是否需要前往更新！"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);

    main->activateWindow();
    edit->setFocus();
    for (char c : std::string("1920"))
        QTest::keyClick(main->windowHandle(), c);
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), QStringLiteral("1920"));
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateQuestion, OkOpensOnlyWebAddressesCancelNothing)
{
    const struct {
        const char* link;
        bool ok;
        const char* opened;  // nullptr: nothing is opened
    } cases[] = {
        {"https://dl.example/zova?v=1.1&x=2", true, "https://dl.example/zova?v=1.1&x=2"},
        {"HTTP://DL.EXAMPLE/", true, "HTTP://DL.EXAMPLE/"},
        {" http://127.0.0.1:9/download/zova 1.1.zip ", true, "http://127.0.0.1:9/download/zova%201.1.zip"},
        {"https://dl.example/zova", false, nullptr},
        {" http://dl.example/zova 1.1.zip", false, nullptr},
        {"file:///etc/passwd", true, nullptr},
        {" file:///etc/pass wd", true, nullptr},
        {"/usr/bin/xterm", true, nullptr},
        {"", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::vector<Text> opened;
        QMessageBox* box = showUpdateQuestion(c.link, [&](const Text& l) { opened.push_back(l); });
        QPointer<QMessageBox> alive(box);
        EXPECT_EQ(box->button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        box->button(c.ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());  // closed and gone
        EXPECT_EQ(opened, c.opened ? std::vector<Text>{Text(c.opened)} : std::vector<Text>{});
    }
}

// Receives what the program hands to the system's opener.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// The link with blanks reaches the system's opener as a valid, encoded address.
TEST_F(UpdateQuestion, LinkWithBlanksReachesTheSystem)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    openLinkWithSystem(" http://127.0.0.1:9/download/zova 1.1.zip ");
    openLinkWithSystem(" file:///etc/pass wd");
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_TRUE(catcher.urls[0].isValid());
    EXPECT_EQ(catcher.urls[0].toEncoded(), QByteArray("http://127.0.0.1:9/download/zova%201.1.zip"));
    EXPECT_EQ(catcher.urls[0].path(), QStringLiteral("/download/zova 1.1.zip"));
}

// A worker thread hands the question over; the box appears on the user-interface thread.
TEST_F(UpdateQuestion, PostedFromAWorkerShowsOnTheUserInterfaceThread)
{
    std::thread([] { postUpdateQuestion("http://dl.example/"); }).join();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        }
        return box != nullptr;
    }));
    EXPECT_EQ(box->thread(), QApplication::instance()->thread());
    EXPECT_EQ(box->text(), QStringLiteral("发现新版本是否需要前往更新！"));
    box->button(QMessageBox::Cancel)->click();
}

}  // namespace
}  // namespace zova

#include "update_question_test.moc"

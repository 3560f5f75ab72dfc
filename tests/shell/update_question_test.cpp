// The update question on the user-interface thread: it leaves every other window usable,
// and only OK on a web address opens anything.
#include "http/charset.h"
#include "shell/update_notice.h"
#include "shell/update_notice_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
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
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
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
    for (char c : std::string("1920")) QTest::keyClick(main->windowHandle(), c);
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
        bool opens;
    } cases[] = {
        {"https://dl.example/zova?v=1.1&x=2", true, true},
        {"HTTP://DL.EXAMPLE/", true, true},
        {"https://dl.example/zova", false, false},
        {"file:///etc/passwd", true, false},
        {"/usr/bin/xterm", true, false},
        {"", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::vector<Text> opened;
        QMessageBox* box = showUpdateQuestion(c.link, [&](const Text& l) { opened.push_back(l); });
        QPointer<QMessageBox> alive(box);
        box->button(c.ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());  // closed and gone
        EXPECT_EQ(opened, c.opens ? std::vector<Text>{Text(c.link)} : std::vector<Text>{});
    }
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

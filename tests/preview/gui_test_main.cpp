// Entry point of the preview's window tests: one application object for all tests.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();  // listing needs no display
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    // Windows closed by the last test go before the browser engine does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

// Entry point of the window tests: one application object for all tests of a program.
#include "program_end.h"
#include "software_compositing.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time, or by CTest without a display) needs no application
    // object.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Per-user files of the tests go to a test folder, not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    zova::testing::useSoftwareCompositing();
    int status = 0;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
        // Windows closed by the last test go before the browser engine, if any, does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return zova::testing::endTestProgram(status);
}

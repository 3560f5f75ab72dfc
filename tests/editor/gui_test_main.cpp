// Entry point of the window tests: one application object for all tests.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (at build time, without a display) needs no application object.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Per-user files of the tests go to a test folder, not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

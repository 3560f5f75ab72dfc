// The window's pictures: decoded without Qt's image-format plugins, to the same pixels as
// Qt's own reader gives.
#include "editor/built_in_picture.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace zova {
namespace {

// The image-format plugin files mapped into this process.
std::set<std::string> imagePluginFiles()
{
    std::set<std::string> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find("/imageformats/");
        if (at != std::string::npos) files.insert(line.substr(at));
    }
    return files;
}

TEST(BuiltInPicture, SamePixelsAsQtsReaderWithoutItsPlugins)
{
    if (!imagePluginFiles().empty()) GTEST_SKIP() << "an earlier test in this process loaded the image plugins";
    const char* const pictures[] = {":/pictures/add_group.png", ":/pictures/delete_group.png"};
    std::vector<QImage> ours;
    for (const char* path : pictures) {
        ours.push_back(builtInPicture(QString::fromLatin1(path)));
        ASSERT_FALSE(ours.back().isNull()) << path;
    }
    EXPECT_EQ(imagePluginFiles(), std::set<std::string>());

    for (std::size_t i = 0; i < ours.size(); ++i) {
        const QImage qt = QImage(QString::fromLatin1(pictures[i])).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(qt.isNull()) << pictures[i];
        EXPECT_EQ(ours[i].size(), qt.size()) << pictures[i];
        // Pixels only: Qt's reader also attaches the colour space the file states, which
        // drawing the picture does not use.
        int differing = 0;
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                differing += ours[i].pixel(x, y) != qt.pixel(x, y);
        EXPECT_EQ(differing, 0) << pictures[i];
    }
    // Qt's reader does load them: the check above could have failed.
    EXPECT_FALSE(imagePluginFiles().empty());
}

// The style's group box frame read ahead is what QPixmap finds for the file: the style then
// draws it without starting Qt's reader (and its plugins), and with the same pixels.
TEST(BuiltInPicture, StyleFrameReadAheadIsWhatThePixmapOfTheFileFinds)
{
    if (QApplication::style()->name() != QLatin1String("fusion")) GTEST_SKIP() << "not the Fusion style";
    if (!imagePluginFiles().empty()) GTEST_SKIP() << "an earlier test in this process loaded the image plugins";
    const QString frame = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    readStylePicturesAhead();
    const QPixmap found(frame);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(imagePluginFiles(), std::set<std::string>()) << "the pixmap of the file was read again";

    const QImage qt = QImage(frame).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage ours = found.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(ours.size(), qt.size());
    int differing = 0;
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            differing += ours.pixel(x, y) != qt.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Qt's reader does load them: the check above could have failed.
    EXPECT_FALSE(imagePluginFiles().empty());
}

TEST(BuiltInPicture, WhatLibpngCannotReadIsLeftToQtsReader)
{
    EXPECT_TRUE(builtInPicture(QStringLiteral(":/no/such/picture.png")).isNull());
    // Not a PNG: Qt's reader still reads it.
    const QImage xpm = builtInPicture(QStringLiteral(":/test-pictures/dot.xpm"));
    ASSERT_FALSE(xpm.isNull());
    EXPECT_EQ(xpm.size(), QSize(2, 1));
    EXPECT_EQ(xpm.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(xpm.pixel(1, 0), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace zova

#include "text/qt_text.h"

#include <gtest/gtest.h>

namespace zova {
namespace {

TEST(QtTextTest, TextsRoundTripThroughQString)
{
    // 海报宽度 € 亅獄 in GBK.
    const Text gbk("\xBA\xA3\xB1\xA8\xBF\xED\xB6\xC8 \x80 \x81|\xAAz");
    const QString s = toQString(gbk);
    EXPECT_EQ(s, QString::fromUtf8("海报宽度 € 亅獄"));
    EXPECT_EQ(fromQString(s), gbk);
}

// As code page 936 does it: a "?" for each UTF-16 unit GBK cannot hold (two for an emoji).
TEST(QtTextTest, WhatGbkCannotHoldBecomesQuestionMarks)
{
    EXPECT_EQ(fromQString(QString::fromUtf8("a😀b\u0E01c")).bytes(), "a??b?c");
    EXPECT_EQ(fromQString(QString()).bytes(), "");
    EXPECT_EQ(toQString(Text()), QString());
    EXPECT_EQ(toQString(Text("a\xD6")), QStringLiteral("a?"));
    // The byte 0xFF is a private use character, and comes back.
    EXPECT_EQ(toQString(Text("\xFF"
                             "a")),
              QString::fromUtf8("\uF8F5a"));
    EXPECT_EQ(fromQString(QString::fromUtf8("\uF8F5a")).bytes(),
              "\xFF"
              "a");
}

}  // namespace
}  // namespace zova

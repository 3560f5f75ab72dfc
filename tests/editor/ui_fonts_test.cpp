// The built-in interface fonts: registered under names of their own, drawing every text the
// window shows, and leaving the characters they lack to the installed faces.
#include "editor/ui_fonts.h"
#include "editor/main_window.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTabBar>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace zova {
namespace {

// What drawing a text in a font takes: the families its glyphs come from (sorted, each
// once, as "A, B"), and whether any glyph is the empty box of a character no face had.
struct Drawn {
    std::string families;
    bool missingGlyph = false;
};

std::string familyList(QStringList families)
{
    families.sort();
    families.removeDuplicates();
    return families.join(QStringLiteral(", ")).toStdString();
}

Drawn draw(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {}
    layout.endLayout();
    Drawn drawn;
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families.append(run.rawFont().familyName());
        for (const quint32 glyph : run.glyphIndexes())
            drawn.missingGlyph = drawn.missingGlyph || glyph == 0;
    }
    drawn.families = familyList(families);
    return drawn;
}

class UiFontsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ZOVA_UI_FONTS_BUILT) GTEST_SKIP() << "this build left the interface fonts out";
        ASSERT_EQ(registerUiFonts(), (QStringList{QLatin1String(kUiSansFamily), QLatin1String(kUiMonoFamily)}));
    }
};

// Registered once, under their own names, beside the installed families: those still
// name the full faces.
TEST_F(UiFontsTest, RegisterOnceUnderNamesOfTheirOwn)
{
    const QStringList families = QFontDatabase::families();
    EXPECT_EQ(families.count(QLatin1String(kUiSansFamily)), 1);
    EXPECT_EQ(families.count(QLatin1String(kUiMonoFamily)), 1);
    EXPECT_EQ(registerUiFonts(), (QStringList{QLatin1String(kUiSansFamily), QLatin1String(kUiMonoFamily)}));
    EXPECT_EQ(QFontDatabase::families().size(), families.size());
    // The installed families are still the full faces: alone, without merging in other
    // fonts, they have the characters the built-in ones lack.
    for (const char* installed : {kUiSansFallback, kUiMonoFallback}) {
        QFont font;
        font.setFamilies({QString::fromLatin1(installed)});
        font.setPixelSize(kUiPixelSize);
        font.setStyleStrategy(QFont::NoFontMerging);
        const Drawn drawn = draw(QStringLiteral("模块宽度鑫"), font);
        EXPECT_EQ(drawn.families, installed);
        EXPECT_FALSE(drawn.missingGlyph) << installed;
    }
}

// Every text of the window, in the font its widget draws with, comes whole from a built-in
// font: a character the build missed would come from the full face (and page it in).
TEST_F(UiFontsTest, EveryWindowTextDrawsFromTheBuiltInFonts)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QList<QPair<QString, QFont>> shown;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) shown.append({label->text(), label->font()});
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown.append({button->text(), button->font()});
        if (auto* group = qobject_cast<QGroupBox*>(widget)) shown.append({group->title(), group->font()});
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown.append({edit->text(), edit->font()});
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                shown.append({tabs->tabText(i), tabs->font()});
        }
        // Tooltips draw in the application's font.
        shown.append({widget->toolTip(), uiFont()});
    }

    QStringList checked;
    for (const auto& [text, font] : shown) {
        if (text.isEmpty()) continue;
        const QString family = font.families().value(0);
        EXPECT_TRUE(family == QLatin1String(kUiSansFamily) || family == QLatin1String(kUiMonoFamily))
            << text.toStdString() << " is drawn in " << family.toStdString();
        const Drawn drawn = draw(text, font);
        EXPECT_EQ(drawn.families, family.toStdString()) << text.toStdString();
        EXPECT_FALSE(drawn.missingGlyph) << text.toStdString();
        checked.append(text);
    }
    // The walk met the window's texts of each kind, the colour texts among them.
    for (const char* text : {"模块宽度：", "图片地址：", "控制卡样式", "缩略图样式", "其他设置", "链接新窗口打开",
                             "生成并复制代码", "打开设置文件 (Ctrl+O)", "#000", "1920"})
        EXPECT_TRUE(checked.contains(QString::fromUtf8(text))) << text;
}

// A character the built-in fonts lack (a designer's own text, Qt's translated dialogs)
// still shows, from the installed face behind each of them, in the same line as the rest.
TEST_F(UiFontsTest, CharactersOutsideTheBuiltInFontsComeFromTheInstalledFaces)
{
    const QString outside = QStringLiteral("鑫");
    const struct {
        QFont font;
        const char* builtIn;
        const char* installed;
    } table[] = {
        {uiFont(), kUiSansFamily, kUiSansFallback},
        {uiMonoFont(11), kUiMonoFamily, kUiMonoFallback},
    };
    for (const auto& row : table) {
        QFont builtInOnly = row.font;
        builtInOnly.setFamilies({QLatin1String(row.builtIn)});
        const QRawFont raw = QRawFont::fromFont(builtInOnly);
        ASSERT_EQ(raw.familyName(), QLatin1String(row.builtIn));
        ASSERT_TRUE(raw.supportsCharacter(QChar(u'模')));
        ASSERT_FALSE(raw.supportsCharacter(outside.at(0))) << "pick a character the program's texts do not use";

        const Drawn drawn = draw(QStringLiteral("模块") + outside, row.font);
        EXPECT_EQ(drawn.families, familyList({QLatin1String(row.builtIn), QLatin1String(row.installed)}));
        EXPECT_FALSE(drawn.missingGlyph) << row.builtIn;
    }
}

}  // namespace
}  // namespace zova

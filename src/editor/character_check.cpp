/*
 * Finds characters in the document's boxes that a GBK text cannot carry, and asks the designer
 * whether to go on despite them. characterProblems() passes each box it looks at to problemOf(),
 * which tests the whole text first and goes through single characters only when something is
 * amiss. confirmCharacters() turns the results into one question, worded with listed() and
 * codeName().
 */
#include "editor/character_check.h"

#include "editor/main_window.h"
#include "editor/message_box.h"
#include "generator/carousel_rules.h"
#include "text/charset.h"

#include <QStringList>

#include <algorithm>

namespace zova {

namespace {

// Boxes named in one question; the rest are counted.
constexpr int kBoxesNamed = 10;

std::string gbkOf(QStringView text)
{
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    return fromWide(wide, 936);
}

// Tab and line break count too, being below 0x20. Surrogates lie far above 0xA0, so problemOf()
// may pass single UTF-16 units.
bool isControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// What GBK makes of a character it lacks: one "?" for each UTF-16 unit of it.
bool onlyQuestionMarks(const std::string& bytes)
{
    return !bytes.empty() && bytes.find_first_not_of('?') == std::string::npos;
}

// Pads to four digits and lets longer codes run on: 0 gives U+0000, 0x1F600 gives U+1F600.
QString codeName(char32_t code)
{
    return QStringLiteral("U+") + QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
}

CharacterProblem problemOf(const QString& caption, const QString& text)
{
    CharacterProblem problem{caption, {}, {}};
    bool anyControl = false;
    for (const QChar c : text)
        anyControl = anyControl || isControl(c.unicode());
    // Most texts convert whole; only then is each character looked at.
    const std::string whole = gbkOf(text);
    // A GBK trail byte is at least 0x40, so a 0x3F byte is a "?" of its own and the counts can be
    // compared: "a?" gives 1 and 1, while "?" beside an emoji gives 3 in the bytes against 1
    // typed.
    const bool lossy = std::count(whole.begin(), whole.end(), '?') != text.count(QLatin1Char('?'));
    if (!lossy && !anyControl) return problem;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t code = QStringView(text).mid(i).toUcs4().value(0);
        // A character above U+FFFF fills two UTF-16 units; stepping by one would split its
        // surrogate pair.
        const qsizetype length = QChar::requiresSurrogates(code) ? 2 : 1;
        const QStringView character = QStringView(text).mid(i, length);
        i += length;
        if (isControl(code)) {
            if (!problem.control.contains(character)) problem.control += character;
        } else if (lossy && code != U'?' && onlyQuestionMarks(gbkOf(character))) {
            if (!problem.unencodable.contains(character)) problem.unencodable += character;
        }
    }
    return problem;
}

QString listed(const QString& characters, bool showThem)
{
    QStringList names;
    for (qsizetype i = 0; i < characters.size();) {
        const char32_t code = QStringView(characters).mid(i).toUcs4().value(0);
        const qsizetype length = QChar::requiresSurrogates(code) ? 2 : 1;
        const QString name = codeName(code);
        names.append(showThem ? QStringLiteral("“%1”(%2)").arg(characters.mid(i, length), name) : name);
        i += length;
    }
    return names.join(QStringLiteral("、"));
}

}  // namespace

QVector<CharacterProblem> characterProblems(const MainWindow& window)
{
    const CarouselDocument::Content& content = window.document().content();
    const std::span<const TextRule> rules = textRules();
    QVector<CharacterProblem> problems;
    auto look = [&problems](const QString& caption, const QString& text) {
        CharacterProblem problem = problemOf(caption, text);
        if (!problem.unencodable.isEmpty() || !problem.control.isEmpty()) problems.append(std::move(problem));
    };
    // value() yields an empty text when the content holds fewer texts than there are rules, so a
    // short list is no error here.
    auto lookAtBox = [&](std::size_t index) {
        look(QString::fromUtf8(rules[index].caption), content.texts.value(static_cast<qsizetype>(index)));
    };
    // Window order: the module size, the groups, then the rest.
    constexpr std::size_t kModuleSizeBoxes = 2;
    // Relies on textRules() putting the two size boxes first. The last loop starts where this one
    // stops, so each box is looked at once.
    for (std::size_t i = 0; i < kModuleSizeBoxes; ++i)
        lookAtBox(i);
    for (qsizetype i = 0; i < content.groups.size(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        look(QString::fromStdString(pictureBoxCaption(index)), content.groups[i].picture);
        look(QString::fromStdString(linkBoxCaption(index)), content.groups[i].link);
    }
    for (std::size_t i = kModuleSizeBoxes; i < rules.size(); ++i)
        lookAtBox(i);
    return problems;
}

// No problem means no question. The use changes the wording only; the check is the same for both.
bool confirmCharacters(const MainWindow& window, CharacterUse use)
{
    const QVector<CharacterProblem> problems = characterProblems(window);
    if (problems.isEmpty()) return true;
    QStringList lines;
    for (int i = 0; i < problems.size() && i < kBoxesNamed; ++i) {
        const CharacterProblem& problem = problems[i];
        QStringList parts;
        if (!problem.unencodable.isEmpty())
            parts.append(QStringLiteral("%1会变成“?”").arg(listed(problem.unencodable, true)));
        if (!problem.control.isEmpty())
            parts.append(QStringLiteral("有控制字符%1").arg(listed(problem.control, false)));
        lines.append(QStringLiteral("%1：%2").arg(problem.caption, parts.join(QStringLiteral("；"))));
    }
    // Twelve problems give ten lines and then this one with 12, the total, not the two left over.
    if (problems.size() > kBoxesNamed) lines.append(QStringLiteral("……等%1处").arg(problems.size()));
    const bool generating = use == CharacterUse::Generate;
    const QString text =
        QStringLiteral(
            "以下内容中有%1保存不了的字符：\n%2\n"
            "GBK编码里没有的字符会变成“?”，控制字符（如NUL）会截断后面的文字。\n"
            "点击确定继续%3，点击取消返回修改。")
            .arg(generating ? QStringLiteral("生成的代码") : QStringLiteral("设置文件"), lines.join(QLatin1Char('\n')),
                 generating ? QStringLiteral("生成代码") : QStringLiteral("保存设置"));
    return showMessage(text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question);
}

}  // namespace zova

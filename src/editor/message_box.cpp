#include "editor/message_box.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace zova {

namespace {

// The last part of a wrapped line is at least this share of a full line.
constexpr double kShortestLastPart = 0.4;

// Room that the box keeps beside its text: margins, the icon and the spacing.
constexpr int kRoomBesideText = 140;

// No wider than this, whatever the screen: longer lines are hard to read.
constexpr int kWidestText = 720;

// The widest box that the message box takes without wrapping anywhere, even inside
// words; the box follows the same rule, measured on its screen.
int widestBoxOn(const QScreen* screen)
{
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
    return screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
}

}  // namespace

int messageTextWidth(const std::vector<int>& lineWidths, int limit)
{
    limit = std::max(limit, 1);
    const int widest = lineWidths.empty() ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end());
    if (widest <= limit) return widest;
    // Some line has to wrap. Of the widths down to a third of the limit at which every
    // wrapped line ends with a good share of a line: the one that takes the fewest lines,
    // and of those the one whose shortest last part is the longest (equal parts at best).
    int best = limit;
    int bestLines = std::numeric_limits<int>::max();
    double bestShare = 0.0;
    for (int width = limit; width >= std::max(1, limit / 3); --width) {
        int lines = 0;
        double share = 1.0;
        for (const int line : lineWidths) {
            const int parts = std::max(1, (line + width - 1) / width);
            lines += parts;
            if (parts > 1) share = std::min(share, static_cast<double>(line - (parts - 1) * width) / width);
        }
        if (share < kShortestLastPart) continue;
        if (lines < bestLines || (lines == bestLines && share > bestShare)) {
            best = width;
            bestLines = lines;
            bestShare = share;
        }
    }
    return best;
}

void fitMessageBox(QMessageBox& box)
{
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(QStringLiteral("确定"));
    if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) cancel->setText(QStringLiteral("取消"));

    // The box gives its text a fixed width of about 500 pixels and breaks the text
    // wherever that width ends, between any two Chinese characters. The label that shows
    // the text is made as wide as the text needs instead.
    QLabel* label = nullptr;
    for (QLabel* candidate : box.findChildren<QLabel*>()) {
        if (candidate->text() == box.text()) label = candidate;
    }
    if (label == nullptr) return;
    const QFontMetrics metrics(label->font());
    std::vector<int> lineWidths;
    for (const QString& line : box.text().split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))))
        lineWidths.push_back(metrics.horizontalAdvance(line));
    // Some room for the rounding of the text layout, so that a line that was measured to
    // fit is not broken off one character before its end.
    const int slack = metrics.averageCharWidth();
    const int limit = std::min(kWidestText, widestBoxOn(box.screen()) - kRoomBesideText) - slack;
    label->setMinimumWidth(messageTextWidth(lineWidths, limit) + slack);
}

bool showMessage(const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    // No caption of our own: the window system shows the program's name.
    QMessageBox box(icon, QString(), text, buttons);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setTextFormat(Qt::PlainText);
    if (buttons.testFlag(QMessageBox::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    fitMessageBox(box);
    box.exec();
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    return ok != nullptr && box.clickedButton() == ok;
}

}  // namespace zova

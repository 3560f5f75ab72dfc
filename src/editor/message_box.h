// The program's modal message box: a fixed text, OK or OK and Cancel, an optional icon,
// the program's caption and no owner window.
#pragma once

#include <QMessageBox>
#include <QString>

#include <vector>

namespace zova {

// Shows the box and waits for the answer. Returns true when OK was pressed; Cancel,
// Escape and closing the box give false.
bool showMessage(const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                 QMessageBox::Icon icon = QMessageBox::NoIcon);

// Readies a box of the program before it is shown: its buttons read 确定 and 取消 whether
// or not Qt's translations were found, and its text gets a width at which no line
// breaks off a lonely word (messageTextWidth).
void fitMessageBox(QMessageBox& box);

// The width for a message whose lines (the breaks the text itself carries) are
// `lineWidths` pixels wide, given at most `limit` pixels. When every line fits, the
// widest line decides and none wraps. Otherwise the width is chosen so that the last
// part of every wrapped line is still a good share of a full line rather than a word or
// two on its own: as few lines as possible, their parts as equal as possible.
int messageTextWidth(const std::vector<int>& lineWidths, int limit);

}  // namespace zova

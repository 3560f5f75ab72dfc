// The program's modal message box: a fixed text, OK or OK and Cancel, an optional icon,
// the program's caption and no owner window.
#pragma once

#include <QMessageBox>
#include <QString>

namespace zova {

// Shows the box and waits for the answer. Returns true when OK was pressed; Cancel,
// Escape and closing the box give false.
bool showMessage(const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                 QMessageBox::Icon icon = QMessageBox::NoIcon);

}  // namespace zova

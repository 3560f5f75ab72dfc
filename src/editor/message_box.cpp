#include "editor/message_box.h"

#include <QPushButton>

namespace zova {

// No caption of our own: the window system shows the program's name, as for every other
// message box of the program.
QString messageCaption() { return QString(); }

bool showMessage(const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, messageCaption(), text, buttons);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setTextFormat(Qt::PlainText);
    if (buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    return ok != nullptr && box.clickedButton() == ok;
}

}  // namespace zova

#include "editor/message_box.h"

#include <QPushButton>

namespace zova {

bool showMessage(const QString& text, QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    // No caption of our own: the window system shows the program's name.
    QMessageBox box(icon, QString(), text, buttons);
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

// The yardstick of the start-up benchmark: a bare Qt Widgets window with the main window's
// title and size and one edit box, and nothing else.
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("轮播工坊zovazedador"));
    window.setFixedSize(656, 468);
    auto* edit = new QLineEdit(QStringLiteral("1920"), &window);
    edit->setGeometry(56, 10, 55, 20);
    window.show();
    return QApplication::exec();
}

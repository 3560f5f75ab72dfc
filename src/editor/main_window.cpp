#include "editor/main_window.h"

namespace zova {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("轮播工坊zovazedador"));
    setFixedSize(656, 468);
}

}  // namespace zova

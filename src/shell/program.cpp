#include "shell/program.h"

#include "editor/main_window.h"
#include "shell/commands.h"

#include <QApplication>

namespace zova {

int runProgram(int argc, char** argv)
{
    QApplication app(argc, argv);
    MainWindow window;
    connectCommands(window);
    window.show();
    return app.exec();
}

}  // namespace zova

// Prints where the controls of the program's main window are, for the scripted tests that
// drive the real program with the mouse: a window of this build is laid out here (never
// shown) and every named widget in it is written as
//   {"objectName": [x, y], ...}
// the centre of the widget in the window's client area, as one line of UTF-8 JSON.
#include "editor/main_window.h"
#include "program_end.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <cstdio>

namespace {

QByteArray placesOfTheWindow()
{
    zova::MainWindow window;
    QJsonObject places;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_"))) continue;
        const QPoint centre = control->mapTo(&window, control->rect().center());
        places.insert(control->objectName(), QJsonArray{centre.x(), centre.y()});
    }
    return QJsonDocument(places).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    QByteArray text;
    {
        QApplication application(argc, argv);
        text = placesOfTheWindow();
    }
    const int status = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) ==
                               static_cast<std::size_t>(text.size())
                           ? 0
                           : 1;
    return zova::testing::endTestProgram(status);
}

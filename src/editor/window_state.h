// Everything the designer can change in the main window, as the controls show it (texts
// unconverted, so that characters GBK cannot hold survive an undo).
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <utility>

namespace zova {

struct WindowState {
    QVector<QString> texts;                      // the window's own edit boxes
    QVector<std::pair<QString, QString>> groups;  // picture and link address of each group
    QVector<bool> checks;                        // the check boxes
    QVector<QColor> colours;                     // the colour pickers' swatches
    int tab = 0;
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

}  // namespace zova

// The main window of the editor.
#pragma once

#include <QWidget>

namespace zova {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

signals:
    // The window has been created and shown for the first time (start the workers).
    void created();
    // The command buttons.
    void generateClicked();
    void previewClicked();
};

}  // namespace zova

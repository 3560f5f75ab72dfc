// The main window of the editor.
#pragma once

#include "editor/carousel_settings.h"

#include <QRect>
#include <QVector>
#include <QWidget>

class QLineEdit;
class QTabWidget;

namespace zova {

class ImageGroupList;
class PictureSizeDetector;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Size of the client area; every control sits at its design position inside it.
    static constexpr int kClientWidth = 656;
    static constexpr int kClientHeight = 468;

    // A snapshot of the settings as the window shows them now.
    CarouselSettings readCarouselSettings() const;

    // The edit box with this object name (nullptr when there is none).
    QLineEdit* editBox(const QString& objectName) const;
    ImageGroupList& groupList() const { return *groups_; }
    PictureSizeDetector& pictureSizeDetector() const { return *detector_; }
    QTabWidget* tabs() const { return tabs_; }

signals:
    // The window has been created and shown for the first time (start the workers).
    void created();
    // The command buttons.
    void generateClicked();
    void previewClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct PagePlacement {
        QWidget* control;
        QRect design;  // relative to the tab control's top-left corner
    };
    void placeTabPageControls();

    ImageGroupList* groups_ = nullptr;
    PictureSizeDetector* detector_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QVector<PagePlacement> pagePlacements_;
    bool shownOnce_ = false;
};

}  // namespace zova

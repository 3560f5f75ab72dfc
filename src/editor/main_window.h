// The main window of the editor.
#pragma once

#include "document/carousel_document.h"
#include "editor/window_state.h"
#include "generator/carousel_settings.h"
#include "generator/settings_file.h"

#include <QRect>
#include <QVector>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zova {

class ColourPicker;
class EditHistory;
class ImageGroupList;
class PictureChecker;
class PictureFetcher;
class PictureSizeDetector;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Size of the client area; every control sits at its design position inside it.
    static constexpr int kClientWidth = 656;
    static constexpr int kClientHeight = 468;

    // What the designer typed; every control shows it and changes it.
    CarouselDocument& document() const { return *document_; }

    // The document's settings now (for assembly; in GBK).
    CarouselSettings readCarouselSettings() const { return document_->carouselSettings(); }
    // The same with the check box that no command reads: what a settings file keeps.
    SavedSettings readSavedSettings() const { return document_->savedSettings(); }
    // Why the window cannot show these settings as they are (a box that takes digits
    // only, or fewer characters); empty when it can.
    QString settingsProblem(const SavedSettings& settings) const;
    // Gives the document these settings as one undo step; every control then shows them.
    // The first picture's size detection does not run: the width and height are those of
    // the settings. Check settingsProblem() first.
    void showSettings(const SavedSettings& settings);

    // Everything the designer can change (the document's content and the colour swatches),
    // and giving such a state back (the undo history's steps). Giving one back does not
    // detect the first picture's size.
    WindowState captureState() const;
    void restoreState(const WindowState& state);

    // The window's own edit boxes (the groups' boxes belong to groupList()), each with the
    // caption it is named by in messages.
    struct NamedBox {
        QLineEdit* box;
        QString caption;
    };
    QVector<NamedBox> settingBoxes() const;
    // Those boxes and every group's picture and link box, window order.
    QVector<NamedBox> allBoxes() const;

    // The window's controls, made in the constructor. The first group's boxes belong to
    // groupList().
    struct Controls {
        QLineEdit* moduleWidth;
        QLineEdit* moduleHeight;
        QLineEdit* cutAbove;
        QLineEdit* cutBelow;
        QLineEdit* slideInterval;
        QLineEdit* arrowDistance;
        QLineEdit* leftArrowImage;
        QLineEdit* rightArrowImage;
        QLineEdit* defaultColour;
        QLineEdit* focusColour;
        QLineEdit* cardWidth;
        QLineEdit* cardHeight;
        QLineEdit* thumbWidth;
        QLineEdit* borderThickness;
        QLineEdit* borderColour;
        QCheckBox* horizontalSliding;
        QCheckBox* verticalSliding;
        QCheckBox* fadeEffect;
        QCheckBox* hideArrows;
        QCheckBox* noStyle;
        QCheckBox* openLinksInNewWindow;
        QPushButton* openSettings;
        QPushButton* saveSettings;
        QPushButton* recentCarousels;
    };
    const Controls& controls() const { return controls_; }
    ImageGroupList& groupList() const { return *groups_; }
    PictureFetcher& pictureFetcher() const { return *fetcher_; }
    PictureSizeDetector& pictureSizeDetector() const { return *detector_; }
    QTabWidget* tabs() const { return tabs_; }
    EditHistory& editHistory() const { return *history_; }
    PictureChecker& pictureChecker() const { return *checker_; }

    // Opens the hotspot dialog of group `index` (window-modal); its OK gives the document
    // the hotspots as one undo step, Cancel changes nothing.
    void editHotspots(int index);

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
    // Binds every control that shows a setting to the document, both ways.
    void bindDocument();
    void showDocumentText(Text CarouselSettings::*field);
    void showDocumentAddress(int index, CarouselDocument::Address address);
    void showDocumentGroups();
    void showDocumentFlags();
    void takeGroupsIntoDocument();

    // Each text field of the record with the box that shows it.
    struct TextBox {
        Text CarouselSettings::*field;
        QLineEdit* box;
    };
    QVector<TextBox> textBoxes() const;
    QList<ColourPicker*> colourPickers() const;
    // Runs `change` as one step of the undo history.
    void asOneStep(const std::function<void()>& change);

    CarouselDocument* document_ = nullptr;
    Controls controls_{};
    QList<ColourPicker*> pickers_;
    ImageGroupList* groups_ = nullptr;
    PictureFetcher* fetcher_ = nullptr;
    PictureSizeDetector* detector_ = nullptr;
    EditHistory* history_ = nullptr;
    PictureChecker* checker_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QVector<PagePlacement> pagePlacements_;
    bool shownOnce_ = false;
    // Set while showSettings() fills the boxes: the first picture's size is not detected.
    bool showingSettings_ = false;
    // Set while the controls show a change of the document: they do not hand it back.
    bool applyingDocument_ = false;
};

}  // namespace zova

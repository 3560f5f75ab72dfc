// The growable list of image groups: the first row of the window's design, the rows
// added at run time, the add and delete controls and the scroll bar that moves the panel.
#pragma once

#include "generator/carousel_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QWidget;

namespace zova {

class ImageGroupList : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowPitch = 38;
    // The settings' cap (carousel_rules.h).
    static constexpr int kMaximumAddedGroups = zova::kMaximumAddedGroups;
    static constexpr int kMaximumGroups = zova::kMaximumGroups;

    // Creates the viewport, the panel with the first row and the two controls, and the
    // scroll bar as children of `window`.
    explicit ImageGroupList(QWidget* window);

    int addedGroupCount() const { return added_.size(); }
    int groupCount() const { return added_.size() + 1; }

    // Picture and link address of each group, first group first.
    struct Row {
        QLabel* pictureLabel;
        QLineEdit* pictureBox;
        QLabel* linkLabel;
        QLineEdit* linkBox;
    };
    // Row 0 is the first group; rows 1 .. addedGroupCount() are the added ones.
    Row row(int index) const { return index == 0 ? first_ : added_.at(index - 1); }

    QFrame* viewport() const { return viewport_; }
    QWidget* panel() const { return panel_; }
    QScrollBar* scrollBar() const { return scrollBar_; }
    QPushButton* addButton() const { return addButton_; }
    QLabel* deleteButton() const { return deleteButton_; }

    // The group whose picture or link box this is; -1 for any other widget.
    int groupOf(const QObject* box) const;

    // Adds or removes groups at the end, without messages, until there are `count`
    // (1 .. kMaximumGroups).
    void setGroupCount(int count);
    // Swaps the addresses of group `index` and the one above (-1) or below (+1). False when
    // there is no group there.
    bool moveGroup(int index, int step);
    // Moves group `from` to row `to`, the groups between shifting by one row. False when
    // either is not there or they are the same.
    bool moveGroupTo(int from, int to);
    // Removes group `index`: the groups below move up one row. The only group left is not
    // removed (the user is told).
    void removeGroup(int index);
    // Fills the picture (or link) boxes of group `index` and the ones below with these
    // addresses, one each, adding groups as needed up to the cap (then the user is told).
    void fillAddresses(int index, bool pictures, const QStringList& addresses);

    // The addresses in a text pasted or dropped into an address box: split at line
    // breaks, tabs and blanks. One entry for a single address (trimmed).
    static QStringList addressesIn(const QString& text);

public slots:
    // Appends a group; tells the user when all 200 slots are in use.
    void addGroup();
    // Removes the last added group; tells the user when there is none.
    void deleteGroup();
    // Empties every picture and link address box; keeps the rows.
    void clearAddresses();

signals:
    // The text of the first picture address box changed (typed or set); not while groups
    // are moved or removed.
    void firstPictureChanged(const QString& text);
    // A picture or link box changed its text (typed, pasted or set).
    void addressChanged(QLineEdit* box);
    // A group was added or removed.
    void groupCountChanged();
    // The rows are about to be rearranged (a move, a removal): row i is to hold what row
    // origins[i] holds now; -1 for the last row of a removal, which then goes. What a group
    // holds besides its two boxes goes with it by this.
    void groupsRearranging(const QVector<int>& origins);
    // Several boxes are about to change as one step (a paste, a move, a removal,
    // clearing), and the step is over.
    void stepStarted();
    void stepFinished();
    // The designer asked to edit the hotspots of group `index` (the row's menu, Alt+H).
    void hotspotsRequested(int index);
    // The context menu of a row (the box's own entries and the group's) is about to show.
    void rowMenuAboutToShow(QMenu* menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Step;
    void onAddressTextChanged(QLineEdit* box);
    // Spreads a list the designer pasted or dropped into `box` over it and the boxes below.
    void spreadEditedList(QLineEdit* box);
    void watchBox(QLineEdit* box);
    void showRowMenu(QLineEdit* box, const QPoint& globalPosition);
    bool pasteInto(QLineEdit* box, const QString& text);
    void setAddresses(int index, const QString& picture, const QString& link);
    void moveGroupControls(int top);
    void removeLastGroup();
    // The group whose row holds this point of the panel; -1 below the last.
    int groupAt(int panelY) const;
    void watchLabel(QLabel* label);

    QFrame* viewport_;
    QWidget* panel_;
    QScrollBar* scrollBar_;
    Row first_;
    QPushButton* addButton_;
    QLabel* deleteButton_;
    QVector<Row> added_;
    // Set while groups are moved or removed: the first address that moves in is not a
    // new picture to detect.
    bool rearranging_ = false;
    // The group whose label a drag started on, while the button is held.
    int draggedGroup_ = -1;
};

}  // namespace zova

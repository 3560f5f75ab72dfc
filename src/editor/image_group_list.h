// The growable list of image groups: the first row of the window's design, the rows
// added at run time, the add and delete controls and the scroll bar that moves the panel.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace zova {

class ImageGroupList : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowPitch = 38;
    static constexpr int kMaximumAddedGroups = 200;

    // Creates the viewport, the panel with the first row and the two controls, and the
    // scroll bar as children of `window`.
    explicit ImageGroupList(QWidget* window);

    int addedGroupCount() const { return added_.size(); }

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

public slots:
    // Appends a group; tells the user when all 200 slots are in use.
    void addGroup();
    // Removes the last added group; tells the user when there is none.
    void deleteGroup();
    // Empties every picture and link address box; keeps the rows.
    void clearAddresses();

signals:
    // The text of the first picture address box changed (typed or set).
    void firstPictureChanged(const QString& text);
    // A group was added or removed, or the text of an address box changed.
    void groupsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPictureTextChanged(const QString& text);
    void moveGroupControls(int top);

    QFrame* viewport_;
    QWidget* panel_;
    QScrollBar* scrollBar_;
    Row first_;
    QPushButton* addButton_;
    QLabel* deleteButton_;
    QVector<Row> added_;
};

}  // namespace zova

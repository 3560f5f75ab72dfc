// Undo and redo over every change in the main window.
//
// The history watches the carousel document and records each of its changes as the
// window's state (the document's content and the colour swatches) before and after it;
// undoing gives the document its old content, which the controls then show. Typing into one box is one step until
// another change, an undo or a redo comes between; a change made of many box changes (opening a settings file, a paste
// of many addresses, moving, removing or clearing groups) is one step. Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo,
// wherever the focus is in the window.
#pragma once

#include "editor/window_state.h"

#include <QObject>

#include <functional>

class QLineEdit;
class QMenu;
class QUndoStack;

namespace zova {

class MainWindow;

class EditHistory : public QObject {
    Q_OBJECT
public:
    explicit EditHistory(MainWindow& window);

    QUndoStack& stack() const { return *stack_; }
    void undo();
    void redo();

    // Changes made between begin and end are one step; nests.
    void beginStep();
    void endStep();

    // Runs `change` (what the first picture's address brought: its size) as one step that
    // joins the newest step when that step set the first picture's address shown now and
    // nothing was undone since; a step of its own otherwise.
    void followFirstPicture(const std::function<void()>& change);

    // Points the Undo and Redo entries of an edit box's menu at the window's history.
    void adoptEditMenu(QMenu& menu);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Change;
    enum class Kind { Typing, Check, Other, FollowsFirstPicture };
    void record(Kind kind, QLineEdit* box);
    void restore(const WindowState& state);

    MainWindow& window_;
    QUndoStack* stack_;
    WindowState current_;
    int stepDepth_ = 0;
    bool restoring_ = false;
    // The box whose typing the newest step holds, while typing there may still join it.
    QLineEdit* typingBox_ = nullptr;
    // A check box changed in this turn of the event loop.
    bool checkTurnOpen_ = false;
    // Set while a change is pushed that joins the newest step.
    bool joinNext_ = false;
};

}  // namespace zova

/*
 * Keeps one undo history for the whole window, as pairs of complete window states rather than
 * single edits. Signals from the boxes, the document and the group list lead to record(), which
 * captures the window and pushes a Change when it differs from current_. Undo and redo, from keys
 * or an adopted edit menu, go through the stack to restore(), which holds recording off meanwhile.
 * Calls of beginStep() and endStep() must pair up, or recording stays off.
 */
#include "editor/edit_history.h"

#include "editor/colour_picker.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "generator/carousel_rules.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>

namespace zova {

namespace {

// Enough for a working session; the oldest steps go first.
constexpr int kUndoLimit = 500;

enum class Key { None, Undo, Redo };

Key keyOf(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) return Key::Undo;
    if (event->matches(QKeySequence::Redo)) return Key::Redo;
    const QKeyCombination combination = event->keyCombination();
    if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        return Key::Redo;
    return Key::None;
}

}  // namespace

// One step: the window's state before and after it.
class EditHistory::Change : public QUndoCommand {
public:
    // One id for all changes, because QUndoStack offers a merge only between commands of equal id;
    // this also makes the cast in mergeWith() sound.
    static constexpr int kId = 1;
    Change(EditHistory& history, WindowState before, WindowState after)
        : history_(history), before_(std::move(before)), after_(std::move(after))
    {}
    int id() const override { return kId; }
    // The history decides, when it pushes a change, whether the change joins the newest one.
    bool mergeWith(const QUndoCommand* other) override
    {
        if (!history_.joinNext_) return false;
        // The older step keeps its before_ and takes the newer after_: A to B joined with B to C
        // becomes A to C.
        after_ = static_cast<const Change*>(other)->after_;
        return true;
    }
    // Whether this step set the first group's picture address to `address`.
    bool setFirstPicture(const QString& address) const
    {
        const QVector<CarouselDocument::Group>& after = after_.content.groups;
        const QVector<CarouselDocument::Group>& before = before_.content.groups;
        return !after.isEmpty() && after.front().picture == address &&
               (before.isEmpty() || before.front().picture != address);
    }
    void undo() override { history_.restore(before_); }
    void redo() override
    {
        // Pushing a change calls this too: the window already shows its state.
        if (history_.current_ != after_) history_.restore(after_);
    }

private:
    EditHistory& history_;
    WindowState before_;
    WindowState after_;
};

EditHistory::EditHistory(MainWindow& window) : QObject(&window), window_(window), stack_(new QUndoStack(this))
{
    stack_->setUndoLimit(kUndoLimit);
    // The baseline has to be there before the first signal arrives: record() makes it the first
    // step's before state.
    current_ = window_.captureState();

    for (const MainWindow::NamedBox& named : window_.settingBoxes()) {
        QLineEdit* box = named.box;
        connect(box, &QLineEdit::textChanged, this, [this, box] { record(Kind::Typing, box); });
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& position) {
            QMenu* menu = box->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            adoptEditMenu(*menu);
            menu->popup(box->mapToGlobal(position));
        });
    }
    // Every change of the document is recorded; typing is told apart by its box.
    const CarouselDocument& document = window_.document();
    // A rule's position in textRules() picks its box from this list, so both must keep the same
    // order.
    const QVector<MainWindow::NamedBox> boxes = window_.settingBoxes();
    connect(&document, &CarouselDocument::textChanged, this, [this, boxes](TextField field) {
        const std::span<const TextRule> rules = textRules();
        const auto rule =
            std::find_if(rules.begin(), rules.end(), [field](const TextRule& r) { return r.field == field; });
        record(Kind::Typing, boxes.value(static_cast<qsizetype>(rule - rules.begin())).box);
    });
    connect(&document, &CarouselDocument::addressChanged, this, [this](int index, CarouselDocument::Address address) {
        // A group without a row in the list has no box to join typing by, so its change becomes a
        // step of its own.
        if (index >= window_.groupList().groupCount()) {
            record(Kind::Other, nullptr);
            return;
        }
        const ImageGroupList::Row row = window_.groupList().row(index);
        record(Kind::Typing, address == CarouselDocument::Address::Picture ? row.pictureBox : row.linkBox);
    });
    connect(&document, &CarouselDocument::hotspotsChanged, this, [this] { record(Kind::Other, nullptr); });
    connect(&document, &CarouselDocument::flagChanged, this, [this] { record(Kind::Check, nullptr); });
    connect(&document, &CarouselDocument::navigationStyleChanged, this, [this] { record(Kind::Other, nullptr); });
    connect(&document, &CarouselDocument::groupCountChanged, this, [this] { record(Kind::Other, nullptr); });
    ImageGroupList& groups = window_.groupList();
    connect(&groups, &ImageGroupList::rowMenuAboutToShow, this, [this](QMenu* menu) { adoptEditMenu(*menu); });
    connect(&groups, &ImageGroupList::stepStarted, this, &EditHistory::beginStep);
    connect(&groups, &ImageGroupList::stepFinished, this, &EditHistory::endStep);

    // Installed on the application, the filter sees a key before the focused edit box does.
    QApplication::instance()->installEventFilter(this);
}

void EditHistory::adoptEditMenu(QMenu& menu)
{
    // The box's own undo would change its text behind the window's history. An edit box's
    // menu opens with Undo and Redo, then a separator.
    const QList<QAction*> actions = menu.actions();
    if (actions.size() < 3 || actions[0]->isSeparator() || actions[1]->isSeparator() || !actions[2]->isSeparator())
        return;
    QAction* undoEntry = actions[0];
    QAction* redoEntry = actions[1];
    // Drops every receiver of the signal, the box's own undo included, before the history's slots
    // are connected.
    for (QAction* action : {undoEntry, redoEntry})
        disconnect(action, &QAction::triggered, nullptr, nullptr);
    undoEntry->setEnabled(stack_->canUndo());
    redoEntry->setEnabled(stack_->canRedo());
    connect(undoEntry, &QAction::triggered, this, &EditHistory::undo);
    connect(redoEntry, &QAction::triggered, this, &EditHistory::redo);
}

void EditHistory::beginStep() { ++stepDepth_; }

// Runs a change that follows from the first group's picture and lets it join the step that set the
// picture, so that one undo takes back both. endStep() is not used, as it would record a separate
// Other step. Inside a restore or an open step the change just runs.
void EditHistory::followFirstPicture(const std::function<void()>& change)
{
    if (restoring_ || stepDepth_ > 0) {
        change();
        return;
    }
    ++stepDepth_;
    change();
    --stepDepth_;
    record(Kind::FollowsFirstPicture, nullptr);
}

// Nested steps record at the outermost end only: depth 2 to 1 adds nothing, 1 to 0 records. An end
// without a beginning is ignored.
void EditHistory::endStep()
{
    if (stepDepth_ > 0 && --stepDepth_ == 0) record(Kind::Other, nullptr);
}

void EditHistory::record(Kind kind, QLineEdit* box)
{
    if (restoring_ || stepDepth_ > 0) return;
    WindowState now = window_.captureState();
    if (now == current_) return;
    // Typing joins the typing in the same box; a click on one of a pair of check boxes
    // that unchecks the other is one change.
    const auto* newest = stack_->index() == stack_->count() && stack_->count() > 0
                             ? static_cast<const Change*>(stack_->command(stack_->count() - 1))
                             : nullptr;
    // Typing in box A twice is one step; A, B, A makes three, since typingBox_ holds only the last
    // box. A follow-up joins only the newest step, with nothing undone, and only if that step
    // brought in the first picture's present address.
    joinNext_ = (kind == Kind::Typing && box != nullptr && box == typingBox_) ||
                (kind == Kind::Check && checkTurnOpen_) ||
                (kind == Kind::FollowsFirstPicture && newest != nullptr && !now.content.groups.isEmpty() &&
                 newest->setFirstPicture(now.content.groups.front().picture));
    typingBox_ = kind == Kind::Typing ? box : nullptr;
    if (kind == Kind::Check && !checkTurnOpen_) {
        // The first check opens the turn, and the zero timer closes it once control is back in the
        // event loop. A second flag changed by the same click comes before that and joins.
        checkTurnOpen_ = true;
        QTimer::singleShot(0, this, [this] { checkTurnOpen_ = false; });
    } else if (kind != Kind::Check) {
        checkTurnOpen_ = false;
    }
    // current_ must move on before push(), which calls redo() at once; redo() would otherwise
    // restore a state the window already shows.
    WindowState before = std::exchange(current_, now);
    stack_->push(new Change(*this, std::move(before), std::move(now)));
    joinNext_ = false;
}

void EditHistory::restore(const WindowState& state)
{
    restoring_ = true;
    window_.restoreState(state);
    restoring_ = false;
    // Captured again rather than copied from the state, so that the next record() compares with
    // what the window really holds.
    current_ = window_.captureState();
}

void EditHistory::undo()
{
    // With the box forgotten, typing after an undo opens a new step instead of joining an older
    // one.
    typingBox_ = nullptr;
    checkTurnOpen_ = false;
    stack_->undo();
}

void EditHistory::redo()
{
    typingBox_ = nullptr;
    checkTurnOpen_ = false;
    stack_->redo();
}

bool EditHistory::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != &window_ && !window_.isAncestorOf(widget))) return false;
    if (!widget->isWindow() && widget->window() != &window_) return false;
    const Key key = keyOf(static_cast<QKeyEvent*>(event));
    if (key == Key::None) return false;
    // The edit boxes' own undo would take the keys first: the window's history has them.
    event->accept();
    // An accepted ShortcutOverride makes Qt send the key on as a KeyPress; acting only on the
    // latter keeps one keystroke from undoing twice. Both are swallowed, even with nothing to
    // undo.
    if (type == QEvent::KeyPress) {
        if (key == Key::Undo)
            undo();
        else
            redo();
    }
    return true;
}

}  // namespace zova

// Answers the modal boxes that the code under test opens, and records what they showed.
#pragma once

#include <QApplication>
#include <QColorDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <vector>

namespace zova::testing {

enum class Answer { Ok, Cancel, Close };

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

class BoxScript : public QObject {
public:
    // Answers the boxes in order; a box beyond the list gets `beyondList` (by default it is
    // closed) and is still recorded.
    explicit BoxScript(std::deque<Answer> answers = {}, Answer beyondList = Answer::Close)
        : answers_(std::move(answers)), beyondList_(beyondList)
    {
        connect(&timer_, &QTimer::timeout, this, &BoxScript::poll);
        timer_.start(10);
    }

    std::vector<SeenBox> seen;

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == handled_.data() || !box->isVisible()) return;
        handled_ = box;
        QMessageBox::StandardButtons buttons;
        for (QAbstractButton* b : box->buttons())
            buttons |= box->standardButton(b);
        seen.push_back({box->windowTitle(), box->text(), box->icon(), buttons});
        const Answer answer = answers_.empty() ? beyondList_ : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        switch (answer) {
        case Answer::Ok: QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); break;
        case Answer::Cancel: QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton); break;
        case Answer::Close:
            box->close();  // the title bar's close button
            break;
        }
    }

    std::deque<Answer> answers_;
    Answer beyondList_;
    QTimer timer_;
    QPointer<QMessageBox> handled_;
};

// Picks a colour in the next colour dialog (or cancels it when the colour is invalid).
class ColourDialogScript : public QObject {
public:
    explicit ColourDialogScript(QColor pick) : pick_(pick)
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            timer_.stop();
            shownColour = dialog->currentColor();
            if (pick_.isValid()) {
                dialog->setCurrentColor(pick_);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        timer_.start(10);
    }
    QColor shownColour;

private:
    QColor pick_;
    QTimer timer_;
};

}  // namespace zova::testing

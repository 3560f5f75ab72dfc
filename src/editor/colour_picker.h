// A small swatch button that shows a colour and opens the colour dialog when clicked.
#pragma once

#include <QColor>
#include <QPushButton>

class QLineEdit;

namespace zova {

// Readies an edit box that shows a colour text at the 44-pixel design width: "#" and any
// six characters fit whole, also with a blank typed after them. The window's font would
// show five of them.
void fitColourTextBox(QLineEdit& box);

class ColourPicker : public QPushButton {
    Q_OBJECT
public:
    explicit ColourPicker(const QColor& initial, QWidget* parent = nullptr);

    QColor colour() const { return colour_; }
    // The colour as a 32-bit value, red in the lowest byte.
    quint32 colourValue() const;
    // Shows the colour; does not emit colourChanged.
    void setColour(const QColor& colour);

signals:
    // The user picked a colour in the dialog.
    void colourChanged(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kSideMargin = 5;
    static constexpr int kTopMargin = 3;

    void pick();
    void showSwatch();

    QColor colour_;
};

}  // namespace zova

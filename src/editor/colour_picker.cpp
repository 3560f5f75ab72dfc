#include "editor/colour_picker.h"

#include "editor/colour_text.h"
#include "editor/ui_fonts.h"

#include <QColorDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace zova {

void fitColourTextBox(QLineEdit& box)
{
    // Letters and digits of one width, so that a typed "#WWWWWW" takes no more room than
    // "#000000", slightly narrowed so that a blank typed after the colour text still
    // leaves the "#" in view. The box keeps its own text margins.
    constexpr qreal kNarrowed = 0.82;  // of the natural width
    const int pixelSize = 11;
    QFont font = uiMonoFont(pixelSize);
    font.setStretch(qRound(kNarrowed * 100));
    // The face's Latin letters and digits are half an em wide. A font engine that rounds
    // every advance to whole pixels (Windows' GDI engine) leaves the narrowed text wider
    // than that: the letters then stand closer by the difference.
    const QString sample = QStringLiteral("#ABCDEF ");
    const qreal designWidth = sample.size() * pixelSize * 0.5 * kNarrowed;
    const qreal shown = QFontMetricsF(font).horizontalAdvance(sample);
    if (shown > designWidth + 0.5) font.setLetterSpacing(QFont::AbsoluteSpacing, (designWidth - shown) / sample.size());
    box.setFont(font);
}

ColourPicker::ColourPicker(const QColor& initial, QWidget* parent) : QPushButton(parent), colour_(initial)
{
    setFocusPolicy(Qt::TabFocus);
    showSwatch();
    connect(this, &QPushButton::clicked, this, &ColourPicker::pick);
}

quint32 ColourPicker::colourValue() const
{
    return zova::colourValue(static_cast<unsigned>(colour_.red()), static_cast<unsigned>(colour_.green()),
                             static_cast<unsigned>(colour_.blue()));
}

void ColourPicker::setColour(const QColor& colour)
{
    colour_ = colour;
    showSwatch();
}

void ColourPicker::pick()
{
    QColorDialog dialog(colour_, window());
    dialog.setObjectName(QStringLiteral("colourDialog"));
    dialog.setWindowTitle(QStringLiteral("选择颜色"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor picked = dialog.selectedColor();
    if (!picked.isValid()) return;
    setColour(picked);
    emit colourChanged(picked);
}

void ColourPicker::showSwatch()
{
    setToolTip(QString::fromStdString(colourText(colourValue())));
    update();
}

void ColourPicker::paintEvent(QPaintEvent* /*event*/)
{
    // A framed swatch with a white margin (5 pixels left and right, 3 above and below), so
    // that white stays visible on the white window; the colour as its text names it, without
    // transparency. Drawn here rather than by a style sheet, whose style machinery would
    // otherwise be set up for every control of the window's start.
    QPainter painter(this);
    const QRect swatch = rect().adjusted(kSideMargin, kTopMargin, -kSideMargin, -kTopMargin);
    if (swatch.isEmpty()) return;
    painter.fillRect(swatch, QColor(colour_.red(), colour_.green(), colour_.blue()));
    const QColor frame(0x7A, 0x7A, 0x7A);
    painter.fillRect(QRect(swatch.left(), swatch.top(), swatch.width(), 1), frame);
    painter.fillRect(QRect(swatch.left(), swatch.bottom(), swatch.width(), 1), frame);
    painter.fillRect(QRect(swatch.left(), swatch.top(), 1, swatch.height()), frame);
    painter.fillRect(QRect(swatch.right(), swatch.top(), 1, swatch.height()), frame);
    if (hasFocus()) {
        // The style's focus mark, inside the frame.
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = swatch.adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

}  // namespace zova

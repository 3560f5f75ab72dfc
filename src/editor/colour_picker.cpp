#include "editor/colour_picker.h"

#include "editor/colour_text.h"
#include "editor/ui_fonts.h"

#include <QColorDialog>
#include <QFontMetricsF>
#include <QLineEdit>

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
    // A framed swatch with a white margin, so that white stays visible on the white window.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid #7A7A7A; "
                                 "margin: 3px 5px; }")
                      .arg(QString::fromStdString(colourText(colourValue()))));
    setToolTip(QString::fromStdString(colourText(colourValue())));
}

}  // namespace zova

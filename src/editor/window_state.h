// Everything the designer can change in the main window: the carousel document's content
// and the colour pickers' swatches, which show the colour picked last and are no setting.
#pragma once

#include "document/carousel_document.h"

#include <QColor>
#include <QVector>

namespace zova {

struct WindowState {
    CarouselDocument::Content content;
    QVector<QColor> colours;  // the colour pickers' swatches, window order
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

}  // namespace zova

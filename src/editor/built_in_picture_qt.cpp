#include "editor/built_in_picture.h"

namespace zova {

// Qt's reader: PNG is built into Qt's GUI library on Windows, so no image-format plugin is
// asked first.
QImage builtInPicture(const QString& resource) { return QImage(resource, "PNG"); }

// The Windows style draws its frames without pictures.
void readStylePicturesAhead() {}

}  // namespace zova

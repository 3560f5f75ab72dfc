// The window's own pictures, stored as PNG in the program's resources.
#pragma once

#include <QImage>
#include <QString>

namespace zova {

// The picture at a resource path (":/pictures/..."), decoded with libpng, which the
// interface library loads anyway. Qt's image reader would first load every image-format
// plugin installed, and the libraries they need, to ask each whether it reads the file:
// a few milliseconds of every start. A picture libpng cannot read is left to Qt's reader.
QImage builtInPicture(const QString& resource);

}  // namespace zova

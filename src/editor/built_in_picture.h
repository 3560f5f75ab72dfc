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

// Reads ahead, the same way, the pictures of Qt's own resources that the style draws the
// window's controls from (the Fusion style's group box frame), into the pixmap cache where
// the style looks first. A picture the style reads itself after all (another Qt that files
// its pictures otherwise) only costs the reader's start as before.
void readStylePicturesAhead();

}  // namespace zova

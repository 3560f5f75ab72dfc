// Pixel size of a picture, read from the header of its file.
#pragma once

#include <optional>
#include <string_view>

namespace zova {

struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// Reads the width and height from the first bytes of a JPEG, PNG, GIF, WebP (lossy,
// lossless or extended) or BMP file. Nothing when the bytes are no picture of these kinds,
// are cut short before the size, or give a zero size. Never reads past the end.
std::optional<PictureSize> readPictureSize(std::string_view bytes);

}  // namespace zova

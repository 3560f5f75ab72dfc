// The snapshot of the editor's settings that module assembly works from.
// Every text field holds the exact text of its edit box; nothing is trimmed or checked.
#pragma once

#include "text/text.h"

#include <cstddef>
#include <vector>

namespace zova {

enum class NavigationStyle { ControlCard, Thumbnail };

// A link drawn on a slide's picture: a rectangle in the slide's own pixels (the module's
// width and height, as the slide shows its picture) and the address it opens.
struct Hotspot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Text linkAddress;
    Text title;  // the link's accessible name; empty: a default name with its number
    friend bool operator==(const Hotspot&, const Hotspot&) = default;
};

// A group holds at most this many hotspots.
constexpr std::size_t kMaximumHotspotsPerGroup = 20;

struct ImageGroup {
    Text pictureAddress;
    Text linkAddress;
    std::vector<Hotspot> hotspots{};
    friend bool operator==(const ImageGroup&, const ImageGroup&) = default;
};

// Default addresses of the main window's sample pictures (GBK/ASCII texts).
extern const char* const kDefaultPictureAddress;
extern const char* const kDefaultLeftArrowAddress;
extern const char* const kDefaultRightArrowAddress;

struct CarouselSettings {
    Text moduleWidth{"1920"};
    Text moduleHeight{"400"};
    Text cutAbove{"0"};
    Text cutBelow{"10"};
    Text slideInterval{"4"};
    Text arrowDistance{"1000"};
    Text leftArrowImage{kDefaultLeftArrowAddress};
    Text rightArrowImage{kDefaultRightArrowAddress};
    bool verticalSliding = false;
    // Slides cross-fade in place; takes the place of either direction.
    bool fadeEffect = false;
    bool hideArrows = false;
    bool noStyle = false;
    NavigationStyle navigationStyle = NavigationStyle::ControlCard;
    Text defaultColour{"#000"};
    Text focusColour{"#FFF"};
    Text cardWidth{"20"};
    Text cardHeight{"5"};
    Text thumbWidth{"150"};
    Text borderThickness{"1"};
    Text borderColour{"#FFF"};
    // At least one group (the first), at most 201.
    std::vector<ImageGroup> groups{ImageGroup{kDefaultPictureAddress, ""}};

    friend bool operator==(const CarouselSettings&, const CarouselSettings&) = default;
};

// Integer value of a settings field (the lenient conversion).
inline int fieldValue(const Text& field) { return integerValue(field); }

}  // namespace zova

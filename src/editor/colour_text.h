// Colour values in the 32-bit layout of the colour pickers (red in the lowest byte, then
// green, then blue; the top byte is not used) and their colour text.
#pragma once

#include <cstdint>
#include <string>

namespace zova {

// Six capital hexadecimal digits, red, green, blue: 255 -> "FF0000", 0x00C80A05 -> "050AC8".
inline std::string sixHexDigits(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned byte = (value >> shift) & 0xFFu;
        out += digits[byte >> 4];
        out += digits[byte & 0xFu];
    }
    return out;
}

// "#" followed by the six digits.
inline std::string colourText(std::uint32_t value)
{
    std::string text(1, '#');
    text.append(sixHexDigits(value));
    return text;
}

inline std::uint32_t colourValue(unsigned red, unsigned green, unsigned blue)
{
    return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}

}  // namespace zova

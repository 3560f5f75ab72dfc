// Letter case of plain ASCII byte strings such as file names, where every byte stands for
// itself (unlike GBK texts, whose double-byte characters toLowerLatin skips). Header only:
// the launcher uses it without the text library.
#pragma once

#include <string>
#include <string_view>

namespace zova {

inline std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace zova

// Texts to and from QString, for the window and the clipboard (GUI code only).
#pragma once

#include "text/charset.h"

#include <QString>

namespace zova {

inline QString toQString(const Text& text)
{
    const std::u16string wide = toWide(text.view(), 936);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

inline Text fromQString(const QString& s)
{
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
    return Text(fromWide(wide, 936));
}

}  // namespace zova

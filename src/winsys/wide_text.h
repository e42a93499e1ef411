#pragma once
// The system's wide texts hold UTF-16 in wchar_t; the program's texts are UTF-8.
#include <string>
#include <string_view>

#include "base/utf.h"

inline std::wstring wide_from_utf8(std::string_view utf8) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide texts are UTF-16 where this is used");
    const std::u16string units = utf16_from_utf8(utf8);
    return {units.begin(), units.end()};
}

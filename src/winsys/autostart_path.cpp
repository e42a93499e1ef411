/*
 * Extracts a program path by text search alone, without checking the disk.
 */
#include "winsys/autostart_path.h"

#include <cwctype>

std::wstring autostart_program_path(const std::wstring& value) {
    size_t start = 0;
    while (start < value.size() && std::iswspace(static_cast<wint_t>(value[start]))) ++start;
    if (start == value.size() || value[start] != L'"') return value;
    const size_t open = start + 1;
    const size_t close = value.find(L'"', open);
    // Without a closing quote, everything after the opening one is the path.
    return value.substr(open, close == std::wstring::npos ? std::wstring::npos : close - open);
}

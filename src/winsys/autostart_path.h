#pragma once
#include <string>

// The program path inside a Run value: the quoted part, or the whole value as stored when it does not start
// with a quote (leading white space skipped only before a quote).
std::wstring autostart_program_path(const std::wstring& value);

#pragma once
// Texts of failed system and COM calls, for error messages shown to the user.
#include <windows.h>

#include <string>

// The system's message for a Win32 error code or an HRESULT, without trailing blanks and line breaks; "Error 0x…"
// in the UI language when the system has none.
std::string system_error_text(DWORD code);

// The description of the calling thread's COM error object when a failed call left one, else the system's
// message for result.
std::string com_error_text(HRESULT result);

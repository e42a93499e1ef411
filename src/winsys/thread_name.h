#pragma once
#include <windows.h>

// Names the calling thread for debuggers and crash dumps. SetThreadDescription exists from Windows 10 1607 and is
// missing from MinGW's import headers, so it is looked up; without it the thread stays unnamed.
inline void name_this_thread(const wchar_t* name) {
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return;
    auto set =
        reinterpret_cast<SetDescription>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set) set(GetCurrentThread(), name);
}

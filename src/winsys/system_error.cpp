#include "winsys/system_error.h"

#include <oleauto.h>

#include <cstdio>

#include "settings/hotkey_names.h"  // utf8_from_utf16_lossy
#include "settings/ui_lang.h"

namespace {

std::string trimmed_utf8(std::u16string text) {
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
    return utf8_from_utf16_lossy(text);
}

// GetErrorInfo hands over the object and clears the thread's slot, so a stale description cannot come back.
std::string error_object_text() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR description = nullptr;
    std::string text;
    if (SUCCEEDED(info->GetDescription(&description)) && description)
        text = trimmed_utf8(std::u16string(description, description + SysStringLen(description)));
    SysFreeString(description);
    info->Release();
    return text;
}

}  // namespace

std::string system_error_text(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string message(text, text + length);
    LocalFree(text);
    std::string utf8 = trimmed_utf8(std::move(message));
    if (!utf8.empty()) return utf8;
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
    return std::string(tr("Fehler ", "Error ")) + number;
}

std::string com_error_text(HRESULT result) {
    std::string text = error_object_text();
    return text.empty() ? system_error_text(static_cast<DWORD>(result)) : text;
}

#include "winsys/system_error.h"

#include <oleauto.h>

#include "base/utf.h"
#include "settings/hotkey_names.h"  // utf8_from_utf16_lossy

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

// system_error_text lives with the file writes in file_write_windows.cpp, which the portable settings module
// links on Windows.

std::string com_error_text(HRESULT result) {
    std::string text = error_object_text();
    return text.empty() ? system_error_text(static_cast<DWORD>(result)) : text;
}

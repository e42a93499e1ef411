#include "tray/tray_icon.h"

#include <shellapi.h>

#include <algorithm>

#include "settings/settings.h"
#include "tray/tray_model.h"
#include "winsys/owned.h"

namespace {

constexpr UINT ICON_ID = 1;
// The program's icon group in the executable's resources.
constexpr WORD APP_ICON_RESOURCE = 1;

using OwnedIcon = Owned<HICON, DestroyIcon>;

static_assert(std::size(NOTIFYICONDATAW{}.szTip) == TOOLTIP_UNITS);
static_assert(std::size(NOTIFYICONDATAW{}.szInfo) == BALLOON_TEXT_UNITS);
static_assert(std::size(NOTIFYICONDATAW{}.szInfoTitle) == BALLOON_TITLE_UNITS);

// cbSize of the full current record: the shell then honours every field we use (version 4, NIF_SHOWTIP).
NOTIFYICONDATAW icon_record(HWND tray) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof(record);
    record.hWnd = tray;
    record.uID = ICON_ID;
    return record;
}

// The tray draws its icons at the small-icon size of the system DPI; loading at that size avoids the blurry
// down-scaling of a larger image. A test program has no icon resource and gets the standard application icon.
OwnedIcon load_tray_icon() {
    const UINT dpi = GetDpiForSystem();
    const int size = GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    if (HANDLE own =
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(APP_ICON_RESOURCE), IMAGE_ICON, size, size, 0))
        return OwnedIcon{static_cast<HICON>(own)};
    // The system's icon is shared and must never be destroyed; a copy of it can be.
    if (HICON standard = LoadIconW(nullptr, IDI_APPLICATION)) return OwnedIcon{CopyIcon(standard)};
    return OwnedIcon{};
}

// The first n − 1 UTF-16 units of text (UTF-8) and a terminating zero.
void copy_to_wide_field(WCHAR* field, size_t n, std::string_view text) {
    if (n == 0) return;
    const std::u16string units = wide_field_text(text, n);
    std::copy(units.begin(), units.end(), field);
    field[units.size()] = 0;
}

void set_tooltip(NOTIFYICONDATAW& record) {
    record.uFlags |= NIF_TIP | NIF_SHOWTIP;
    copy_to_wide_field(record.szTip, std::size(record.szTip), tray_tooltip_text(get_settings()));
}

}  // namespace

void add_tray_icon(HWND tray) {
    // The shell keeps its own copy of the picture, so ours goes when this call ends.
    const OwnedIcon icon = load_tray_icon();
    NOTIFYICONDATAW record = icon_record(tray);
    record.uFlags = NIF_MESSAGE;
    record.uCallbackMessage = WM_TRAY_ICON;
    if (icon) {
        record.uFlags |= NIF_ICON;
        record.hIcon = icon.get();
    }
    set_tooltip(record);
    (void)Shell_NotifyIconW(NIM_ADD, &record);
    record.uVersion = NOTIFYICON_VERSION_4;
    (void)Shell_NotifyIconW(NIM_SETVERSION, &record);
}

void delete_tray_icon(HWND tray) {
    NOTIFYICONDATAW record = icon_record(tray);
    (void)Shell_NotifyIconW(NIM_DELETE, &record);
}

void refresh_tray_tooltip(HWND tray) {
    NOTIFYICONDATAW record = icon_record(tray);
    set_tooltip(record);
    (void)Shell_NotifyIconW(NIM_MODIFY, &record);
}

void show_tray_balloon(HWND tray, std::string_view title, std::string_view text) {
    NOTIFYICONDATAW record = icon_record(tray);
    record.uFlags = NIF_INFO;
    // NIIF_USER without a balloon icon of its own: the balloon shows the notification icon's picture.
    record.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    copy_to_wide_field(record.szInfoTitle, std::size(record.szInfoTitle), title);
    copy_to_wide_field(record.szInfo, std::size(record.szInfo), text);
    (void)Shell_NotifyIconW(NIM_MODIFY, &record);
}

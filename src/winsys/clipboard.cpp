#include "winsys/clipboard.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/error_texts.h"
#include "base/utf.h"
#include "images/dib.h"
#include "images/png.h"
#include "settings/hotkey_names.h"  // utf8_from_utf16_lossy
#include "base/ui_lang.h"
#include "winsys/owned.h"
#include "winsys/system_error.h"

namespace {

using OwnedWindow = Owned<HWND, DestroyWindow>;
using OwnedGlobal = Owned<HGLOBAL, GlobalFree>;

// Clipboard holders keep it for milliseconds; 25 tries 20 ms apart wait half a second at most.
constexpr int OPEN_TRIES = 25;
constexpr DWORD OPEN_RETRY_MS = 20;

class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) {
        for (int attempt = 0; attempt < OPEN_TRIES && !open_; ++attempt) {
            if (attempt > 0) Sleep(OPEN_RETRY_MS);
            open_ = OpenClipboard(owner) != FALSE;
        }
    }
    ~OpenedClipboard() {
        if (open_) CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_ = false;
};

// GlobalLock on a clipboard handle; the clipboard keeps ownership of the memory.
class LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL memory) : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
    ~LockedGlobal() {
        if (data_) GlobalUnlock(memory_);
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    std::span<const uint8_t> bytes() const {
        if (!data_) return {};
        return {static_cast<const uint8_t*>(data_), GlobalSize(memory_)};
    }

private:
    HGLOBAL memory_;
    void* data_;
};

Result<> copy_failed(std::string_view cause) {
    return Result<>::failure(
        std::string(tr("Kopieren in die Zwischenablage fehlgeschlagen.", "Copying to the clipboard failed.")) + "\n" +
        std::string(cause));
}

std::string clipboard_busy_text() {
    return std::string(tr("Die Zwischenablage wird von einem anderen Programm verwendet.",
                          "The clipboard is in use by another program."));
}

// Moveable global memory holding the bytes, as SetClipboardData wants it.
OwnedGlobal global_copy(std::span<const uint8_t> bytes) {
    OwnedGlobal memory{GlobalAlloc(GMEM_MOVEABLE, bytes.size())};
    if (!memory) return memory;
    void* data = GlobalLock(memory.get());
    if (!data) return OwnedGlobal{};
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(memory.get());
    return memory;
}

// A bitmap with a version-5 header goes under CF_DIBV5, where readers expect its alpha; any other under CF_DIB.
UINT clipboard_format_of_dib(std::span<const uint8_t> dib) {
    uint32_t header_size = 0;
    if (dib.size() >= sizeof(header_size)) std::memcpy(&header_size, dib.data(), sizeof(header_size));
    return header_size >= sizeof(BITMAPV5HEADER) ? CF_DIBV5 : CF_DIB;
}

// The device-independent bitmap the clipboard's owner put there first: the format placed by the program comes
// before the one Windows synthesises from it, and the original is the one with the fewest conversions behind it.
UINT original_dib_format() {
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
        if (format == CF_DIB || format == CF_DIBV5) return format;
    return 0;
}

std::optional<RgbaBitmap> with_exact_size(std::optional<RgbaBitmap> image) {
    if (!image) return std::nullopt;
    const uint64_t row = uint64_t{image->width} * 4;
    if (image->height != 0 && row > UINT64_MAX / image->height) return std::nullopt;
    const uint64_t size = row * image->height;
    if (size > image->pixels.size()) return std::nullopt;
    image->pixels.resize(static_cast<size_t>(size));
    return image;
}

}  // namespace

Result<> copy_image_to_clipboard(const RgbaBitmap& image) {
    const UINT png_format = RegisterClipboardFormatW(L"PNG");
    if (png_format == 0) return copy_failed(system_error_text(GetLastError()));

    // Encoded and copied into clipboard memory before the clipboard is opened, so other programs are not kept
    // waiting meanwhile; each encoding is freed once copied, which keeps the peak low for tall captures.
    OwnedGlobal png_memory, dib_memory;
    UINT dib_format = CF_DIB;
    {
        Result<std::vector<uint8_t>> png = encode_png(image);
        if (!png.ok()) return copy_failed(png.error);
        png_memory = global_copy(*png.value);
        if (!png_memory) return copy_failed(out_of_memory_text());
    }
    {
        Result<std::vector<uint8_t>> dib = encode_dib(image);
        if (!dib.ok()) return copy_failed(dib.error);
        dib_format = clipboard_format_of_dib(*dib.value);
        dib_memory = global_copy(*dib.value);
        if (!dib_memory) return copy_failed(out_of_memory_text());
    }

    // EmptyClipboard makes the window that opened the clipboard its owner; with no window, SetClipboardData
    // may fail. A message-only STATIC window needs no class of our own and lives for this call only: data that
    // was set (not delay-rendered) stays on the clipboard when its owner is destroyed.
    const OwnedWindow owner{
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr)};
    if (!owner) return copy_failed(system_error_text(GetLastError()));
    const OpenedClipboard clipboard{owner.get()};
    if (!clipboard) return copy_failed(clipboard_busy_text());
    if (!EmptyClipboard()) return copy_failed(system_error_text(GetLastError()));
    if (!SetClipboardData(png_format, png_memory.get())) return copy_failed(system_error_text(GetLastError()));
    (void)png_memory.release();  // the clipboard owns it now
    if (!SetClipboardData(dib_format, dib_memory.get())) return copy_failed(system_error_text(GetLastError()));
    (void)dib_memory.release();
    return Result<>::success();
}

std::optional<RgbaBitmap> read_clipboard_image() {
    const UINT png_format = RegisterClipboardFormatW(L"PNG");
    const OpenedClipboard clipboard{nullptr};
    if (!clipboard) return std::nullopt;
    // Decoded while the clipboard is open, straight from its memory: no copy of a large image, and the decoders
    // refuse an oversized header before they allocate.
    if (png_format != 0 && IsClipboardFormatAvailable(png_format)) {
        const LockedGlobal data{GetClipboardData(png_format)};
        return with_exact_size(read_png(data.bytes()));
    }
    const UINT dib_format = original_dib_format();
    if (dib_format == 0) return std::nullopt;
    const LockedGlobal data{GetClipboardData(dib_format)};
    return with_exact_size(decode_dib(data.bytes()));
}

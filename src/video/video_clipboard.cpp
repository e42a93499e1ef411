/*
 * Hands a file path to the clipboard in one movable memory block, which is freed here unless the
 * system has taken it over.
 */
#include "video/video_clipboard.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "video/video_recording.h"

void copy_file_to_clipboard(const std::filesystem::path& path) {
    const std::vector<uint8_t> block = file_drop_block(path_utf16_units(path));
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.size());
    if (!memory) return;
    void* data = GlobalLock(memory);
    if (!data) {
        GlobalFree(memory);
        return;
    }
    std::memcpy(data, block.data(), block.size());
    GlobalUnlock(memory);
    // Opened only once the block is filled, so a failed allocation leaves the previous content
    // untouched.
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // From a successful SetClipboardData on the system owns the memory.
    if (!SetClipboardData(CF_HDROP, memory)) GlobalFree(memory);
    CloseClipboard();
}

#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "history/history_id.h"
#include "images/rgba_bitmap.h"
#include "settings/settings.h"

// The messages other threads send to the GUI. Texts are built by the sender in the UI language of that moment.
namespace event {

// A new screenshot; open_editor is true exactly for the Edit action.
struct Captured {
    HistoryId id;
    SharedBitmap image;
    bool open_editor = false;
};
struct CaptureEnded {};
struct ShowEditor {};
struct OpenSettings {};
struct VideoSaved {
    std::filesystem::path path;
};
struct Status {
    std::string text;
};
struct Error {
    std::string text;  // shown in the error dialog as it is
};
// None when the recording was cancelled.
struct HotkeyRecorded {
    std::optional<Hotkey> hotkey;
};
struct Quit {};

}  // namespace event

using Event = std::variant<event::Captured, event::CaptureEnded, event::ShowEditor, event::OpenSettings,
                           event::VideoSaved, event::Status, event::Error, event::HotkeyRecorded, event::Quit>;

// How a pusher asks the GUI for a frame: request(context), from any thread.
struct RepaintContext {
    void (*request)(void* context) = nullptr;
    void* context = nullptr;
};

// Registers REPAINT_CTX. Only the first registration takes effect; a later one returns false and leaves the first
// in place. Until then pushes make no repaint request and their events wait for the first frame.
bool set_repaint_context(RepaintContext context);

// Appends to EVENT_QUEUE, then requests a repaint once the lock is released. Any thread; never fails.
void send_event(Event event);

// Everything queued so far, in push order, taken in one locked step; the queue is left empty.
std::vector<Event> take_events();

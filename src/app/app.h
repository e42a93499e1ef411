#pragma once
// The application object: the whole state of the main window, one record that the shell calls every frame on the
// main thread, and the editor commands as free functions over it. Everything here is portable: the window, the
// clipboard, the dialogs and the system come through AppContext (app_context.h).
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "annotation/item.h"
#include "annotation/undo.h"
#include "app/app_context.h"
#include "events/events.h"
#include "history/history_id.h"
#include "images/rgba_bitmap.h"
#include "settings/settings.h"
#include "tray/tray_command.h"

// The editor's tools; the byte values are fixed.
enum class Tool : uint8_t {
    Select = 0,
    Highlight = 1,
    Pen = 2,
    Crop = 3,
    Text = 4,
    Callout = 5,
    Arrow = 6,
    Rect = 7,
    Ellipse = 8,
    Cover = 9,
    Blur = 10,
};
inline constexpr size_t TOOL_COUNT = 11;

// A rectangle in points or image pixels: min and max corners. The empty one has min +inf and max -inf.
struct FRect {
    float min_x = std::numeric_limits<float>::infinity();
    float min_y = std::numeric_limits<float>::infinity();
    float max_x = -std::numeric_limits<float>::infinity();
    float max_y = -std::numeric_limits<float>::infinity();
    bool is_positive() const { return max_x > min_x && max_y > min_y; }
    float width() const { return max_x - min_x; }
    float height() const { return max_y - min_y; }
    bool operator==(const FRect&) const = default;
};

// The pointer interaction in progress on the canvas.
struct DragState {
    struct Idle {};
    struct Drawing {
        Item item;  // not yet part of the document
    };
    struct Moving {
        uint64_t id = 0;
        Point last;  // pointer at the previous update, image pixels
        bool moved = false;
    };
    struct DraggingHandle {
        uint64_t id = 0;
        uint8_t handle = 0;
    };
    struct Panning {};
    struct ScrollBar {
        bool vertical = false;
    };
    struct CropResize {
        uint8_t handle = 0;  // 0-7
    };
    struct CropMove {
        Point last;
    };
    struct CropNew {
        Point start;
    };
    std::variant<Idle, Drawing, Moving, DraggingHandle, Panning, ScrollBar, CropResize, CropMove, CropNew> state;

    bool is_idle() const { return std::holds_alternative<Idle>(state); }
    const Item* drawing() const {
        const auto* d = std::get_if<Drawing>(&state);
        return d ? &d->item : nullptr;
    }
};

// One texture of the base image and its place in image pixels.
struct ImageTile {
    OwnedTexture texture;
    FRect rect;
};

// A rendered preview of a Blur, Text, Callout or Image item, valid while its fingerprint holds.
struct PreviewEntry {
    uint64_t fingerprint = 0;
    OwnedTexture texture;
    FRect rect;  // image pixels at the time it was built; for an Image the stored picture's own (0, 0, w, h)
};

// The image open in the editor.
struct Document {
    std::string title;
    std::vector<ImageTile> tiles;
    std::vector<Item> items;  // drawing order, newest last
    std::optional<HistoryId> history_id;
    std::optional<std::filesystem::path> source_path;
    SharedBitmap image;
    std::unordered_map<uint64_t, PreviewEntry> previews;
    double last_edit = 0;  // input clock, seconds
    CanvasMargins canvas_margins;
    bool dirty = false;
    bool image_changed = false;
    bool title_is_date = false;  // a history entry's date, written again in each language
};

// Where a background writer of the open entry's files stands; defined in persist.h.
struct EntryWriter;

struct App {
    // Selection, editing and pointer work.
    std::optional<uint64_t> selected;
    std::optional<uint64_t> editing;
    std::optional<uint64_t> option_drag_item;  // the options bar's one undo step per held-button drag
    bool focus_text_edit = false;
    DragState drag;
    Tool tool = Tool::Arrow;
    std::optional<FRect> crop_frame;

    // Lists, undo and caches.
    std::vector<HistoryId> history_ids;
    std::unordered_map<HistoryId, std::optional<OwnedTexture>> thumbnails;  // none: loading failed
    std::vector<UndoState> undo_stack;
    std::vector<UndoState> redo_stack;
    std::map<std::pair<uint8_t, uint8_t>, float> bar_widths;  // (layout step, Tool) -> points
    std::optional<OwnedTexture> logo;

    // The open image and the view.
    std::optional<Document> document;
    float zoom = 1.0f;
    std::array<float, 2> pan{0.0f, 0.0f};
    FRect canvas_rect;
    bool fit_request = true;
    bool space_held = false;

    // Messages.
    std::string status;
    std::optional<std::string> error_message;

    // Settings and dialogs.
    Settings settings;
    std::optional<uint8_t> recording_hotkey;  // slot: 0 screenshot, 1 scrolling, 2 video
    std::string hotkey_notice;  // why the last recorded chord was refused; shown on the settings page
    bool settings_open = false;
    bool about_open = false;
    bool autostart = false;
    bool print_key_snipping = false;
    bool wide_options = true;

    // The window and the start.
    bool window_visible = true;
    bool hide_pending = true;
    bool start_hidden = false;
    bool fit_window_on_show = false;
    bool window_fit_request = false;
    bool restore_after_capture = false;
    bool quitting = false;
    std::vector<std::filesystem::path> files;

    // The background writer of the open entry's files (persist.cpp); shared with its thread.
    std::shared_ptr<EntryWriter> writer;

    // Builds the App once, before the first frame: fonts and style, the lists, what to open.
    static std::unique_ptr<App> create(AppContext& ctx, bool start_hidden, std::vector<std::filesystem::path> files);
    void logic(AppContext& ctx);  // every frame, before ui
    void ui(AppContext& ctx);     // every frame
    void on_exit();               // once, when the shell's loop ends
};

// Physical pixels per point of the main window, published by App::logic at the start of every frame.
inline thread_local float PIXELS_PER_POINT = 1.0f;

// ---- Fonts and style (fonts.cpp) ------------------------------------------------------------------------------
// The annotation font's bytes and face are ANNOT_FONT_BYTES and ANNOT_FONT (render/font.h); the fonts folder is
// windows_fonts_folder() there. Building the atlas and the style: app/fonts.h.
enum class FontFamily : uint8_t { Proportional, Strong, Icons, Annot };
// The font of a family baked at a size in points for the current DPI; sizes in use are baked when the atlas is
// built (asking for one that is not baked yet schedules it for the next rebuild and returns the nearest baked one).
ImFont* ui_font(FontFamily family, float size_pt);
// Whether the icon font exists and has this code point; where it has not, the interface draws a substitute.
bool has_icon_glyph(ImWchar code_point);

// ---- Window, capture start and quit (window.cpp, capture_quit.cpp) ---------------------------------------------
void show_main_window(App& app, AppContext& ctx);
// Persists, ends text editing and hides the window to the tray (close request, "Send to background").
void hide_to_tray(App& app, AppContext& ctx);
void start_capture(App& app, AppContext& ctx, TrayCommand command);
void quit(App& app, AppContext& ctx);
// The window fit after a hidden start: inner size and outer position on the monitor, or none.
struct WindowFit {
    float width = 0, height = 0, x = 0, y = 0;
};
std::optional<WindowFit> window_fit(const FrameInput& input);

// ---- Documents (documents.cpp) --------------------------------------------------------------------------------
void open_document(App& app, AppContext& ctx, std::optional<HistoryId> id, std::string title, SharedBitmap image,
                   std::vector<Item> items);
void replace_base_image(App& app, AppContext& ctx, SharedBitmap image);
void open_image_file(App& app, AppContext& ctx, const std::filesystem::path& path);
// The title as shown now: an entry titled by its date gets the date in the language in force.
std::string document_title(const Document& doc);
void set_zoom_at(App& app, float zoom, std::optional<std::array<float, 2>> anchor);
// Fit mode on, the view back at the image's top-left: a tall image scrolled down shows its top again.
void fit_to_window(App& app);
std::vector<ImageTile> upload_image_tiles(const AppContext& ctx, const RgbaBitmap& image, const std::string& name);
void open_history_item(App& app, AppContext& ctx, const HistoryId& id);
void add_recent_item(App& app, AppContext& ctx, const HistoryId& id, const SharedBitmap& image);
// Marks the open document changed at the current input time.
void mark_dirty(App& app, const AppContext& ctx);

// ---- Undo (undo.cpp) -------------------------------------------------------------------------------------------
void push_undo(App& app);
void undo_redo(App& app, AppContext& ctx, bool undo);

// ---- Persisting the open entry (persist.cpp) ------------------------------------------------------------------
void save_current_item(App& app, AppContext& ctx);
// Waits, at most for timeout, until the background writer has written everything handed to it.
bool wait_for_entry_writes(App& app, std::chrono::milliseconds timeout);
// Turns thumbnails the writer finished into textures (GUI thread, every frame).
void collect_written_thumbnails(App& app, AppContext& ctx);

// ---- Commands (paste_open.cpp, crop_bake.cpp, edit_commands.cpp, save_as.cpp, tools.cpp) -----------------------
void paste_image_as_item(App& app, AppContext& ctx);
void paste_as_new_screenshot(App& app, AppContext& ctx);
void open_image_dialog(App& app, AppContext& ctx);
void crop_to_selection(App& app, AppContext& ctx);
void grow_canvas_to_images(App& app, AppContext& ctx);
void bake_items(App& app, AppContext& ctx, std::optional<uint64_t> only_id);
void copy_to_clipboard(App& app, AppContext& ctx);
void delete_item(App& app, AppContext& ctx, uint64_t id);
void end_text_edit(App& app);
void save_image_as(App& app, AppContext& ctx);
void choose_tool(App& app, Tool tool);

// ---- Per-frame steps (logic.cpp, shortcuts.cpp) ---------------------------------------------------------------
void handle_event(App& app, AppContext& ctx, Event& event);
void keyboard_shortcuts(App& app, AppContext& ctx);
// Keeps the n newest history entries; the one place where the settings synchronisation prunes the history.
void prune_history_if_allowed(uint64_t n);

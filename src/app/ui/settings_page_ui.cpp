/*
 * Draws the settings page anew each frame and writes most edits straight into app.settings. The
 * registry switches instead work on local copies and go through the toggle functions, the history
 * limit waits in a draft kept by the App until its edit ends, and the folder buttons only note
 * where a picker should start. Each row follows one pattern: begin_flow_row, then items that claim
 * their places in call order, then end_flow_row. The pickers run last, once the page is drawn and
 * its styles are popped.
 */
#include "app/ui/settings_page.h"

#include <utility>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <system_error>
#include <utility>

#include "app/fonts.h"
#include "app/ui/page_widgets.h"
#include "app/ui/panels.h"
#include "hook/hook_mode.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

namespace {

constexpr ImU32 SECTION = IM_COL32(0, 122, 127, 255);
constexpr ImU32 RECORDING_FILL = IM_COL32(224, 244, 245, 255);
constexpr ImU32 FIELD_FILL = IM_COL32(244, 245, 247, 255);
constexpr ImU32 FIELD_HOVER = IM_COL32(232, 234, 238, 255);
// A fixed cell for the name makes the key boxes of all slots start at the same x, whatever the
// length of the names.
constexpr float NAME_CELL_PT = 170;
constexpr float KEY_BOX_MIN_PT = 170;

float row_height() { return ImGui::GetFrameHeight(); }

void section_title(std::string_view text) { label_item(styled_text(text, FontFamily::Strong, LABEL_PT, SECTION)); }

std::string display_path(const std::filesystem::path& path) {
    // ImGui expects UTF-8. u8string gives that on every platform, while string() on Windows would
    // convert to the narrow code page; the bytes are copied because the element type is char8_t.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A checkbox as one item of a row; true when the user flipped it.
bool row_checkbox(Row& row, const char* label, bool& value) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float box = ImGui::GetFrameHeight();
    const ImVec2 text = ImGui::CalcTextSize(label, nullptr, true);
    // The row has to know the size before ImGui draws, so this repeats the checkbox's own layout:
    // a square of frame height, then the inner spacing and the text. Without a visible text there
    // is no spacing either. The text is measured without anything after a double #, which ImGui
    // does not show.
    const ImVec2 at = row_place(row, ImVec2(box + (text.x > 0 ? style.ItemInnerSpacing.x + text.x : 0), box));
    ImGui::SetCursorScreenPos(at);
    return ImGui::Checkbox(label, &value);
}

void page_checkbox(const char* label, bool& value, std::string_view tooltip = {}) {
    // The result is not needed: ImGui flips the bound setting itself, so the change holds from
    // this click on and there is nothing to confirm with Done.
    ImGui::Checkbox(label, &value);
    if (!tooltip.empty()) item_tooltip(tooltip);
}

void hotkey_row(App& app, AppContext& ctx, uint8_t slot) {
    const HotkeySlot& info = HOTKEY_SLOTS[slot];
    Row row = begin_flow_row(pt(30));
    const ImVec2 name_at = row_place(row, ImVec2(pt(NAME_CELL_PT), pt(26)));
    const std::vector<DrawnRun> name = layout_label(text_label(tr(info.german, info.english), TEXT_COLOR));
    draw_label(ImGui::GetWindowDrawList(), name, name_at.x, name_at.y + pt(13));

    const bool recording = app.recording_hotkey == slot;
    const std::vector<DrawnRun> key =
        layout_label(styled_text(key_box_text(app, slot), FontFamily::Strong, 13.5f, TEXT_COLOR));
    const ImVec2 key_size = label_size(key);
    // The box is at least 170 + 20 points wide, the 20 being 10 on each side of the text. A text
    // of 120 points gives 190, one of 200 points gives 220, so the long recording prompt widens
    // the box instead of running out of it.
    const ImVec2 box(std::max(key_size.x, pt(KEY_BOX_MIN_PT)) + pt(20), key_size.y + pt(8));
    const ImVec2 at = row_place(row, box);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 box_max(at.x + box.x, at.y + box.y);
    draw->AddRectFilled(at, box_max, recording ? RECORDING_FILL : WHITE, pt(6));
    // The half pixel inwards keeps the outline within the filled box.
    draw->AddRect(ImVec2(at.x + 0.5f, at.y + 0.5f), ImVec2(box_max.x - 0.5f, box_max.y - 0.5f),
                  recording ? ACCENT : BORDER_COLOR, pt(6), 0, pt(1));
    draw_label(draw, key, at.x + pt(10), at.y + box.y / 2);

    // Tested after the key box was drawn: a click arms the slot now, and the prompt appears in the
    // next frame. Slots further down already see the recording in this frame and draw their
    // buttons disabled.
    if (change_button_shown(app.recording_hotkey, slot)) {
        // The slot number keeps the ids of the otherwise equal buttons apart.
        const std::string id = "change-" + std::to_string(slot);
        if (rich_button(row, id.c_str(), icon_label("\uE765", tr("Ändern", "Change"), TEXT_COLOR),
                        ButtonLook{std::nullopt, {32, 26}, change_button_enabled(app.recording_hotkey), false, {}}))
            arm_hotkey_recording(app, ctx, slot);
    }
    end_flow_row(row);
}

// The folder button: the path cut with an ellipsis to the row's rest, so a long path never widens the page.
bool folder_button(Row& row, const char* id, const std::filesystem::path& shown, float row_right) {
    const std::string text = display_path(shown);
    ImFont* font = ui_font(FontFamily::Proportional, LABEL_PT);
    const float padding = 2 * ImGui::GetStyle().FramePadding.x;
    const float icon = pt(ICON_PT + ICON_TEXT_GAP_PT) + pt(4);
    // What is left for the text once the gap before the button, its padding and the icon are taken
    // off. With a right edge of 620, a cursor at 300, a gap of 8, padding of 16 and 30 for the
    // icon, 266 remain. A label that already fills the row makes this negative, which is why it is
    // raised to 0 below.
    const float room = row_right - (row.cursor + row.spacing) - padding - icon;
    return rich_button(
        row, id,
        icon_label("\uE838", ellipsize_in(text, std::max(room, 0.0f), font ? font : ImGui::GetFont()), TEXT_COLOR),
        ButtonLook{std::nullopt, {32, 26}, true, false, tr("Ordner wählen", "Choose folder")});
}

std::filesystem::path default_folder(const std::function<std::filesystem::path()>& get) {
    // Calling an empty std::function throws, so a host without this function yields an empty path
    // instead.
    return get ? get() : std::filesystem::path();
}

void settings_row_autosave_dir(Settings& settings, AppContext& ctx, std::optional<std::filesystem::path>& pick) {
    // Taken before the row begins, while the cursor still stands at the page's left edge;
    // folder_button cuts the path to this limit.
    const float right = ImGui::GetCursorScreenPos().x + pt(SETTINGS_PAGE_WIDTH_PT);
    Row row = begin_flow_row(pt(30));
    const std::string label(tr("Automatisch speichern in", "Save automatically to"));
    row_checkbox(row, label.c_str(), settings.autosave);
    // The default folder is asked for in every frame, even when the setting holds a folder of its
    // own, because the argument is evaluated first.
    const std::filesystem::path shown = autosave_folder_shown(settings, default_folder(ctx.host.default_picture_dir));
    if (folder_button(row, "autosave-dir", shown, right)) pick = shown;
    end_flow_row(row);
}

void settings_row_format(Settings& settings) {
    Row row = begin_flow_row(row_height());
    row_space(row, pt(24));
    row_label(row, text_label("Format", MUTED_TEXT));
    // Both radio buttons share this copy, and the one whose value equals it is drawn as chosen.
    // The setting itself is written only on a click.
    int format = static_cast<int>(settings.autosave_format);
    for (const auto& [name, value] : {std::pair{"PNG", ImageFormat::Png}, std::pair{"JPG", ImageFormat::Jpg}}) {
        const float box = ImGui::GetFrameHeight();
        const ImVec2 at =
            row_place(row, ImVec2(box + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(name).x, box));
        ImGui::SetCursorScreenPos(at);
        if (ImGui::RadioButton(name, &format, static_cast<int>(value))) settings.autosave_format = value;
    }
    end_flow_row(row);
}

// A drag field over a value shown in its limits; the setting is written only when the user changed the field.
// With a draft, the edit goes there and reaches the setting only when it ends (Enter, focus gone, drag released):
// a value typed digit by digit passes through others on its way.
template <class T>
void number_field(Row& row, const char* id, T& setting, T lo, T hi, float speed_per_pt, const char* format,
                  ImGuiDataType type, float width_pt, std::optional<T>* draft = nullptr) {
    // A pending draft goes before the setting. A stored history limit of 1000 shows as 500, but
    // stays 1000 until the user edits the field.
    T shown = shown_in_limits(draft && *draft ? **draft : setting, lo, hi);
    const ImVec2 at = row_place(row, ImVec2(pt(width_pt), ImGui::GetFrameHeight()));
    ImGui::SetCursorScreenPos(at);
    ImGui::SetNextItemWidth(pt(width_pt));
    // A single click puts the caret in the field, as in any number box; the drag still works when the pointer moves.
    ImGuiIO& io = ImGui::GetIO();
    // This flag belongs to the whole ImGui context, so it is switched on for this one field and
    // put back right after it; otherwise other drag fields would change their behaviour too.
    const bool click_to_input = std::exchange(io.ConfigDragClickToInputText, true);
    const bool changed =
        ImGui::DragScalar(id, type, &shown, speed_per_pt, &lo, &hi, format, ImGuiSliderFlags_AlwaysClamp);
    io.ConfigDragClickToInputText = click_to_input;
    if (changed) {
        if (draft) *draft = shown_in_limits(shown, lo, hi);
        else setting = shown_in_limits(shown, lo, hi);
    }
    // IsItemDeactivated asks about the last item, so no other item may come between the drag field
    // and this line. Typing 120 passes through 1, raised to 5, and 12; only the final 120 reaches
    // the setting. The exchange empties the draft, and the next frame shows the setting again.
    if (draft && *draft && ImGui::IsItemDeactivated()) setting = *std::exchange(*draft, std::nullopt);
}

void settings_row_countdown(Settings& settings) {
    Row row = begin_flow_row(row_height());
    row_label(row, text_label(tr("Countdown vor der Aufnahme", "Countdown before recording"), TEXT_COLOR));
    // The unit is part of the format, so it stands inside the field; %u has to match the 32-bit
    // type passed below.
    const std::string format = std::string("%u") + std::string(tr(" Sekunden", " seconds"));
    // Without a draft each change goes to the setting at once, including the values passed while
    // dragging or typing.
    number_field<uint32_t>(row, "##countdown", settings.video_countdown, COUNTDOWN_MIN, COUNTDOWN_MAX, 0.1f,
                           format.c_str(), ImGuiDataType_U32, 120);
    end_flow_row(row);
}

void settings_row_video_dir(Settings& settings, AppContext& ctx, std::optional<std::filesystem::path>& pick) {
    const float right = ImGui::GetCursorScreenPos().x + pt(SETTINGS_PAGE_WIDTH_PT);
    Row row = begin_flow_row(pt(30));
    row_label(row, text_label(tr("Videos speichern in", "Save videos to"), TEXT_COLOR));
    const std::filesystem::path shown = video_folder_shown(settings, default_folder(ctx.host.default_video_dir));
    // The button shows the configured folder even if it does not exist; only the picker's start
    // moves to the parent then.
    if (folder_button(row, "video-dir", shown, right)) pick = video_picker_start(shown);
    end_flow_row(row);
}

void settings_row_history_max(Settings& settings, std::optional<uint64_t>& draft) {
    Row row = begin_flow_row(row_height());
    row_label(row, text_label(tr("Verlauf: höchstens", "History: at most"), TEXT_COLOR));
    number_field<uint64_t>(row, "##history-max", settings.history_max, HISTORY_MAX_MIN, HISTORY_MAX_MAX, 0.5f, "%llu",
                           ImGuiDataType_U64, 70, &draft);
    row_label(row, text_label(tr("Screenshots", "screenshots"), TEXT_COLOR));
    end_flow_row(row);
}

void done_button(App& app, AppContext& ctx, bool& close) {
    // The row runs from the right edge so that the button ends flush with the page. end_flow_row
    // needs the same width to find the left edge again.
    Row row = begin_flow_row(pt(30), true, pt(SETTINGS_PAGE_WIDTH_PT));
    const bool done = accent_text_button(row, "done", tr("Fertig", "Done"), {90, 30});
    end_flow_row(row, pt(SETTINGS_PAGE_WIDTH_PT));
    // While a chord is awaited, Escape belongs to the recording.
    const bool escape = !app.recording_hotkey && take_key_press(ctx, VK_ESC);
    // close is only ever set here, never reset, so a request made elsewhere survives.
    if (settings_page_closes(app.recording_hotkey, done, escape)) close = true;
}

}  // namespace

void settings_page_ui(App& app, AppContext& ctx, bool& close) {
    // Boxes, radio buttons and number fields drawn framed: the dialog's own fill would hide them when empty.
    ImGui::PushStyleColor(ImGuiCol_FrameBg, FIELD_FILL);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, FIELD_HOVER);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, FIELD_HOVER);
    ImGui::PushStyleColor(ImGuiCol_Border, BORDER_COLOR);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    // An item without height but with the full width holds the page at this width, however short
    // its rows are.
    ImGui::Dummy(ImVec2(pt(SETTINGS_PAGE_WIDTH_PT), 0));
    label_item(heading_text(tr("Einstellungen", "Settings")));
    vertical_space(pt(10));
    section_title(tr("Tastenkürzel", "Shortcuts"));
    for (uint8_t slot = 0; slot < 3; ++slot) hotkey_row(app, ctx, slot);
    if (!app.hotkey_notice.empty()) wrapped_text_item(app.hotkey_notice, pt(SETTINGS_PAGE_WIDTH_PT), ACCENT);

    // A copy, because the write may fail: the App then keeps its state, and the next frame draws
    // the box from it again.
    bool snipping = app.print_key_snipping;
    const std::string snipping_label(
        tr("Druck-Taste öffnet das Windows-Snipping-Tool", "Print Screen opens the Windows Snipping Tool"));
    if (ImGui::Checkbox(snipping_label.c_str(), &snipping)) toggle_print_screen_snipping(app, ctx, snipping);
    item_tooltip(
        tr("Ausgeschaltet bekommt Lumiwren die Druck-Taste. Die Änderung wirkt unter Umständen erst nach "
           "einer Neuanmeldung.",
           "When off, Lumiwren gets the Print Screen key. The change may only take effect after signing in "
           "again."));

    Settings& settings = app.settings;
    // Both stay empty unless a folder button is clicked in this frame.
    std::optional<std::filesystem::path> autosave_pick, video_pick;
    vertical_space(pt(10));
    section_title(tr("Nach der Aufnahme", "After capturing"));
    // The temporary string gives ImGui the terminating zero that a string_view does not promise,
    // and it lives until the call has returned.
    page_checkbox(std::string(tr("In die Zwischenablage kopieren", "Copy to the clipboard")).c_str(),
                  settings.copy_after_capture);
    page_checkbox(std::string(tr("Editor öffnen", "Open the editor")).c_str(), settings.open_editor_after_capture);
    settings_row_autosave_dir(settings, ctx, autosave_pick);
    settings_row_format(settings);

    vertical_space(pt(10));
    section_title("Video");
    settings_row_countdown(settings);
    settings_row_video_dir(settings, ctx, video_pick);

    vertical_space(pt(10));
    section_title(tr("Allgemein", "General"));
    bool autostart = app.autostart;
    if (ImGui::Checkbox(
            std::string(tr("Mit Windows starten (im Hintergrund)", "Start with Windows (in the background)")).c_str(),
            &autostart))
        toggle_autostart(app, ctx, autostart);
    page_checkbox(std::string(tr("Auswahl rastet an Fenstern ein", "Selection snaps to windows")).c_str(),
                  settings.window_snap);
    settings_row_history_max(settings, app.history_max_draft);
    vertical_space(pt(14));
    done_button(app, ctx, close);

    ImGui::PopStyleVar();
    // One style variable and four colours were pushed above. The counts must match, and a return
    // in between would leave them on ImGui's stacks.
    ImGui::PopStyleColor(4);

    // The pickers run their own message loop: only after the whole page is drawn.
    if (autosave_pick && ctx.host.pick_folder_dialog)
        apply_autosave_choice(app.settings, ctx.host.pick_folder_dialog(*autosave_pick));
    // A missing host function leaves the setting alone, and so does an empty result.
    if (video_pick && ctx.host.pick_folder_dialog)
        apply_video_choice(app.settings, ctx.host.pick_folder_dialog(*video_pick));
}

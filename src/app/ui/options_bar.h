#pragma once
// The options of the tool in use: swatches, widths and sizes, the Box and Rounded toggles, the blur strength, the
// crop controls. With an item selected they show and edit that item's values, one undo step per gesture.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/palettes.h"
#include "app/system_dpi.h"
#include "app/ui/widgets.h"

// The tool whose options show: Crop always while cropping, else the selected item's kind (none for a pasted
// image), else the tool; Select gives none.
std::optional<Tool> options_tool(const App& app);
// The selected item when the open document holds it.
const Item* selected_item(const App& app);
PaletteKind palette_of(Tool effective_tool);

struct SliderRowSetup {
    std::string_view tooltip_de;
    std::string_view tooltip_en;
    float base = 0;
    float divisor = 1;
    float minimum = 0;
    double step = 0;
};
inline constexpr SliderRowSetup HIGHLIGHT_WIDTH_ROW{"Breite", "Width", 24, 4, 2, 1.0};
inline constexpr SliderRowSetup STROKE_WIDTH_ROW{"Strichstärke", "Stroke width", 6, 5, 1, 0.5};
inline constexpr SliderRowSetup FONT_SIZE_ROW{"Schriftgröße", "Font size", 28, 5, 6, 1.0};

// max(dpi / 96, 1); a DPI of 0 (unknown) counts as 96.
float dpi_scale(uint32_t dpi);
struct SliderRange {
    float box_min = 0, box_max = 0;        // the drag box
    float slider_min = 0, slider_max = 0;  // the logarithmic slider
};
// x: the row's base times the DPI scale.
SliderRange slider_range(float x, float divisor, float minimum);
// The value a box or slider shows: clamped into the range, NaN as the minimum. Showing writes nothing back.
float shown_value(float value, float lo, float hi);
// lo + k × step nearest to value, within [lo, hi]; step 0 leaves the value.
float snap_to_step(float value, float lo, float hi, double step);

inline constexpr std::array<float, 5> BLUR_STEP_BASES{4, 7, 10, 14, 20};
std::array<float, 5> blur_steps(uint32_t dpi);
// The step nearest to strength; a tie keeps the lower step, NaN shows step 0.
size_t nearest_blur_step(const std::array<float, 5>& steps, float strength);

// "1920 × 1080 px": the crop frame, else the whole image, else 0 × 0.
std::string crop_size_label(const App& app);

// What one control of the bar changed.
enum class OptionControl : uint8_t { Swatch, HighlightWidth, StrokeWidth, FontSize, Box, Rounded, BlurStrength };
struct OptionChange {
    OptionControl control = OptionControl::Swatch;
    PaletteKind palette = PaletteKind::Pen;  // Swatch
    uint64_t index = 0;                      // Swatch
    float value = 0;                         // widths, font size, blur strength
    bool flag = false;                       // Box, Rounded
};
void write_option_setting(Settings& settings, const OptionChange& change);
// The item field the control writes; kinds without that field stay as they are.
void apply_option_to_item(Item& item, const OptionChange& change);
// Applies the change to the selected item with one undo snapshot per held-button drag; nothing when it changes
// nothing.
void edit_selected_item(App& app, const AppContext& ctx, const OptionChange& change, bool button_held);

// Forgets the drag whose first change took the undo snapshot: undo and redo call it, so the next drag takes its own.
void forget_option_drag(App& app);
// Every frame: a drag ends when no button is held, and belongs to the item that is selected.
void settle_option_drag(App& app, bool button_held);

// Adds the effective tool's options (after a separator) to the row; nothing at all when there is no effective tool.
void options_bar_ui(Row& row, App& app, AppContext& ctx);

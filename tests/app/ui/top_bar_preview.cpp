// The top panel alone in a real window, for looking at it under Wine or Windows:
//   top_bar_preview.exe [--width 1180] [--lang de|en] [--tool pen|text|blur|crop|...] [--select] [--font file.ttf]
// It opens a 760-point-high window with a white capture open and the panel drawn as the window driver frames it.
#include "app/ui/options_bar.h"
#include "app/ui/palettes.h"
#include "app/ui/tool_palette.h"
#include "app/ui/top_panel.h"
#include "settings/ui_lang.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "winsys/shell.h"

namespace {

// Filled from the command line by wWinMain; a flag that is not given keeps the default here.
struct Options {
    float width = 1180;
    std::wstring tool = L"arrow";
    bool select = false;
    std::wstring font;
};

// Compares the name with the English labels in lower case, so a name typed with capitals matches
// none of them. Rect and ellipse are accepted as short forms beside their longer labels. Whatever
// is left, a misspelling included, gives the arrow.
Tool tool_named(const std::wstring& name) {
    for (const ToolEntry& entry : TOOL_ENTRIES) {
        std::wstring label(entry.label_en.begin(), entry.label_en.end());
        for (auto& c : label) c = static_cast<wchar_t>(towlower(c));
        if (label == name) return entry.tool;
    }
    if (name == L"rect") return Tool::Rect;
    if (name == L"ellipse") return Tool::Ellipse;
    return Tool::Arrow;
}

// Builds a sample item whose kind makes the bar show the given tool's options. Highlight and Pen
// share the Pen kind and differ only in its flag. Select, Crop and Arrow have no case of their own
// and get an arrow.
Item item_for(Tool tool) {
    const Color red = PEN_COLORS[0].color;
    switch (tool) {
        case Tool::Highlight: return new_item(Pen{{{10, 10}, {90, 40}}, true}, HIGHLIGHT_COLORS[1].color, 24);
        case Tool::Pen: return new_item(Pen{{{10, 10}, {90, 40}}, false}, PEN_COLORS[5].color, 8);
        case Tool::Text: return new_item(Text{{20, 20}, "Hello", 36, false}, red, 6);
        case Tool::Callout: return new_item(Callout{{20, 20}, {5, 5}, "Hello", 28}, red, 6);
        case Tool::Rect: return new_item(Rect{{10, 10, 90, 60}, true}, red, 6);
        case Tool::Ellipse: {
            struct Ellipse shape {
                {
                    10, 10, 90, 60
                }
            };  // GDI's Ellipse function hides the bare name
            return new_item(shape, red, 6);
        }
        case Tool::Cover: return new_item(Cover{{10, 10, 90, 60}}, COVER_COLORS[2].color, 6);
        case Tool::Blur: return new_item(Blur{{10, 10, 90, 60}, 7}, red, 6);
        default: return new_item(Arrow{{10, 10}, {90, 60}}, red, 6);
    }
}

// Draws the panel each frame from its own App and AppContext. The font atlas reads font_bytes
// without owning them, so the vector must stay unchanged for as long as the atlas may use it.
struct PreviewApp final : ShellApp {
    AppContext ctx;
    App app;
    std::vector<uint8_t> font_bytes;

    void logic(ShellContext& shell) override {
        ctx.input = shell_input(shell);
        // The global scale comes from the same input snapshot as ctx, so the two agree for the
        // frame.
        PIXELS_PER_POINT = ctx.input.pixels_per_point;
        // Ends the process on the spot without unwinding, so closing the window never reaches the
        // message box in wWinMain.
        if (ctx.input.close_requested) ExitProcess(0);
    }
    void ui(ShellContext& shell) override {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->Pos);
        ImGui::SetNextWindowSize(viewport->Size);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(237, 238, 242, 255));
        // An empty window over the whole viewport that only supplies the background colour.
        ImGui::Begin("##main", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
        ImGui::PopStyleColor();
        // The top panel as the window driver frames it: 10 and 7 points inside, BAR_FILL.
        ImGui::SetNextWindowPos(viewport->Pos);
        // A height of 0 leaves that axis to auto-fit, while the width stays pinned to the
        // viewport; the panel thus grows with its content.
        ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, 0));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, BAR_FILL);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 7));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        ImGui::Begin(
            "##top", nullptr,
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        top_panel_content(app, ctx);
        ImGui::End();
        // Must match the two style variables pushed above, or the overrides would stay on the
        // stack after this window.
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor();
        // Commands collected in ctx are carried out once the windows are ended. Without the clear
        // below, each would run again on the next frame.
        for (const ViewportCommand& c : ctx.commands) shell_command(shell, c);
        ctx.commands.clear();
    }
};

}  // namespace

// Reads the options, then hands run_shell a factory that builds the app, its callbacks, font,
// style and sample document. Reaching the code after run_shell counts as failure: the error is
// shown and the exit code is 1.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Options options;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // A flag that needs a value is ignored when it comes last. Otherwise ++i consumes the
        // value, so it is not read as a flag itself.
        const bool has_value = i + 1 < argc;
        if (arg == L"--width" && has_value) options.width = static_cast<float>(_wtof(argv[++i]));
        else if (arg == L"--lang" && has_value) UI_LANG = std::wstring(argv[++i]) == L"de" ? 0 : 1;
        else if (arg == L"--tool" && has_value) options.tool = argv[++i];
        else if (arg == L"--font" && has_value) options.font = argv[++i];
        else if (arg == L"--select") options.select = true;
    }
    set_system_dpi_source([]() -> uint32_t { return GetDpiForSystem(); });
    ShellOptions shell;
    shell.title = L"Top bar preview";
    shell.inner_width = options.width;
    shell.inner_height = 760;
    const std::string error = run_shell(shell, [&](ShellContext& context) -> std::unique_ptr<ShellApp> {
        auto preview = std::make_unique<PreviewApp>();
        preview->ctx.input = shell_input(context);
        // The callbacks keep a reference to the shell's context, so it has to outlive the preview
        // app.
        preview->ctx.request_repaint = [&context](std::chrono::nanoseconds d) { shell_request_repaint(context, d); };
        preview->ctx.textures.upload = [&context](const std::string&, uint32_t w, uint32_t h, const uint8_t* rgba,
                                                  bool premultiply) -> ImTextureID {
            return shell_upload_texture(context, w, h, rgba, premultiply);
        };
        preview->ctx.textures.release = [&context](ImTextureID t) { shell_release_texture(context, t); };
        ImGuiIO& io = ImGui::GetIO();
        if (!options.font.empty()) {
            std::ifstream file(std::filesystem::path(options.font), std::ios::binary);
            preview->font_bytes.assign(std::istreambuf_iterator<char>(file), {});
            // A file that cannot be read leaves the vector empty, and then no font is added here.
            if (!preview->font_bytes.empty()) {
                // Pairs of first and last code point, ended by 0. ImGui keeps the pointer until
                // the atlas is built, hence the static array.
                static const ImWchar RANGES[] = {0x20, 0x17F, 0x2000, 0x27FF, 0};
                ImFontConfig config;
                // By default the atlas would free the data itself, but this memory belongs to the
                // vector.
                config.FontDataOwnedByAtlas = false;
                io.Fonts->AddFontFromMemoryTTF(preview->font_bytes.data(), static_cast<int>(preview->font_bytes.size()),
                                               14.0f, &config, RANGES);
            }
        }
        ImGui::StyleColorsLight();
        ImGuiStyle& style = ImGui::GetStyle();
        style.ItemSpacing.x = 6;
        style.FrameRounding = 4;
        style.Colors[ImGuiCol_Text] = ImGui::ColorConvertU32ToFloat4(TEXT_COLOR);
        // Neutral buttons, roughly as the editor's own style has them.
        style.Colors[ImGuiCol_Button] = ImGui::ColorConvertU32ToFloat4(IM_COL32(235, 237, 241, 255));
        style.Colors[ImGuiCol_ButtonHovered] = ImGui::ColorConvertU32ToFloat4(IM_COL32(222, 225, 231, 255));
        style.Colors[ImGuiCol_ButtonActive] = ImGui::ColorConvertU32ToFloat4(IM_COL32(210, 214, 222, 255));
        style.Colors[ImGuiCol_Header] = ImGui::ColorConvertU32ToFloat4(IM_COL32(0, 150, 155, 70));
        App& app = preview->app;
        app.tool = tool_named(options.tool);
        app.document = Document{};
        auto image = std::make_shared<RgbaBitmap>();
        image->width = 1180;
        image->height = 760;
        // Every byte at 255 gives opaque white; 1180 x 760 pixels at four bytes each make
        // 3,587,200 bytes.
        image->pixels.assign(size_t{1180} * 760 * 4, 255);
        app.document->image = image;
        if (options.select) {
            app.document->items.push_back(item_for(app.tool));
            app.selected = app.document->items.back().id;
            // The item is built from the tool before this switch. With --tool text --select the
            // Select tool ends up active and the bar takes Text from the selected item. Crop
            // stays, since it takes precedence over a selection.
            if (app.tool != Tool::Crop) app.tool = Tool::Select;
        }
        return preview;
    });
    MessageBoxA(nullptr, error.c_str(), "Top bar preview", MB_OK);
    return 1;
}

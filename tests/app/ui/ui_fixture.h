#pragma once
// Headless ImGui frames for the interface's widgets: a fixed test font (DejaVu Sans at 14 px, with the arrows and
// shapes the icon substitutes use) so sizes are stable, one full-window panel per frame, and a mouse.
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/app.h"
#include "base/ui_lang.h"

inline constexpr const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class UiHeadless {
public:
    explicit UiHeadless(float width = 1180, float height = 760) {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        static const ImWchar RANGES[] = {0x20, 0xFF, 0x2000, 0x27FF, 0};
        if (std::filesystem::exists(TEST_FONT)) io.Fonts->AddFontFromFileTTF(TEST_FONT, 14.0f, nullptr, RANGES);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::GetStyle().ItemSpacing.x = 6;
        PIXELS_PER_POINT = 1.0f;
    }
    ~UiHeadless() {
        ImGui::DestroyContext(context_);
        UI_LANG = 1;
    }
    UiHeadless(const UiHeadless&) = delete;
    UiHeadless& operator=(const UiHeadless&) = delete;

    void set_width(float width) { ImGui::GetIO().DisplaySize.x = width; }

    // One frame with the body inside a full-window panel; the mouse as given (none: far away).
    void frame(const std::function<void()>& body, std::optional<ImVec2> mouse = std::nullopt, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse ? *mouse : ImVec2(-10000, -10000);
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("##panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        body();
        ImGui::End();
        ImGui::Render();
    }

    // Hover, press, release at the point: the body sees the click in the last frame.
    void click(const std::function<void()>& body, ImVec2 at) {
        frame(body, at, false);
        frame(body, at, true);
        frame(body, at, false);
    }

    // The id of a widget inside the panel: make pushes and returns the GetID of the widget, popping again.
    ImGuiID id_in(const std::function<ImGuiID()>& make) {
        ImGuiID id = 0;
        frame([&] { id = make(); });
        return id;
    }
    ImGuiID id_of(std::initializer_list<const char*> path) {
        return id_in([&] {
            ImGuiID id = 0;
            size_t n = 0;
            for (const char* part : path) {
                if (++n == path.size()) id = ImGui::GetID(part);
                else ImGui::PushID(part);
            }
            for (size_t i = 1; i < path.size(); ++i) ImGui::PopID();
            return id;
        });
    }

    // The horizontal extent of the widget with this id along the line y, found by hovering; none when absent.
    std::optional<std::pair<float, float>> find(const std::function<void()>& body, ImGuiID id, float y,
                                                float step = 2) {
        std::optional<std::pair<float, float>> span;
        for (float x = 0; x < ImGui::GetIO().DisplaySize.x; x += step) {
            frame(body, ImVec2(x, y));
            if (GImGui->HoveredId == id) {
                if (!span) span = std::pair{x, x};
                span->second = x;
            }
        }
        return span;
    }
    std::optional<ImVec2> centre_of(const std::function<void()>& body, ImGuiID id, float y) {
        auto span = find(body, id, y);
        if (!span) return std::nullopt;
        return ImVec2((span->first + span->second) / 2, y);
    }

private:
    ImGuiContext* context_ = nullptr;
};

// An open document of a plain white image and the given items, as opening it would leave it.
inline Document test_document(std::vector<Item> items, uint32_t width = 400, uint32_t height = 300) {
    Document doc;
    auto image = std::make_shared<RgbaBitmap>();
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t{width} * height * 4, 255);
    doc.image = image;
    doc.items = std::move(items);
    return doc;
}

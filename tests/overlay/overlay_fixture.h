#pragma once
// A fake system for the overlay's rules: one DPI everywhere, modifier keys as flags, a window tree for the
// descent into window parts, and text 7 pixels per byte by 16 high.
#include <cstdint>
#include <map>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/overlay_layout.h"
#include "overlay/overlay_model.h"

struct FakeChild {
    uintptr_t hwnd = 0;
    ScreenRect area;            // where the child answers, screen coordinates
    bool rect_readable = true;  // false: its rectangle cannot be read
};

struct FakeSystem {
    uint32_t dpi = 96;
    bool alt = false;
    bool ctrl = false;
    std::map<uintptr_t, std::vector<FakeChild>> children;  // parent -> children, topmost first
    mutable int child_queries = 0;

    OverlayEnv env() const {
        return {
            .dpi_at = [this](OverlayPoint) { return dpi; },
            .alt_down = [this] { return alt; },
            .ctrl_down = [this] { return ctrl; },
            .child_at = [this](uintptr_t window, OverlayPoint p) -> std::optional<ChildWindow> {
                ++child_queries;
                const auto it = children.find(window);
                if (it == children.end()) return std::nullopt;
                for (const FakeChild& child : it->second) {
                    if (!rect_contains(child.area, p.x, p.y)) continue;
                    return ChildWindow{child.hwnd, child.rect_readable ? std::optional(child.area) : std::nullopt};
                }
                return std::nullopt;
            },
            .text_extent =
                [](std::string_view text, const OverlayFont&) {
                    return OverlayTextExtent{7 * static_cast<int32_t>(text.size()), 16};
                },
        };
    }
};

// One 1920 x 1080 monitor; a window at (100, 200)-(500, 600) above a larger one at (50, 50)-(1000, 900).
inline constexpr ScreenRect MAIN_SCREEN{0, 0, 1920, 1080};
inline constexpr uintptr_t FRONT_WINDOW = 0x10;
inline constexpr uintptr_t BACK_WINDOW = 0x20;

inline OverlayModel test_model(CaptureMode mode = CaptureMode::Screenshot, bool open_editor = false) {
    Settings settings;
    settings.open_editor_after_capture = open_editor;
    return make_overlay_model(MAIN_SCREEN, {{100, 200, 500, 600, FRONT_WINDOW}, {50, 50, 1000, 900, BACK_WINDOW}},
                              {MAIN_SCREEN}, mode, settings);
}

namespace {
// Cases of a table carry a name, which stands for the case in test output. In the unnamed namespace, the one that
// the test files declare their cases in, so that argument-dependent lookup finds it.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
}  // namespace

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& test) const {
        return test.param.name;
    }
};
inline constexpr CaseName case_name;

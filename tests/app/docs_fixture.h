#pragma once
// The document commands driven on an App built by hand: no frame, no ImGui, every service faked. The settings and
// the history folder live in a fresh temporary folder of this process, set before anything reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/documents.h"
#include "app_fixture.h"
#include "settings/ui_lang.h"

inline void set_test_env(const char* name, const std::filesystem::path& value) {
#ifdef _WIN32
    // _wputenv_s changes the runtime's copy, which env_path reads through _wgetenv.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    _wputenv_s(wide_name.c_str(), value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// Removed with everything in it when the test program ends.
struct DocsTestFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lw-docs-" + std::to_string(std::random_device{}()));
    DocsTestFolder() {
        std::filesystem::create_directories(dir);
        set_test_env("APPDATA", dir);
        set_test_env("LOCALAPPDATA", dir);
    }
    ~DocsTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

inline const std::filesystem::path& docs_test_folder() {
    static const DocsTestFolder folder;
    return folder.dir;
}
// Runs while the test program starts, before any test reads the settings or the history folder.
inline const bool DOCS_TEST_FOLDER_SET = !docs_test_folder().empty();

// A w × h bitmap whose pixel (x, y) is (x, y, x + y, 255) in its low bytes, so a moved block shows where it came from.
inline RgbaBitmap pattern_bitmap(uint32_t width, uint32_t height) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(uint64_t{width} * height * 4)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &image.pixels[(uint64_t{y} * width + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = 255;
        }
    return image;
}

inline SharedBitmap shared_pattern(uint32_t width, uint32_t height) {
    return std::make_shared<const RgbaBitmap>(pattern_bitmap(width, height));
}

inline Item image_item(Box rect) { return new_item(Image{rect, "0", Box{0, 0, 10, 10}}, Color{}, 0.0f); }
inline Item cover_item(Box rect) { return new_item(Cover{rect}, Color{255, 0, 0, 255}, 0.0f); }
inline Item text_item(std::string text) {
    return new_item(Text{Point{5, 5}, std::move(text), 20.0f, true}, Color{0, 0, 0, 255}, 2.0f);
}

// Sets the UI language for one scope.
class UiLangScope {
public:
    explicit UiLangScope(uint8_t lang) : saved_(UI_LANG.exchange(lang)) {}
    ~UiLangScope() { UI_LANG.store(saved_); }
    UiLangScope(const UiLangScope&) = delete;
    UiLangScope& operator=(const UiLangScope&) = delete;

private:
    uint8_t saved_;
};

// The context outlives the App, so every texture the App holds is released through a live fake.
class DocsTest : public ::testing::Test {
protected:
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;

    Document& open(uint32_t width, uint32_t height, std::vector<Item> items = {},
                   std::optional<HistoryId> id = std::nullopt, std::string title = "T") {
        open_document(app, ctx, std::move(id), std::move(title), shared_pattern(width, height), std::move(items));
        return *app.document;
    }
    const RgbaBitmap& image() const { return *app.document->image; }
};

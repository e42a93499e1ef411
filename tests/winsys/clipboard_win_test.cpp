/*
 * Exercises copying and reading images on the real Windows clipboard, in both directions. Some
 * tests copy an image and read it back, while others place a single format there with put_only to
 * see what the reader makes of foreign data. The last two hold the clipboard open on the test's
 * thread and copy from a second one, which tests the wait for a busy clipboard. The clipboard is
 * shared by the whole session, so another program using it during a run can disturb the results.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

#include "images/dib.h"
#include "winsys/clipboard.h"

namespace {

// Each test starts and ends with an empty clipboard.
class Clipboard : public testing::Test {
protected:
    void SetUp() override { empty_clipboard(); }
    void TearDown() override { empty_clipboard(); }

    static void empty_clipboard() {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }

    // Puts bytes on the clipboard under one format only, as another program would.
    static void put_only(UINT format, const std::vector<uint8_t>& bytes) {
        // The clipboard accepts only movable global memory.
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        ASSERT_TRUE(memory);
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
        GlobalUnlock(memory);
        ASSERT_TRUE(OpenClipboard(nullptr));
        // Drops the other formats, so the reader cannot fall back on one of them.
        EmptyClipboard();
        const bool set = SetClipboardData(format, memory) != nullptr;
        // After a successful SetClipboardData the system owns the memory, so it is freed here only
        // on failure.
        if (!set) GlobalFree(memory);
        // Closed before the check, as a failing ASSERT returns at once and would leave the
        // clipboard open.
        CloseClipboard();
        ASSERT_TRUE(set);
    }
};

// Opaque and transparent pixels, colours in every channel, rows that differ so a flip shows.
RgbaBitmap test_image() {
    RgbaBitmap image{5, 3, {}};
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            // In each row x 0 to 2 are opaque, x 3 is half transparent and x 4 fully transparent.
            // The last keeps its colour, so a copy that drops the colour of invisible pixels fails
            // the comparison.
            const uint8_t alpha = x == 4 ? 0 : (x == 3 ? 128 : 255);
            image.pixels.insert(image.pixels.end(),
                                {uint8_t(40 * x + 10), uint8_t(70 * y + 5), uint8_t(200 - 30 * x), alpha});
        }
    return image;
}

bool same_image(const RgbaBitmap& a, const RgbaBitmap& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// What a program that knows nothing of alpha puts there: BITMAPINFOHEADER, 24 bits, BI_RGB, rows bottom-up and
// padded to four bytes.
std::vector<uint8_t> bottom_up_24_bit_dib(const RgbaBitmap& image) {
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, (15 + 3) & ~3 = 16, leaving one
    // padding byte that stays zero.
    const uint32_t stride = (image.width * 3 + 3) & ~3u;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = static_cast<LONG>(image.width);
    header.biHeight = static_cast<LONG>(image.height);  // positive: the last row comes first
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::vector<uint8_t> dib(sizeof(header) + size_t{stride} * image.height, 0);
    std::memcpy(dib.data(), &header, sizeof(header));
    for (uint32_t row = 0; row < image.height; ++row) {
        // For three rows, row 0 of the DIB takes image row 2 and row 2 takes image row 0.
        const uint32_t y = image.height - 1 - row;
        uint8_t* out = dib.data() + sizeof(header) + size_t{row} * stride;
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* rgba = &image.pixels[(size_t{y} * image.width + x) * 4];
            // A DIB stores blue, green, red, so the first and third channels swap places, and
            // alpha is dropped.
            out[x * 3 + 0] = rgba[2];
            out[x * 3 + 1] = rgba[1];
            out[x * 3 + 2] = rgba[0];
        }
    }
    return dib;
}

}  // namespace

TEST_F(Clipboard, CopiedImageComesBackThroughPng) {
    const RgbaBitmap image = test_image();
    const Result<> copied = copy_image_to_clipboard(image);
    ASSERT_TRUE(copied.ok()) << copied.error;
    const std::optional<RgbaBitmap> pasted = read_clipboard_image();
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(same_image(*pasted, image));
}

TEST_F(Clipboard, CopyAlsoLeavesADibForOtherPrograms) {
    const RgbaBitmap image = test_image();
    ASSERT_TRUE(copy_image_to_clipboard(image).ok());
    ASSERT_TRUE(OpenClipboard(nullptr));
    const bool has_png = IsClipboardFormatAvailable(RegisterClipboardFormatW(L"PNG"));
    std::optional<RgbaBitmap> from_dib;
    if (HGLOBAL memory = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
        // The memory belongs to the clipboard, so it is decoded before closing and never freed
        // here. GlobalSize may exceed the size of the data, so decode_dib has to cope with extra
        // bytes at the end.
        from_dib = decode_dib(std::span<const uint8_t>(bytes, GlobalSize(memory)));
        GlobalUnlock(memory);
    }
    CloseClipboard();
    EXPECT_TRUE(has_png);
    // CF_DIB as a program that asks for nothing newer gets it, synthesised when the original is CF_DIBV5.
    ASSERT_TRUE(from_dib);
    EXPECT_EQ(from_dib->width, image.width);
    EXPECT_EQ(from_dib->height, image.height);
}

TEST_F(Clipboard, CopiedDibAloneComesBack) {
    const RgbaBitmap image = test_image();
    const std::vector<uint8_t> dib = *encode_dib(image).value;
    // Under the format a reader of this header form looks for.
    uint32_t header_size = 0;
    // A DIB header begins with its own size, which tells the V5 form from the older ones.
    std::memcpy(&header_size, dib.data(), sizeof(header_size));
    put_only(header_size >= sizeof(BITMAPV5HEADER) ? CF_DIBV5 : CF_DIB, dib);
    const std::optional<RgbaBitmap> pasted = read_clipboard_image();
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(same_image(*pasted, image));
}

TEST_F(Clipboard, OtherProgramsBottomUp24BitDibIsReadOpaque) {
    RgbaBitmap image = test_image();
    put_only(CF_DIB, bottom_up_24_bit_dib(image));
    // The 24-bit DIB has no alpha, so the expected image is made opaque after the DIB was built
    // from it.
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    const std::optional<RgbaBitmap> pasted = read_clipboard_image();
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(same_image(*pasted, image));
}

TEST_F(Clipboard, TextOnlyIsNoImage) {
    const wchar_t text[] = L"kein Bild";
    // sizeof includes the terminating zero that CF_UNICODETEXT requires.
    put_only(CF_UNICODETEXT, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text),
                                                  reinterpret_cast<const uint8_t*>(text) + sizeof(text)));
    EXPECT_FALSE(read_clipboard_image().has_value());
}

TEST_F(Clipboard, CopyWaitsForAShortHolder) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Starts as a failure, so success can come only from the copy itself.
    Result<> copied = Result<>::failure("not run");
    std::thread other([&copied] { copied = copy_image_to_clipboard(test_image()); });
    // Gives the copy time to find the clipboard taken, so it has to keep trying until the close
    // below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CloseClipboard();
    other.join();
    EXPECT_TRUE(copied.ok()) << copied.error;
}

TEST_F(Clipboard, CopyFailsWhileAnotherHolderKeepsIt) {
    ASSERT_TRUE(OpenClipboard(nullptr));  // this thread holds it; the copy runs on another one
    Result<> copied = Result<>::success();
    std::thread other([&copied] { copied = copy_image_to_clipboard(test_image()); });
    // Joined before closing, so the copy has to give up by itself while the clipboard is still
    // held.
    other.join();
    CloseClipboard();
    ASSERT_FALSE(copied.ok());
    // Compares the first line only; without a line break find() gives npos and the whole text is
    // compared.
    EXPECT_EQ(copied.error.substr(0, copied.error.find('\n')), "Copying to the clipboard failed.");
}

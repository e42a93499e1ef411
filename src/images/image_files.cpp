#include "images/image_files.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>
#include <type_traits>

#include "base/error_texts.h"
#include "base/utf.h"
#include "images/decoders.h"
#include "images/dib.h"
#include "images/file_open.h"
#include "images/file_replace.h"
#include "images/gif_encoder.h"
#include "images/png.h"
#include "base/system.h"
#include "base/ui_lang.h"

namespace {

constexpr int JPEG_QUALITY = 92;
constexpr uint32_t JPEG_MAX_SIDE = 65535;
// A file larger than any image we accept can be (a 32-bit BMP of MAX_DECODED_PIXELS is 615 MB) is not read.
constexpr uint64_t MAX_IMAGE_FILE_BYTES = 1ull << 30;

std::string text(std::string_view german, std::string_view english) { return std::string(tr(german, english)); }

std::string out_of_memory() { return std::string(out_of_memory_text()); }

std::string too_large(uint64_t width, uint64_t height) {
    return text("Das Bild ist zu groß (", "The image is too large (") + std::to_string(width) + " × " +
           std::to_string(height) + text(" Pixel).", " pixels).");
}

Result<> save_failed(const std::filesystem::path& path, std::string_view cause) {
    return Result<>::failure(text("Das Bild konnte nicht gespeichert werden:", "The image could not be saved:") + "\n" +
                             utf8_from_path_lossy(path) + "\n\n" + std::string(cause));
}

// stb's writers report through a callback that cannot fail; a failed append is remembered instead.
struct StbOutput {
    std::vector<uint8_t> bytes;
    bool out_of_memory = false;
};
void append_stb_output(void* context, void* data, int size) {
    auto& output = *static_cast<StbOutput*>(context);
    try {
        const auto* begin = static_cast<const uint8_t*>(data);
        output.bytes.insert(output.bytes.end(), begin, begin + size);
    } catch (const std::bad_alloc&) {
        output.out_of_memory = true;
    }
}

Result<std::vector<uint8_t>> stb_result(StbOutput& output, int written, std::string_view format) {
    using R = Result<std::vector<uint8_t>>;
    if (output.out_of_memory) return R::failure(out_of_memory());
    if (!written)
        return R::failure(text("Der ", "The ") + std::string(format) +
                          text("-Kodierer ist gescheitert.", " encoder failed."));
    return R::success(std::move(output.bytes));
}

// stb counts bytes in int.
bool fits_stb(const RgbaBitmap& image) { return uint64_t{image.width} * image.height * 4 <= INT_MAX; }

Result<std::vector<uint8_t>> encode_jpeg(const RgbaBitmap& image) {
    using R = Result<std::vector<uint8_t>>;
    if (image.width < 1 || image.height < 1 || image.width > JPEG_MAX_SIDE || image.height > JPEG_MAX_SIDE)
        return R::failure(text("JPEG-Bilder müssen 1 bis 65.535 Pixel breit und hoch sein.",
                               "JPEG images must be 1 to 65,535 pixels wide and high."));
    if (!fits_stb(image)) return R::failure(too_large(image.width, image.height));
    StbOutput output;
    // Four components in: stb reads R, G, B of each pixel and skips the alpha byte, so no RGB copy is needed and
    // the colours of transparent pixels stay as they are. At quality 92 (above 90) stb keeps full-resolution
    // chroma (4:4:4) and writes baseline JFIF with the standard tables scaled by (200 - 2 × 92) / 100.
    const int written = stbi_write_jpg_to_func(append_stb_output, &output, static_cast<int>(image.width),
                                               static_cast<int>(image.height), 4, image.pixels.data(), JPEG_QUALITY);
    return stb_result(output, written, "JPEG");
}

Result<std::vector<uint8_t>> encode_bmp(const RgbaBitmap& image) {
    using R = Result<std::vector<uint8_t>>;
    if (image.width == 0 || image.height == 0) return R::failure(text("Das Bild ist leer.", "The image is empty."));
    if (!fits_stb(image)) return R::failure(too_large(image.width, image.height));
    try {
        // stb writes four components as a 32-bit BMP with alpha; three make the 24-bit one.
        const size_t count = size_t{image.width} * image.height;
        std::vector<uint8_t> rgb(count * 3);
        for (size_t i = 0; i < count; ++i)
            for (int channel = 0; channel < 3; ++channel) rgb[i * 3 + channel] = image.pixels[i * 4 + channel];
        StbOutput output;
        const int written = stbi_write_bmp_to_func(append_stb_output, &output, static_cast<int>(image.width),
                                                   static_cast<int>(image.height), 3, rgb.data());
        return stb_result(output, written, "BMP");
    } catch (const std::bad_alloc&) {
        return R::failure(out_of_memory());
    }
}

Result<std::vector<uint8_t>> encode_webp(const RgbaBitmap& image) {
    using R = Result<std::vector<uint8_t>>;
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return R::failure(text("WebP-Bilder können höchstens 16.383 Pixel breit und hoch sein.",
                               "WebP images can be at most 16,383 pixels wide and high."));
    WebPConfig config;
    WebPPicture picture;
    // Preset 4 of 9: on a 4K screenshot within 1 % of the default's size (quality 75, method 4) at 70 % of its
    // time, about 1.8 s; the faster presets grow the file by up to a third.
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, 4) || !WebPPictureInit(&picture))
        return R::failure(text("Die WebP-Bibliothek passt nicht.", "The WebP library does not match."));
    config.lossless = 1;
    config.exact = 1;  // otherwise the encoder may change the RGB of transparent pixels to compress better
    picture.use_argb = 1;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool imported = WebPPictureImportRGBA(&picture, image.pixels.data(), static_cast<int>(image.width * 4));
    const bool encoded = imported && WebPEncode(&config, &picture);
    const WebPEncodingError error = picture.error_code;
    WebPPictureFree(&picture);
    const std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> release(&writer, WebPMemoryWriterClear);
    if (!imported || error == VP8_ENC_ERROR_OUT_OF_MEMORY || error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
        return R::failure(out_of_memory());
    if (!encoded)
        return R::failure(text("Der WebP-Kodierer ist gescheitert (Fehler ", "The WebP encoder failed (error ") +
                          std::to_string(static_cast<int>(error)) + ").");
    try {
        return R::success(std::vector<uint8_t>(writer.mem, writer.mem + writer.size));
    } catch (const std::bad_alloc&) {
        return R::failure(out_of_memory());
    }
}

std::string unreadable(std::string_view format) {
    return text("Die Datei ist kein lesbares ", "The file is not a readable ") + std::string(format) +
           text("-Bild.", " image.");
}

std::string unsupported_format(std::string_view extension) {
    if (extension.empty()) return text("Der Dateiname hat keine Endung.", "The file name has no extension.");
    return text("Das Format „", "The format \"") + std::string(extension) +
           text("“ wird nicht unterstützt.", "\" is not supported.");
}

uint32_t big_endian_u32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

Result<RgbaBitmap> decode_png_file(std::span<const uint8_t> bytes) {
    // Another format under a .png name (a JPEG, often) has no header whose size could mean anything.
    constexpr uint8_t SIGNATURE[8]{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof SIGNATURE || !std::equal(SIGNATURE, SIGNATURE + sizeof SIGNATURE, bytes.begin()))
        return Result<RgbaBitmap>::failure(unreadable("PNG"));
    // The size from IHDR (bytes 16 to 23, right after the signature and the chunk head), only for the message:
    // read_png refuses an oversized image by itself.
    if (bytes.size() >= 24) {
        const uint64_t width = big_endian_u32(bytes.data() + 16), height = big_endian_u32(bytes.data() + 20);
        if (width * height > MAX_DECODED_PIXELS) return Result<RgbaBitmap>::failure(too_large(width, height));
    }
    if (std::optional<RgbaBitmap> image = read_png(bytes)) return Result<RgbaBitmap>::success(std::move(*image));
    return Result<RgbaBitmap>::failure(unreadable("PNG"));
}

struct StbImageFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

uint32_t little_endian_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Run-length BMPs (palette files of several programs, ImageMagick's by default) are beyond stb; the DIB decoder
// reads them from behind the 14-byte file header, starting at the offset that header gives.
bool is_run_length_bmp(std::span<const uint8_t> bytes) {
    if (bytes.size() < 54 || little_endian_u32(bytes.data() + 14) < 40) return false;
    const uint32_t compression = little_endian_u32(bytes.data() + 30);
    return compression == 1 || compression == 2;
}

Result<RgbaBitmap> decode_run_length_bmp(std::span<const uint8_t> bytes) {
    using R = Result<RgbaBitmap>;
    constexpr size_t FILE_HEADER = 14;
    const uint64_t width = little_endian_u32(bytes.data() + 18), height = little_endian_u32(bytes.data() + 22);
    // Signed in the header: a negative (top-down) size is not too large but unreadable, as run-length rows are
    // only bottom-up.
    if (width * height > MAX_DECODED_PIXELS && width < INT32_MAX && height < INT32_MAX)
        return R::failure(too_large(width, height));
    const uint32_t pixels_at = little_endian_u32(bytes.data() + 10);
    std::optional<RgbaBitmap> image;
    if (pixels_at >= FILE_HEADER) image = decode_dib(bytes.subspan(FILE_HEADER), size_t{pixels_at} - FILE_HEADER);
    if (!image) return R::failure(unreadable("BMP"));
    return R::success(std::move(*image));
}

// stb's BMP decoder is the one of its decoders that held up under fuzzing; the build compiles no other.
Result<RgbaBitmap> decode_bmp(std::span<const uint8_t> bytes) {
    using R = Result<RgbaBitmap>;
    constexpr std::string_view format = "BMP";
    if (bytes.size() > INT_MAX) return R::failure(unreadable(format));
    if (is_run_length_bmp(bytes)) return decode_run_length_bmp(bytes);
    const auto* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, components = 0;
    // Only the header: the size is checked before stb allocates the pixels.
    if (!stbi_info_from_memory(data, length, &width, &height, &components) || width <= 0 || height <= 0)
        return R::failure(unreadable(format));
    if (uint64_t(width) * uint64_t(height) > MAX_DECODED_PIXELS) return R::failure(too_large(width, height));
    // stb reads missing rows as black after allocating the whole image; a file shorter than its rows (all but the
    // last at least width × bits / 8 bytes) is refused first. Bits per pixel: after a 12-byte core header at file
    // offset 24, else at 28; stb reads bytes beyond the end as 0, and so does this.
    const auto byte_at = [&](size_t at) -> unsigned { return at < bytes.size() ? bytes[at] : 0; };
    const unsigned bits = byte_at(14) == 12 ? byte_at(24) | byte_at(25) << 8 : byte_at(28) | byte_at(29) << 8;
    if (uint64_t(width) * bits / 8 * uint64_t(height - 1) > bytes.size()) return R::failure(unreadable(format));
    const std::unique_ptr<stbi_uc, StbImageFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &components, 4));
    if (!pixels) return R::failure(unreadable(format));
    const size_t size = size_t(width) * size_t(height) * 4;
    return R::success(
        RgbaBitmap{uint32_t(width), uint32_t(height), std::vector<uint8_t>(pixels.get(), pixels.get() + size)});
}

Result<RgbaBitmap> decode_webp(std::span<const uint8_t> bytes) {
    using R = Result<RgbaBitmap>;
    int width = 0, height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height) || width <= 0 || height <= 0)
        return R::failure(unreadable("WebP"));
    if (uint64_t(width) * uint64_t(height) > MAX_DECODED_PIXELS) return R::failure(too_large(width, height));
    RgbaBitmap image{uint32_t(width), uint32_t(height), std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(), width * 4))
        return R::failure(unreadable("WebP"));  // also an animation: only still WebP images are read
    return R::success(std::move(image));
}

Result<RgbaBitmap> decoded_result(Decoded decoded, std::string_view format) {
    using R = Result<RgbaBitmap>;
    if (decoded.image) return R::success(std::move(*decoded.image));
    switch (decoded.error) {
        case DecodeError::TooLarge: return R::failure(too_large(decoded.width, decoded.height));
        case DecodeError::OutOfMemory: return R::failure(out_of_memory());
        case DecodeError::Unreadable: break;
    }
    return R::failure(unreadable(format));
}

}  // namespace

std::string image_extension(const std::filesystem::path& path) {
    using Native = std::filesystem::path::string_type;
    const Native name = path.filename().native();
    const size_t dot = name.rfind('.');
    std::string extension;
    if (dot == Native::npos || dot == 0) return extension;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        const auto code = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Native::value_type>>(name[i]));
        // Non-ASCII characters stand in as '?': no format has them, so the exact text does not matter.
        if (code >= 'A' && code <= 'Z') extension += static_cast<char>(code - 'A' + 'a');
        else if (code < 0x80) extension += static_cast<char>(code);
        else extension += '?';
    }
    return extension;
}

Result<std::vector<uint8_t>> encode_image(const RgbaBitmap& image, std::string_view extension) {
    using R = Result<std::vector<uint8_t>>;
    if (extension == "png") return encode_png(image);
    if (extension == "jpg" || extension == "jpeg") return encode_jpeg(image);
    if (extension == "bmp") return encode_bmp(image);
    if (extension == "webp") return encode_webp(image);
    if (extension == "gif") return encode_gif(image);
    return R::failure(unsupported_format(extension));
}

Result<> save_image_file(const RgbaBitmap& image, const std::filesystem::path& path) {
    const std::string extension = image_extension(path);
    Result<std::vector<uint8_t>> encoded = encode_image(image, extension);
    if (!encoded.ok()) return save_failed(path, encoded.error);
    const FileReplaceError written = replace_file(path, *encoded.value);
    if (written.ok()) return Result<>::success();
    if (written.stage == FileReplaceError::Stage::Create && (extension == "jpg" || extension == "jpeg"))
        return Result<>::failure(written.text);
    return save_failed(path, written.text);
}

Result<RgbaBitmap> decode_image(std::span<const uint8_t> bytes, std::string_view extension) {
    try {
        if (extension == "png") return decode_png_file(bytes);
        if (extension == "jpg" || extension == "jpeg") return decoded_result(decode_jpeg(bytes), "JPEG");
        if (extension == "gif") return decoded_result(decode_gif(bytes), "GIF");
        if (extension == "bmp") return decode_bmp(bytes);
        if (extension == "webp") return decode_webp(bytes);
        return Result<RgbaBitmap>::failure(unsupported_format(extension));
    } catch (const std::bad_alloc&) {
        return Result<RgbaBitmap>::failure(out_of_memory());
    }
}

Result<RgbaBitmap> load_image_file(const std::filesystem::path& path) {
    using R = Result<RgbaBitmap>;
    const std::string extension = image_extension(path);
    if (extension != "png" && extension != "jpg" && extension != "jpeg" && extension != "bmp" && extension != "gif" &&
        extension != "webp")
        return R::failure(unsupported_format(extension));
    std::error_code error;
    std::FILE* file = open_file_for_reading(path, error);
    if (!file) return R::failure(file_error_text(error));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> close(file, std::fclose);
    try {
        std::vector<uint8_t> bytes;
        std::error_code size_error;
        const uintmax_t size = std::filesystem::file_size(path, size_error);
        // Told by its size, before a byte is read; the loop below still stops a file that grows while read.
        if (!size_error && size > MAX_IMAGE_FILE_BYTES)
            return R::failure(text("Die Datei ist zu groß.", "The file is too large."));
        if (!size_error) bytes.reserve(static_cast<size_t>(size));
        uint8_t chunk[1 << 16];
        while (const size_t read = std::fread(chunk, 1, sizeof chunk, file)) {
            if (bytes.size() + read > MAX_IMAGE_FILE_BYTES)
                return R::failure(text("Die Datei ist zu groß.", "The file is too large."));
            bytes.insert(bytes.end(), chunk, chunk + read);
        }
        // The runtime keeps no system code for a failed read; our own words then, in the UI language.
        if (std::ferror(file))
            return R::failure(text("Die Datei konnte nicht gelesen werden.", "The file could not be read."));
        return decode_image(bytes, extension);
    } catch (const std::bad_alloc&) {
        return R::failure(out_of_memory());
    }
}

std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view stem,
                                  std::string_view extension) {
    // Not "." + std::string(extension): GCC 12 warns falsely (-Wrestrict) about that form.
    const std::string suffix = std::string(".").append(extension);
    std::filesystem::path candidate = folder / path_from_utf8(std::string(stem) + suffix);
    for (uint64_t counter = 2;; ++counter) {
        std::error_code error;
        if (std::FILE* file = open_new_file(candidate, error)) {
            std::fclose(file);
            return candidate;
        }
        // Taken: the exclusive creation says so, or (for names the system refuses in other ways, such as a folder
        // on Windows) a status query finds something there. Anything else makes the name as free as it can be.
        std::error_code status_error;
        const bool taken = error == std::errc::file_exists || std::filesystem::exists(candidate, status_error);
        if (!taken || counter > 1'000'000) return candidate;
        candidate = folder / path_from_utf8(std::string(stem) + " (" + std::to_string(counter) + ")" + suffix);
    }
}

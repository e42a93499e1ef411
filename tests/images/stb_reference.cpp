// Everything static, so this copy of stb cannot meet the one in lw_images at link time.
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "stb_reference.h"

#include <memory>

std::optional<RgbaBitmap> decode_with_earlier_decoder(std::span<const uint8_t> bytes) {
    int width = 0, height = 0, components = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &components, 4),
        stbi_image_free);
    if (!pixels) return std::nullopt;
    const size_t size = size_t(width) * size_t(height) * 4;
    return RgbaBitmap{uint32_t(width), uint32_t(height), std::vector<uint8_t>(pixels.get(), pixels.get() + size)};
}

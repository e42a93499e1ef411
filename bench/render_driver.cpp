// The whole-process side of render_bench: reads raw RGBA pixels from a file, draws one of the bench's scenes on them
// with render_items and writes the result raw, as ImageMagick does in the same bench.
// Usage: render_driver SCENE WIDTH HEIGHT PIXELS.rgba OUT.rgba [FONT]
// SCENE: none (reading and writing only), mixed, pen, marker; FONT: the file whose presence adds the text boxes.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "render/render_items.h"
#include "render_scene.h"

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: render_driver none|mixed|pen|marker WIDTH HEIGHT PIXELS.rgba OUT.rgba [FONT]\n");
        return 2;
    }
    const std::string scene_name = argv[1];
    const auto width = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    std::ifstream in(argv[4], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()))) {
        std::fprintf(stderr, "render_driver: %s holds fewer than %zu bytes\n", argv[4], image.pixels.size());
        return 1;
    }
    Scene scene;
    if (scene_name == "mixed") scene = mixed_scene(width, height, argc == 7 ? argv[6] : "");
    else if (scene_name == "pen" || scene_name == "marker")
        scene = pen_walk_scene(width, height, scene_name == "marker");
    else if (scene_name != "none") {
        std::fprintf(stderr, "render_driver: no scene %s\n", scene_name.c_str());
        return 2;
    }
    const RgbaBitmap out = scene.items.empty() ? std::move(image) : render_items(image, scene.items, 1.0f);
    std::ofstream file(argv[5], std::ios::binary);
    if (!file.write(reinterpret_cast<const char*>(out.pixels.data()), static_cast<std::streamsize>(out.pixels.size())))
        return 1;
    return 0;
}

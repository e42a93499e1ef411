#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "annotation/item.h"

// The scenes of render_bench, built alike in the bench and in its driver: the same shapes as items and as
// ImageMagick drawing commands, the latter cut into parts that each fit one -draw argument.
struct Scene {
    std::vector<Item> items;
    std::vector<std::string> mvg;
};

// 100 items of every kind at fixed random places; 10 of them text boxes when a font file is given.
Scene mixed_scene(uint32_t width, uint32_t height, const std::string& font);

// One pen stroke of 100 000 points wandering over the whole image; as a translucent marker of width 24 or a plain
// stroke of width 6. ImageMagick gets it as polylines of a few thousand points each, joined end to end.
Scene pen_walk_scene(uint32_t width, uint32_t height, bool marker);

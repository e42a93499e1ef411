// Any bytes as an annotation file: the reader must neither crash nor misbehave, and what it accepts must survive
// the writer and the model's operations.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "annotation/annotation_file.h"
#include "annotation/item.h"

namespace {

bool same_items(const std::vector<Item>& a, const std::vector<Item>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!kind_eq(a[i].kind, b[i].kind) || a[i].color != b[i].color || a[i].width != b[i].width) return false;
    }
    return true;
}

void exercise_model(const Item& item) {
    (void)item_bounds(item, measure_without_font);
    (void)item_handles(item);
    Kind moved = kind_clone(item.kind);
    kind_translate(moved, 1.5f, -2.25f);
    if (const auto* image = std::get_if<Image>(&item.kind)) {
        for (const uint8_t code : {0, 1, 2, 3, 20, 21, 22, 23}) {
            Box rect = image->rect;
            Box crop = image->crop;
            resize_by_handle(rect, crop, code, {image->crop.x1, image->crop.y0}, code == 1,
                             PictureSize{640, 480});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::vector<Item>> items = parse_item_list(bytes);
    if (!items) return 0;
    for (const Item& item : *items) exercise_model(item);

    // What was read is written back in the one compact form, which reads back to the same items and bytes.
    const std::string written = encode_item_list(*items);
    const std::optional<std::vector<Item>> again = parse_item_list(written);
    if (!again || !same_items(*items, *again) || encode_item_list(*again) != written) __builtin_trap();
    return 0;
}

// The key hand-over every panel and dialog uses.
#include <algorithm>

#include "app/ui/panels.h"

bool take_key_press(AppContext& ctx, uint32_t vk) {
    auto& keys = ctx.input.key_presses;
    const auto found = std::find(keys.begin(), keys.end(), vk);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
}

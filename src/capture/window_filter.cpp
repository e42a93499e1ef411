#include "capture/window_filter.h"

bool is_desktop_window_class(std::u16string_view class_name) {
    return class_name == u"Progman" || class_name == u"WorkerW";
}

bool is_selectable_size(const ScreenRect& rect) {
    // 64-bit: a corrupt rectangle from another process must not overflow.
    return int64_t{rect.right} - rect.left >= 9 && int64_t{rect.bottom} - rect.top >= 9;
}

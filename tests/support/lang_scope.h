#pragma once
// The UI language of one test, restored afterwards.
#include <cstdint>

#include "base/ui_lang.h"

struct LangScope {
    explicit LangScope(uint8_t lang) : saved(UI_LANG.load()) { UI_LANG.store(lang); }
    ~LangScope() { UI_LANG.store(saved); }
    LangScope(const LangScope&) = delete;
    LangScope& operator=(const LangScope&) = delete;
    uint8_t saved;
};

#include "base/error_texts.h"

#include "base/ui_lang.h"

std::string_view out_of_memory_text() { return tr("Nicht genug Arbeitsspeicher.", "Not enough memory."); }

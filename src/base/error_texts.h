#pragma once
// The messages that every module may have to show for the same cause, worded once, in the current UI language.
#include <string_view>

// An allocation failed: the operation gave up and nothing is half done.
std::string_view out_of_memory_text();

/*
 * Sets an environment variable; the final 1 overwrites an existing value.
 */
#include <cstdlib>

#include "font_folder.h"

void set_env(const char* name, const std::filesystem::path& value) { setenv(name, value.c_str(), 1); }

#include <cstdlib>
#include <string>

#include "font_folder.h"

// _wputenv_s changes the C runtime's copy, which _wgetenv (and so env_path) reads, and the process environment.
void set_env(const char* name, const std::filesystem::path& value) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    _wputenv_s(wide_name.c_str(), value.c_str());
}

#pragma once
// Environment variables of the test process, set so that the program reads them back as it does at run time.
#include <cstdlib>
#include <filesystem>
#include <string>

// Sets an environment variable for this process (and its children).
inline void set_env(const char* name, const std::filesystem::path& value) {
#ifdef _WIN32
    // _wputenv_s changes the C runtime's copy, which _wgetenv (and so env_path) reads, and the process environment;
    // a narrow copy would lose every name outside the code page.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    _wputenv_s(wide_name.c_str(), value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// Any bytes as settings.json: the reader must neither crash nor misbehave, and what it accepts must be written
// and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<Settings> settings = deserialize_settings(bytes);
    if (!settings) return 0;
    const std::optional<std::string> written = serialize_settings(*settings);
    if (!written) return 0;  // a folder path without a UTF-8 form
    const std::optional<Settings> again = deserialize_settings(*written);
    if (!again || !settings_eq(*settings, *again) || serialize_settings(*again) != written) __builtin_trap();
    return 0;
}

/*
 * Converts a Settings record to JSON text and back by walking its key table, so both directions
 * handle the same members. For each member the compiler picks an overload by type: serialize_value
 * appends to one shared string, deserialize_value takes tokens from one shared cursor. Hotkeys go
 * through the same machinery one level deeper, with their own table. Failure travels up as false,
 * and the two public functions turn it into an empty optional, so half-written text or a
 * half-filled record never leaves here.
 */
#include "settings/settings_file.h"

#include <cstdint>
#include <string>
#include <vector>

#include "settings/json_text.h"
#include "base/system.h"

namespace {

// A function template cannot be passed as an argument; these wrappers make each table walk an
// object that can.
constexpr auto SETTINGS_FIELDS = [](auto&& visit) { for_each_settings_field(visit); };
constexpr auto HOTKEY_FIELDS = [](auto&& visit) { for_each_hotkey_field(visit); };

// ---- Writer

bool serialize_value(std::string& out, bool value) {
    out += value ? "true" : "false";
    return true;
}

bool serialize_value(std::string& out, uint32_t value) {
    out += std::to_string(value);
    return true;
}

bool serialize_value(std::string& out, uint64_t value) {
    out += std::to_string(value);
    return true;
}

bool serialize_value(std::string& out, float value) {
    append_json_float(out, value);
    return true;
}

bool serialize_value(std::string& out, const std::optional<std::filesystem::path>& path) {
    if (!path) {
        out += "null";
        return true;
    }
    const std::optional<std::string> utf8 = utf8_from_path(*path);
    // The key and colon are already in out by now, so after a false the text is broken and must be
    // dropped.
    if (!utf8) return false;
    append_json_string(out, *utf8);
    return true;
}

bool serialize_value(std::string& out, std::optional<Lang> lang) {
    out += !lang ? "null" : *lang == Lang::De ? "\"De\"" : "\"En\"";
    return true;
}

bool serialize_value(std::string& out, ImageFormat format) {
    out += format == ImageFormat::Png ? "\"Png\"" : "\"Jpg\"";
    return true;
}

// Declared ahead of serialize_object: its call would not find an overload that first appears below
// it in this unnamed namespace.
bool serialize_value(std::string& out, const Hotkey& hotkey);

// The members one per line at indent (which starts with the line feed), the closing brace two spaces further out.
template <class Record, class Fields>
bool serialize_object(std::string& out, const Record& record, Fields fields, std::string_view indent) {
    bool ok = true;
    bool first = true;
    out += '{';
    fields([&](std::string_view key, auto member) {
        if (!first) out += ',';
        first = false;
        out += indent;
        append_json_string(out, key);
        out += ": ";
        // The value is written before ok is tested, as the walk cannot be stopped midway. One
        // failure keeps ok false to the end.
        ok = serialize_value(out, record.*member) && ok;
    });
    // Dropping two spaces lines the brace up with the parent: "\n    " becomes "\n  " for a
    // hotkey, "\n  " becomes "\n" for the root. An indent shorter than two characters would wrap
    // the subtraction.
    out += indent.substr(0, indent.size() - 2);
    out += '}';
    return ok;
}

// Hotkeys only occur as values of the top-level keys, so their members sit four spaces deep.
bool serialize_hotkey_field(std::string& out, const Hotkey& hotkey) {
    return serialize_object(out, hotkey, HOTKEY_FIELDS, "\n    ");
}

bool serialize_value(std::string& out, const Hotkey& hotkey) { return serialize_hotkey_field(out, hotkey); }

// ---- Reader

bool deserialize_value(JsonCursor& in, bool& out) { return read_json_bool(in, out); }
bool deserialize_value(JsonCursor& in, uint32_t& out) { return read_json_unsigned(in, out); }
bool deserialize_value(JsonCursor& in, uint64_t& out) { return read_json_unsigned(in, out); }
bool deserialize_value(JsonCursor& in, float& out) { return read_json_float(in, out); }

bool deserialize_value(JsonCursor& in, std::optional<std::filesystem::path>& out) {
    const JsonToken& token = in.next();
    if (token.type == JsonTokenType::Null) {
        out.reset();
        return true;
    }
    if (token.type != JsonTokenType::String) return false;
    out = path_from_utf8(token.text);
    return true;
}

// A unit variant: its name as a string, or an object whose single key is the name and whose value is null.
bool deserialize_variant_name(JsonCursor& in, std::string_view& name) {
    const JsonToken& token = in.next();
    if (token.type == JsonTokenType::String) {
        name = token.text;
        return true;
    }
    if (token.type != JsonTokenType::BeginObject || in.peek().type != JsonTokenType::Key) return false;
    name = in.next().text;
    // Tokens are taken left to right: {"Png": null} passes, while a second key fails because the
    // object must end here. name is already set when this returns false, so callers test the
    // result first.
    return in.next().type == JsonTokenType::Null && in.next().type == JsonTokenType::EndObject;
}

// Null is peeked at, not taken, because deserialize_variant_name has to see the first token
// itself. Names match by exact case, so "de" fails.
bool deserialize_option_lang(JsonCursor& in, std::optional<Lang>& out) {
    if (in.peek().type == JsonTokenType::Null) {
        in.next();
        out.reset();
        return true;
    }
    std::string_view name;
    if (!deserialize_variant_name(in, name)) return false;
    if (name == "De") out = Lang::De;
    else if (name == "En") out = Lang::En;
    else return false;
    return true;
}

bool deserialize_image_format(JsonCursor& in, ImageFormat& out) {
    std::string_view name;
    if (!deserialize_variant_name(in, name)) return false;
    if (name == "Png") out = ImageFormat::Png;
    else if (name == "Jpg") out = ImageFormat::Jpg;
    else return false;
    return true;
}

bool deserialize_hotkey(JsonCursor& in, Hotkey& out);

bool deserialize_value(JsonCursor& in, std::optional<Lang>& out) { return deserialize_option_lang(in, out); }
bool deserialize_value(JsonCursor& in, ImageFormat& out) { return deserialize_image_format(in, out); }
bool deserialize_value(JsonCursor& in, Hotkey& out) { return deserialize_hotkey(in, out); }

// Wraps the whole overload set in one object, so the member and element readers can be handed it
// and the field's type selects the overload.
constexpr auto READ_VALUE = [](JsonCursor& in, auto& field) { return deserialize_value(in, field); };

// The mask and the count below both stand for the five entries of the hotkey table; a field added
// there needs both raised, or every hotkey is rejected.
bool deserialize_hotkey(JsonCursor& in, Hotkey& out) {
    const JsonTokenType type = in.next().type;
    if (type == JsonTokenType::BeginObject) {
        uint32_t seen = 0;
        // All five are required.
        return read_json_members(in, out, HOTKEY_FIELDS, READ_VALUE, seen) && seen == 0b11111;
    }
    int count = 0;
    // Elements follow table order: [44, false, true, false, false] is Print Screen with Shift.
    return type == JsonTokenType::BeginArray && read_json_elements(in, out, HOTKEY_FIELDS, READ_VALUE, count) &&
           count == 5;
}

}  // namespace

std::optional<std::string> serialize_settings(const Settings& settings) {
    std::string out;
    if (!serialize_object(out, settings, SETTINGS_FIELDS, "\n  ")) return std::nullopt;
    return out;
}

std::optional<Settings> deserialize_settings(std::string_view bytes) {
    // A number beyond the float range reads as the largest float of its sign, whatever its size: a hand-edited 1e400
    // is no reason to lose every other setting.
    const std::optional<std::vector<JsonToken>> tokens = json_tokens(bytes, JsonHugeNumbers::AsLargeFloat);
    if (!tokens) return std::nullopt;

    JsonCursor in{*tokens};
    // Starts from the defaults, which is what a key absent from the text keeps. Unlike for a
    // hotkey, seen and count are not checked afterwards.
    Settings settings;
    const JsonTokenType root = in.next().type;
    uint32_t seen = 0;
    int count = 0;
    const bool ok =
        root == JsonTokenType::BeginObject
            ? read_json_members(in, settings, SETTINGS_FIELDS, READ_VALUE, seen)
            : root == JsonTokenType::BeginArray && read_json_elements(in, settings, SETTINGS_FIELDS, READ_VALUE, count);
    if (!ok) return std::nullopt;
    return settings;
}

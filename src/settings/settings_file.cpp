#include "settings/settings_file.h"

#include <cassert>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/json_text.h"
#include "settings/system.h"

namespace {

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
        ok = serialize_value(out, record.*member) && ok;
    });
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

enum class TokenType : uint8_t {
    Null, Bool, Unsigned, Negative, Float, String, Key, BeginObject, EndObject, BeginArray, EndArray
};

struct Token {
    TokenType type = TokenType::Null;
    bool boolean = false;
    uint64_t unsigned_value = 0;  // integers without sign
    int64_t negative_value = 0;   // integers with a minus sign, "-0" included
    double float_value = 0.0;     // numbers with fraction or exponent, and integers beyond 64 bits
    std::string text;             // strings and keys unescaped; a Float as the parser saw it
};

// Our files nest three levels. Deeper nesting can only come in unknown values; refusing it bounds what any text
// can make the reader hold.
constexpr int MAX_DEPTH = 64;

// Records the parser's events as tokens. By then the parser has checked the syntax, the UTF-8 of every string and
// escaped surrogate pairs; the schema is checked afterwards over the tokens.
struct TokenRecorder {
    std::vector<Token> tokens;
    int depth = 0;

    Token& add(TokenType type) {
        Token& token = tokens.emplace_back();
        token.type = type;
        return token;
    }
    bool open(TokenType type) {
        add(type);
        return ++depth <= MAX_DEPTH;
    }
    bool close(TokenType type) {
        add(type);
        --depth;
        return true;
    }

    bool null() {
        add(TokenType::Null);
        return true;
    }
    bool boolean(bool value) {
        add(TokenType::Bool).boolean = value;
        return true;
    }
    bool number_integer(int64_t value) {
        add(TokenType::Negative).negative_value = value;
        return true;
    }
    bool number_unsigned(uint64_t value) {
        add(TokenType::Unsigned).unsigned_value = value;
        return true;
    }
    bool number_float(double value, const std::string& text) {
        Token& token = add(TokenType::Float);
        token.float_value = value;
        token.text = text;
        return true;
    }
    bool string(std::string& value) {
        add(TokenType::String).text = std::move(value);
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return false; }  // not produced by JSON text
    bool start_object(std::size_t) { return open(TokenType::BeginObject); }
    bool key(std::string& name) {
        add(TokenType::Key).text = std::move(name);
        return true;
    }
    bool end_object() { return close(TokenType::EndObject); }
    bool start_array(std::size_t) { return open(TokenType::BeginArray); }
    bool end_array() { return close(TokenType::EndArray); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }
};

struct Cursor {
    const std::vector<Token>& tokens;
    size_t at = 0;

    const Token& peek() const {
        assert(at < tokens.size() && "a reader went past the closing token of the text");
        return tokens[at];
    }
    const Token& next() {
        const Token& token = peek();
        ++at;
        return token;
    }
};

void skip_value(Cursor& in) {
    int depth = 0;
    do {
        const TokenType type = in.next().type;
        if (type == TokenType::BeginObject || type == TokenType::BeginArray) ++depth;
        if (type == TokenType::EndObject || type == TokenType::EndArray) --depth;
    } while (depth > 0);
}

bool deserialize_value(Cursor& in, bool& out) {
    const Token& token = in.next();
    if (token.type != TokenType::Bool) return false;
    out = token.boolean;
    return true;
}

// Only digits without sign reach Unsigned: -0 comes as Negative, 3.0 and 3e0 as Float.
template <class UnsignedInt> bool deserialize_unsigned(Cursor& in, UnsignedInt& out) {
    const Token& token = in.next();
    if (token.type != TokenType::Unsigned || token.unsigned_value > std::numeric_limits<UnsignedInt>::max())
        return false;
    out = static_cast<UnsignedInt>(token.unsigned_value);
    return true;
}

bool deserialize_value(Cursor& in, uint32_t& out) { return deserialize_unsigned(in, out); }
bool deserialize_value(Cursor& in, uint64_t& out) { return deserialize_unsigned(in, out); }

bool deserialize_value(Cursor& in, float& out) {
    const Token& token = in.next();
    switch (token.type) {
    case TokenType::Unsigned: out = static_cast<float>(token.unsigned_value); return true;
    // A negative integer of value zero can only be "-0", which reads as the float -0.0.
    case TokenType::Negative:
        out = token.negative_value == 0 ? -0.0f : static_cast<float>(token.negative_value);
        return true;
    case TokenType::Float: out = float32_from_json_number(token.text, token.float_value); return true;
    default: return false;
    }
}

bool deserialize_value(Cursor& in, std::optional<std::filesystem::path>& out) {
    const Token& token = in.next();
    if (token.type == TokenType::Null) {
        out.reset();
        return true;
    }
    if (token.type != TokenType::String) return false;
    out = path_from_utf8(token.text);
    return true;
}

// A unit variant: its name as a string, or an object whose single key is the name and whose value is null.
bool deserialize_variant_name(Cursor& in, std::string_view& name) {
    const Token& token = in.next();
    if (token.type == TokenType::String) {
        name = token.text;
        return true;
    }
    if (token.type != TokenType::BeginObject || in.peek().type != TokenType::Key) return false;
    name = in.next().text;
    return in.next().type == TokenType::Null && in.next().type == TokenType::EndObject;
}

bool deserialize_option_lang(Cursor& in, std::optional<Lang>& out) {
    if (in.peek().type == TokenType::Null) {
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

bool deserialize_image_format(Cursor& in, ImageFormat& out) {
    std::string_view name;
    if (!deserialize_variant_name(in, name)) return false;
    if (name == "Png") out = ImageFormat::Png;
    else if (name == "Jpg") out = ImageFormat::Jpg;
    else return false;
    return true;
}

bool deserialize_hotkey(Cursor& in, Hotkey& out);

bool deserialize_value(Cursor& in, std::optional<Lang>& out) { return deserialize_option_lang(in, out); }
bool deserialize_value(Cursor& in, ImageFormat& out) { return deserialize_image_format(in, out); }
bool deserialize_value(Cursor& in, Hotkey& out) { return deserialize_hotkey(in, out); }

// The members of an object whose brace is already taken: known keys into record, in any order and each at most
// once; other keys are skipped with their values, however often they come. seen gets one bit per key read.
template <class Record, class Fields>
bool deserialize_members(Cursor& in, Record& record, Fields fields, uint32_t& seen) {
    while (in.peek().type == TokenType::Key) {
        const std::string& key = in.next().text;
        int index = 0;
        int found = -1;
        bool ok = true;
        fields([&](std::string_view name, auto member) {
            if (found < 0 && name == key) {
                found = index;
                ok = deserialize_value(in, record.*member);
            }
            ++index;
        });
        if (found < 0) {
            skip_value(in);
            continue;
        }
        const uint32_t bit = uint32_t{1} << found;
        if (!ok || (seen & bit)) return false;
        seen |= bit;
    }
    in.next();  // the closing brace
    return true;
}

// The elements of an array whose bracket is already taken, into the fields in order; count gets how many came.
template <class Record, class Fields>
bool deserialize_elements(Cursor& in, Record& record, Fields fields, int& count) {
    bool ok = true;
    count = 0;
    fields([&](std::string_view, auto member) {
        if (!ok || in.peek().type == TokenType::EndArray) return;
        ok = deserialize_value(in, record.*member);
        ++count;
    });
    return ok && in.next().type == TokenType::EndArray;  // else an element too many
}

bool deserialize_hotkey(Cursor& in, Hotkey& out) {
    const TokenType type = in.next().type;
    if (type == TokenType::BeginObject) {
        uint32_t seen = 0;
        return deserialize_members(in, out, HOTKEY_FIELDS, seen) && seen == 0b11111;  // all five are required
    }
    int count = 0;
    return type == TokenType::BeginArray && deserialize_elements(in, out, HOTKEY_FIELDS, count) && count == 5;
}

}  // namespace

std::optional<std::string> serialize_settings(const Settings& settings) {
    std::string out;
    if (!serialize_object(out, settings, SETTINGS_FIELDS, "\n  ")) return std::nullopt;
    return out;
}

std::optional<Settings> deserialize_settings(std::string_view bytes) {
    // The parser would skip a byte order mark; a settings file never starts with one.
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    TokenRecorder recorder;
    if (!nlohmann::json::sax_parse(bytes, &recorder)) return std::nullopt;

    Cursor in{recorder.tokens};
    Settings settings;
    const TokenType root = in.next().type;
    uint32_t seen = 0;
    int count = 0;
    const bool ok = root == TokenType::BeginObject ? deserialize_members(in, settings, SETTINGS_FIELDS, seen)
                                                   : root == TokenType::BeginArray &&
                                                         deserialize_elements(in, settings, SETTINGS_FIELDS, count);
    if (!ok) return std::nullopt;
    return settings;
}

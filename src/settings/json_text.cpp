#include "settings/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

constexpr float FLOAT_MAX = std::numeric_limits<float>::max();

float clamp_to_float(double value) {
    // A double beyond the float range does not convert (undefined behaviour), and infinity has no JSON form.
    if (value > FLOAT_MAX) return FLOAT_MAX;
    if (value < -FLOAT_MAX) return -FLOAT_MAX;
    return static_cast<float>(value);
}

// Length of the UTF-8 sequence that starts at bytes[at] and holds a scalar value, or 0.
size_t utf8_sequence_length(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char min_second = 0x80, max_second = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) min_second = 0xA0;  // overlong
        if (lead == 0xED) max_second = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) min_second = 0x90;  // overlong
        if (lead == 0xF4) max_second = 0x8F;  // above U+10FFFF
    } else return 0;
    if (bytes.size() - at < length) return 0;
    if (byte(at + 1) < min_second || byte(at + 1) > max_second) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

// Records the parser's events as tokens. By then the parser has checked the syntax, the UTF-8 of every string and
// escaped surrogate pairs.
struct TokenRecorder {
    JsonLimits limits;
    std::vector<JsonToken> tokens;
    size_t depth = 0;

    JsonToken& add(JsonTokenType type) {
        JsonToken& token = tokens.emplace_back();
        token.type = type;
        return token;
    }
    bool room() const { return tokens.size() < limits.max_tokens; }
    bool open(JsonTokenType type) {
        if (!room()) return false;
        add(type);
        return ++depth <= limits.max_depth;
    }
    bool close(JsonTokenType type) {
        add(type);
        --depth;
        return true;
    }

    bool null() {
        if (!room()) return false;
        add(JsonTokenType::Null);
        return true;
    }
    bool boolean(bool value) {
        if (!room()) return false;
        add(JsonTokenType::Bool).boolean = value;
        return true;
    }
    bool number_integer(int64_t value) {
        if (!room()) return false;
        add(JsonTokenType::Negative).negative_value = value;
        return true;
    }
    bool number_unsigned(uint64_t value) {
        if (!room()) return false;
        add(JsonTokenType::Unsigned).unsigned_value = value;
        return true;
    }
    bool number_float(double value, const std::string& text) {
        if (!room()) return false;
        JsonToken& token = add(JsonTokenType::Float);
        token.float_value = value;
        token.text = text;
        return true;
    }
    bool string(std::string& value) {
        if (!room()) return false;
        add(JsonTokenType::String).text = std::move(value);
        return true;
    }
    bool binary(nlohmann::json::binary_t&) { return false; }  // not produced by JSON text
    bool start_object(std::size_t) { return open(JsonTokenType::BeginObject); }
    bool key(std::string& name) {
        if (!room()) return false;
        add(JsonTokenType::Key).text = std::move(name);
        return true;
    }
    bool end_object() { return close(JsonTokenType::EndObject); }
    bool start_array(std::size_t) { return open(JsonTokenType::BeginArray); }
    bool end_array() { return close(JsonTokenType::EndArray); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) { return false; }
};

// The length of the JSON number at text[at], or 0 when none starts there.
size_t json_number_length(std::string_view text, size_t at) {
    const auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    size_t i = at;
    if (i < text.size() && text[i] == '-') ++i;
    if (!digit(i)) return 0;
    if (text[i] == '0') ++i;
    else
        while (digit(i)) ++i;
    if (i < text.size() && text[i] == '.' && digit(i + 1)) {
        ++i;
        while (digit(i)) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (digit(e)) {
            i = e;
            while (digit(i)) ++i;
        }
    }
    return i - at;
}

// A number that from_chars finds out of a double's range is either huge or tiny; the decimal exponent of its first
// significant digit tells which. number is a whole JSON number.
bool is_beyond_double(std::string_view number) {
    double ignored = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), ignored).ec != std::errc::result_out_of_range)
        return false;
    if (number.starts_with('-')) number.remove_prefix(1);
    const size_t e_at = std::min(number.find_first_of("eE"), number.size());
    const std::string_view mantissa = number.substr(0, e_at);
    const std::string_view whole = mantissa.substr(0, mantissa.find('.'));
    const std::string_view fraction = whole.size() < mantissa.size() ? mantissa.substr(whole.size() + 1) : "";
    int64_t exponent = 0;
    if (const size_t first = whole.find_first_not_of('0'); first != std::string_view::npos)
        exponent = static_cast<int64_t>(whole.size() - first) - 1;
    else exponent = -static_cast<int64_t>(fraction.find_first_not_of('0')) - 1;  // from_chars reads zero exactly
    if (e_at < number.size()) {
        std::string_view digits = number.substr(e_at + 1);
        const bool negative = digits.starts_with('-');
        if (digits.starts_with('-') || digits.starts_with('+')) digits.remove_prefix(1);
        int64_t written = 0;  // saturated: the verdict is the same for every exponent beyond a billion
        for (const char d : digits) written = std::min<int64_t>(written * 10 + (d - '0'), 1'000'000'000);
        exponent += negative ? -written : written;
    }
    return exponent > 0;
}

// The text with every number beyond a double's range replaced by 1e39 of its sign, which the parser takes. Strings
// are passed over as they are; their ends are found as the parser finds them, so only real numbers change.
std::string with_huge_numbers_tamed(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (c == '"') {
            size_t end = at + 1;
            while (end < bytes.size() && bytes[end] != '"') end += bytes[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, bytes.size());
            out.append(bytes, at, end - at);
            at = end;
        } else if (const size_t length = json_number_length(bytes, at)) {
            const std::string_view number = bytes.substr(at, length);
            if (is_beyond_double(number)) out += number.starts_with('-') ? "-1e39" : "1e39";
            else out += number;
            at += length;
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_json_float(std::string& out, float value) {
    if (std::isnan(value)) value = 0.0f;
    if (std::isinf(value)) value = std::copysign(FLOAT_MAX, value);
    if (value == 0.0f) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Scientific form without a precision gives the shortest digits that read back: "d[.ddd]e±XX".
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view text(buffer, static_cast<size_t>(end - buffer));
    if (text.starts_with('-')) {
        out += '-';
        text.remove_prefix(1);
    }
    const size_t e_at = text.find('e');
    std::string digits(1, text[0]);
    if (e_at > 1) digits += text.substr(2, e_at - 2);
    std::string_view exponent_text = text.substr(e_at + 1);
    if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);  // from_chars takes no plus sign
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    const int count = static_cast<int>(digits.size());
    if (exponent >= 0 && exponent <= 12) {
        if (count <= exponent + 1) {
            out += digits;
            out.append(static_cast<size_t>(exponent + 1 - count), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<size_t>(exponent + 1));
            out += '.';
            out.append(digits, static_cast<size_t>(exponent + 1));
        }
    } else if (exponent >= -6 && exponent <= -1) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    }
}

void append_json_string(std::string& out, std::string_view utf8) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

float float32_from_json_number(std::string_view number_text, double parsed) {
    const char* last = number_text.data() + number_text.size();
    float value = 0.0f;
    const auto [end, error] = std::from_chars(number_text.data(), last, value);
    if (error == std::errc() && end == last) return value;
    // from_chars reports overflow and underflow alike and leaves no value; the parser's double tells them apart.
    if (error == std::errc::result_out_of_range) {
        const float sign = number_text.starts_with('-') ? -1.0f : 1.0f;
        return std::fabs(parsed) >= 1.0 ? sign * FLOAT_MAX : sign * 0.0f;
    }
    // The parser writes the locale's decimal point into the text, which from_chars does not read.
    return clamp_to_float(parsed);
}

bool is_utf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::optional<std::string> utf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (at + 1 == text.size() || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++at] - 0xDC00);
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const size_t length = utf8_sequence_length(utf8, at);
        if (length == 0) {
            out += u'\uFFFD';
            ++at;
            continue;
        }
        const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[at + i])); };
        char32_t c = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        at += length;
    }
    return out;
}

std::optional<std::vector<JsonToken>> json_tokens(std::string_view bytes, JsonHugeNumbers huge, JsonLimits limits) {
    // The parser would skip a byte order mark; our files never start with one.
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    // The parser takes a NUL for the end of the input and would accept whatever follows it. Outside a string it is
    // no JSON, inside one an unescaped control character: refused either way.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    TokenRecorder recorder{limits, {}, 0};
    try {
        const std::string tamed =
            huge == JsonHugeNumbers::AsLargeFloat ? with_huge_numbers_tamed(bytes) : std::string();
        const std::string_view text = huge == JsonHugeNumbers::AsLargeFloat ? std::string_view(tamed) : bytes;
        if (!nlohmann::json::sax_parse(text, &recorder)) return std::nullopt;
    } catch (const std::exception&) {  // bad_alloc on a huge text; the parser reports its own errors by parse_error
        return std::nullopt;
    }
    return std::move(recorder.tokens);
}

void skip_json_value(JsonCursor& in) {
    int depth = 0;
    do {
        const JsonTokenType type = in.next().type;
        if (type == JsonTokenType::BeginObject || type == JsonTokenType::BeginArray) ++depth;
        if (type == JsonTokenType::EndObject || type == JsonTokenType::EndArray) --depth;
    } while (depth > 0);
}

bool read_json_bool(JsonCursor& in, bool& out) {
    const JsonToken& token = in.next();
    if (token.type != JsonTokenType::Bool) return false;
    out = token.boolean;
    return true;
}

bool read_json_float(JsonCursor& in, float& out) {
    const JsonToken& token = in.next();
    switch (token.type) {
        case JsonTokenType::Unsigned: out = static_cast<float>(token.unsigned_value); return true;
        // A negative integer of value zero can only be "-0", which reads as the float -0.0.
        case JsonTokenType::Negative:
            out = token.negative_value == 0 ? -0.0f : static_cast<float>(token.negative_value);
            return true;
        case JsonTokenType::Float: out = float32_from_json_number(token.text, token.float_value); return true;
        default: return false;
    }
}

#pragma once
#include <cassert>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the program's JSON files (settings and annotation files).

// Appends a 32-bit float: the shortest digits that read back to the same float, ".0" after whole numbers, and an
// exponent with explicit sign (1e+13, 1.5e-7) outside the decimal exponents -6 to 12. Never null: a NaN is
// written as 0.0 and an infinity as the largest finite float of its sign, because our readers refuse null for a
// number and would drop the whole file.
void append_json_float(std::string& out, float value);

// Appends UTF-8 text as a JSON string: quote, backslash and bytes below 32 escaped, everything else as it is.
void append_json_string(std::string& out, std::string_view utf8);

// The nearest 32-bit float to a JSON number, given its text as the parser saw it and the parser's double. Rounded
// once, straight from the decimal text: through a double it would round twice, and some floats (7.038531e-26)
// would not read back as the float that wrote them. Beyond the float range the result is the largest finite float
// of its sign, so that the value can be written again as a number; below it, zero of its sign.
float float32_from_json_number(std::string_view number_text, double parsed);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view bytes);

// None when the text holds an unpaired surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);

// Malformed input becomes U+FFFD; text from the JSON parser is always well-formed.
std::u16string utf16_from_utf8(std::string_view utf8);

// ---- Reading. The JSON library checks the syntax and hands over tokens; our readers check the schema over them.

enum class JsonTokenType : uint8_t {
    Null,
    Bool,
    Unsigned,
    Negative,
    Float,
    String,
    Key,
    BeginObject,
    EndObject,
    BeginArray,
    EndArray
};

struct JsonToken {
    JsonTokenType type = JsonTokenType::Null;
    bool boolean = false;
    uint64_t unsigned_value = 0;  // integers without sign
    int64_t negative_value = 0;   // integers with a minus sign, "-0" included
    double float_value = 0.0;     // numbers with fraction or exponent, and integers beyond 64 bits
    std::string text;             // strings and keys unescaped; a Float as the parser saw it
};

// What json_tokens does with a number beyond the range of a double (1e400).
enum class JsonHugeNumbers : uint8_t {
    Refuse,       // the whole text fails
    AsLargeFloat  // a Float token of 1e39 of the same sign: beyond every float, so a float reader clamps it
};

// What one text may make of the tokens. The parser keeps its nesting in a heap stack of bits and every reader
// skips unknown values without recursion, so depth costs no stack; only the token count costs memory (64 bytes a
// token).
struct JsonLimits {
    size_t max_depth = 64;
    size_t max_tokens = SIZE_MAX;
};

// The tokens of one strict JSON text, or none: RFC 8259 with no comments, no byte order mark, no NUL byte anywhere,
// whitespace only of space, tab, line feed and carriage return, nothing but whitespace after the value, strings of
// valid UTF-8 without lone surrogate escapes, within the limits; numbers beyond the range of a double as huge says.
std::optional<std::vector<JsonToken>> json_tokens(std::string_view bytes,
                                                  JsonHugeNumbers huge = JsonHugeNumbers::Refuse,
                                                  JsonLimits limits = {});

// A reading position in tokens that json_tokens gave. Every bracket there is matched, so a reader that takes one
// whole value or fails at its first token never runs past the end.
struct JsonCursor {
    const std::vector<JsonToken>& tokens;
    size_t at = 0;

    const JsonToken& peek() const {
        assert(at < tokens.size() && "a reader went past the closing token of the text");
        return tokens[at];
    }
    const JsonToken& next() {
        const JsonToken& token = peek();
        ++at;
        return token;
    }
};

// Skips one whole value, however deeply nested.
void skip_json_value(JsonCursor& in);

bool read_json_bool(JsonCursor& in, bool& out);

// Any number, rounded to the nearest float with float32_from_json_number.
bool read_json_float(JsonCursor& in, float& out);

// Only digits without sign, fraction or exponent, up to the largest UnsignedInt.
template <class UnsignedInt>
bool read_json_unsigned(JsonCursor& in, UnsignedInt& out) {
    // Only digits without sign reach Unsigned: -0 comes as Negative, 3.0 and 3e0 as Float.
    const JsonToken& token = in.next();
    if (token.type != JsonTokenType::Unsigned || token.unsigned_value > std::numeric_limits<UnsignedInt>::max())
        return false;
    out = static_cast<UnsignedInt>(token.unsigned_value);
    return true;
}

// A record's fields are described by a table: fields(visit) calls visit(key, member pointer) for each field in
// declared order; read(in, field) reads one value into a field.

// The members of an object whose opening brace is taken, up to and with its closing brace: known keys into record,
// in any order and each at most once; other keys are skipped with their values, however often they come. seen gets
// bit i for the i-th field read (at most 32 fields).
template <class Record, class Fields, class Read>
bool read_json_members(JsonCursor& in, Record& record, Fields&& fields, Read&& read, uint32_t& seen) {
    while (in.peek().type == JsonTokenType::Key) {
        const std::string& key = in.next().text;
        int index = 0;
        int found = -1;
        bool ok = true;
        fields([&](std::string_view name, auto member) {
            if (found < 0 && name == key) {
                found = index;
                ok = read(in, record.*member);
            }
            ++index;
        });
        if (found < 0) {
            skip_json_value(in);
            continue;
        }
        const uint32_t bit = uint32_t{1} << found;
        if (!ok || (seen & bit)) return false;
        seen |= bit;
    }
    in.next();  // the closing brace
    return true;
}

// The elements of an array whose opening bracket is taken, up to and with its closing bracket, into the fields in
// order; count gets how many came. An element beyond the last field fails.
template <class Record, class Fields, class Read>
bool read_json_elements(JsonCursor& in, Record& record, Fields&& fields, Read&& read, int& count) {
    bool ok = true;
    count = 0;
    fields([&](std::string_view, auto member) {
        if (!ok || in.peek().type == JsonTokenType::EndArray) return;
        ok = read(in, record.*member);
        ++count;
    });
    return ok && in.next().type == JsonTokenType::EndArray;
}

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

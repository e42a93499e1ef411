/*
 * Turns a list of items into one line of JSON and back, and loads or preserves the files that hold
 * it. Field tables pair each key with a member pointer; the writer visits them to emit keys in
 * order, and the reader visits the same tables to fill records from a token cursor. Overloads
 * chosen by member type do the work at the leaves, with Kind recursing into the table of its
 * active alternative. Parsing stops at the first mismatch and drops the whole list, so a partly
 * read list never reaches a caller. The file functions at the end turn failures into an empty
 * result, a none or an unreadable flag.
 */
#include "annotation/annotation_file.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "history/history.h"
#include "settings/file_read.h"
#include "settings/file_write.h"
#include "settings/json_text.h"
#include "settings/system.h"

namespace {

// ---- The schema: one table per record, walked by writer and reader alike, so each key is spelled once.

constexpr auto ITEM_FIELDS = [](auto&& visit) {
    // The visiting order is both the order of written keys and the position of each value in the
    // array form, so reordering the lines changes how array records are read.
    visit("kind", &Item::kind);
    visit("color", &Item::color);
    visit("width", &Item::width);
};

// Per kind: its name in the file and its fields in written order.
template <class K> struct KindSchema;
// The primary template is only declared, so an alternative of Kind without a specialization fails
// to compile in writer and reader. The name is part of the file format: after a rename, files
// holding the old name are refused whole.
template <> struct KindSchema<Pen> {
    static constexpr std::string_view name = "Pen";
    static constexpr auto fields = [](auto&& visit) {
        visit("points", &Pen::points);
        visit("marker", &Pen::marker);
    };
};
template <> struct KindSchema<Arrow> {
    static constexpr std::string_view name = "Arrow";
    static constexpr auto fields = [](auto&& visit) {
        visit("a", &Arrow::a);
        visit("b", &Arrow::b);
    };
};
template <> struct KindSchema<Rect> {
    static constexpr std::string_view name = "Rect";
    static constexpr auto fields = [](auto&& visit) {
        visit("rect", &Rect::rect);
        visit("rounded", &Rect::rounded);
    };
};
template <> struct KindSchema<Ellipse> {
    static constexpr std::string_view name = "Ellipse";
    static constexpr auto fields = [](auto&& visit) { visit("rect", &Ellipse::rect); };
};
// Ellipse and Cover both hold a lone rect, so the tag alone tells them apart in a file.
template <> struct KindSchema<Cover> {
    static constexpr std::string_view name = "Cover";
    static constexpr auto fields = [](auto&& visit) { visit("rect", &Cover::rect); };
};
template <> struct KindSchema<Blur> {
    static constexpr std::string_view name = "Blur";
    static constexpr auto fields = [](auto&& visit) {
        visit("rect", &Blur::rect);
        visit("strength", &Blur::strength);
    };
};
template <> struct KindSchema<Text> {
    static constexpr std::string_view name = "Text";
    static constexpr auto fields = [](auto&& visit) {
        visit("pos", &Text::pos);
        visit("text", &Text::text);
        visit("size", &Text::size);
        visit("boxed", &Text::boxed);
    };
};
template <> struct KindSchema<Callout> {
    static constexpr std::string_view name = "Callout";
    static constexpr auto fields = [](auto&& visit) {
        visit("pos", &Callout::pos);
        visit("tip", &Callout::tip);
        visit("text", &Callout::text);
        visit("size", &Callout::size);
    };
};
template <> struct KindSchema<Image> {
    static constexpr std::string_view name = "Image";
    static constexpr auto fields = [](auto&& visit) {
        visit("rect", &Image::rect);
        visit("src", &Image::src);
        visit("crop", &Image::crop);
    };
};

// Counts by running the table with a visitor that ignores its arguments. It needs no record, so
// read_record can evaluate it at compile time.
template <class Fields> constexpr int field_count(Fields fields) {
    int count = 0;
    fields([&](std::string_view, auto) { ++count; });
    return count;
}

// ---- Writer

void write_value(std::string& out, bool value) { out += value ? "true" : "false"; }

void write_value(std::string& out, float value) { append_json_float(out, value); }

void write_value(std::string& out, const std::string& text) {
    // Only valid UTF-8 reads back; the editor never makes anything else, but a file must not be lost over it.
    if (is_utf8(text)) append_json_string(out, text);
    else append_json_string(out, utf8_from_utf16(utf16_from_utf8(text)).value_or(std::string()));
}

void write_value(std::string& out, Point point) {
    out += '[';
    write_value(out, point.x);
    out += ',';
    write_value(out, point.y);
    out += ']';
}

void write_value(std::string& out, const Box& box) {
    out += '[';
    write_value(out, box.x0);
    out += ',';
    write_value(out, box.y0);
    out += ',';
    write_value(out, box.x1);
    out += ',';
    write_value(out, box.y1);
    out += ']';
}

void write_value(std::string& out, const std::vector<Point>& points) {
    out += '[';
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) out += ',';
        write_value(out, points[i]);
    }
    out += ']';
}

// std::to_string yields decimal digits even for a byte-sized channel, where appending the channel
// itself would add a raw character. Red at half opacity becomes [255,0,0,128].
void write_value(std::string& out, Color color) {
    out += '[';
    out += std::to_string(color.r);
    out += ',';
    out += std::to_string(color.g);
    out += ',';
    out += std::to_string(color.b);
    out += ',';
    out += std::to_string(color.a);
    out += ']';
}

// Declared ahead because write_object and this overload call each other. A template's unqualified
// call sees only earlier declarations, and argument-dependent lookup does not reach into an
// unnamed namespace.
void write_value(std::string& out, const Kind& kind);

// The type of each member picks the write_value overload, so a field of a new type needs an
// overload declared above this template.
template <class Record, class Fields> void write_object(std::string& out, const Record& record, Fields fields) {
    bool first = true;
    out += '{';
    fields([&](std::string_view key, auto member) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, key);
        out += ':';
        write_value(out, record.*member);
    });
    out += '}';
}

// Externally tagged: {"Arrow":{"a":…,"b":…}}.
void write_value(std::string& out, const Kind& kind) {
    std::visit(
        [&](const auto& variant) {
            using Schema = KindSchema<std::decay_t<decltype(variant)>>;
            out += '{';
            append_json_string(out, Schema::name);
            out += ':';
            write_object(out, variant, Schema::fields);
            out += '}';
        },
        kind);
}

// ---- Reader

bool read_value(JsonCursor& in, bool& out) { return read_json_bool(in, out); }

bool read_value(JsonCursor& in, float& out) { return read_json_float(in, out); }

bool read_value(JsonCursor& in, std::string& out) {
    const JsonToken& token = in.next();
    if (token.type != JsonTokenType::String) return false;
    out = token.text;
    return true;
}

// Consumes the token even when the type is wrong. That is fine where a mismatch ends the parse;
// code that must choose between tokens peeks instead.
bool is_next(JsonCursor& in, JsonTokenType type) { return in.next().type == type; }

// The && chain fixes the reading order and stops at the first failure. [1.0,2.0,3.0] fails at the
// last step, where a third number stands in place of the closing bracket.
bool read_value(JsonCursor& in, Point& out) {
    return is_next(in, JsonTokenType::BeginArray) && read_value(in, out.x) && read_value(in, out.y) &&
           is_next(in, JsonTokenType::EndArray);
}

bool read_value(JsonCursor& in, Box& out) {
    return is_next(in, JsonTokenType::BeginArray) && read_value(in, out.x0) && read_value(in, out.y0) &&
           read_value(in, out.x1) && read_value(in, out.y1) && is_next(in, JsonTokenType::EndArray);
}

// Peeking leaves an element's opening bracket for the Point reader to consume. An empty array is
// accepted and gives no points.
bool read_value(JsonCursor& in, std::vector<Point>& out) {
    if (!is_next(in, JsonTokenType::BeginArray)) return false;
    out.clear();
    while (in.peek().type != JsonTokenType::EndArray) {
        if (!read_value(in, out.emplace_back())) return false;
    }
    in.next();
    return true;
}

bool read_value(JsonCursor& in, Color& out) {
    return is_next(in, JsonTokenType::BeginArray) && read_json_unsigned(in, out.r) && read_json_unsigned(in, out.g) &&
           read_json_unsigned(in, out.b) && read_json_unsigned(in, out.a) && is_next(in, JsonTokenType::EndArray);
}

bool read_value(JsonCursor& in, Kind& out);

// An overload set cannot be passed as a template argument, so this lambda wraps it and picks the
// overload once the field's type is known.
constexpr auto READ_VALUE = [](JsonCursor& in, auto& field) { return read_value(in, field); };

// A record as an object (every field exactly once, other keys skipped) or as an array of all its fields in order.
template <class Record, class Fields> bool read_record(JsonCursor& in, Record& record, Fields fields) {
    // Built from Fields{} because a function parameter is not a constant expression; this works
    // only while the tables are lambdas without captures.
    constexpr int count = field_count(Fields{});
    const JsonTokenType type = in.next().type;
    if (type == JsonTokenType::BeginObject) {
        // One bit per field, and all must be set at the end: Item's three fields need 7, so an
        // item without its width is refused. The 32-bit mask and its shift limit a record to 31
        // fields.
        uint32_t seen = 0;
        return read_json_members(in, record, fields, READ_VALUE, seen) && seen == (uint32_t{1} << count) - 1;
    }
    int read = 0;
    return type == JsonTokenType::BeginArray && read_json_elements(in, record, fields, READ_VALUE, read) &&
           read == count;
}

// The fold tries the alternatives in variant order, and found turns the remaining ones into
// no-ops. After a match no other may run, since read_record has already moved the cursor, even
// when it failed. An unknown name leaves found false and the read fails.
template <size_t... I>
bool read_named_kind(JsonCursor& in, std::string_view name, Kind& out, std::index_sequence<I...>) {
    bool found = false;
    bool ok = false;
    const auto try_variant = [&](auto tag) {
        using K = typename decltype(tag)::type;
        if (found || KindSchema<K>::name != name) return;
        found = true;
        // Filled as a local and moved over only on success, so a failed read leaves out as it was.
        K variant;
        ok = read_record(in, variant, KindSchema<K>::fields);
        if (ok) out = std::move(variant);
    };
    (try_variant(std::type_identity<std::variant_alternative_t<I, Kind>>{}), ...);
    return found && ok;
}

// An object with exactly one key, the variant's name, spelled exactly.
bool read_value(JsonCursor& in, Kind& out) {
    if (!is_next(in, JsonTokenType::BeginObject) || in.peek().type != JsonTokenType::Key) return false;
    const std::string& name = in.next().text;
    // The object must close right after the variant's value, so a second key such as
    // {"Pen":…,"Rect":…} fails here.
    return read_named_kind(in, name, out, std::make_index_sequence<std::variant_size_v<Kind>>{}) &&
           is_next(in, JsonTokenType::EndObject);
}

}  // namespace

// An empty list gives []. Item ids are not in ITEM_FIELDS and so are not written; the parser hands
// out new ones.
std::string encode_item_list(const std::vector<Item>& items) {
    std::string out;
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        write_object(out, items[i], ITEM_FIELDS);
    }
    out += ']';
    return out;
}

std::optional<std::vector<Item>> parse_item_list(std::string_view bytes) {
    // Only the token count is limited here. A point takes four tokens, two brackets and two
    // numbers, so the 12,582,912 allowed hold a little under 3,145,728 points.
    const std::optional<std::vector<JsonToken>> tokens =
        json_tokens(bytes, JsonHugeNumbers::Refuse, JsonLimits{SIZE_MAX, MAX_ANNOTATION_TOKENS});
    if (!tokens) return std::nullopt;
    JsonCursor in{*tokens};
    if (!is_next(in, JsonTokenType::BeginArray)) return std::nullopt;
    std::vector<Item> items;
    while (in.peek().type != JsonTokenType::EndArray) {
        Item& item = items.emplace_back();
        if (!read_record(in, item, ITEM_FIELDS)) return std::nullopt;
        // Taken only after the item has been read whole, so the item that fails uses up no id,
        // though those before it already have.
        item.id = take_item_id();
    }
    return items;
}

// An empty result can mean an empty list or a refused one; callers that must tell them apart use
// parse_item_list.
std::vector<Item> decode_item_list(std::string_view bytes) {
    return parse_item_list(bytes).value_or(std::vector<Item>());
}

std::optional<std::vector<Item>> read_item_list_file(const std::filesystem::path& file) {
    try {
        const FileRead read = read_whole_file(file, MAX_ANNOTATION_FILE_BYTES);
        if (!read.ok()) return std::nullopt;
        return parse_item_list(read.bytes);
    } catch (const std::exception&) {  // bad_alloc for items too many to hold
        return std::nullopt;
    }
}

// A missing file is an ordinary empty entry, not an unreadable one. Failed reads, refused text and
// exceptions all fall through to the last return, which sets the flag.
EntryItems read_entry_items(const std::filesystem::path& dir, std::string_view id) {
    try {
        const FileRead read = read_whole_file(history_json_path(dir, id), MAX_ANNOTATION_FILE_BYTES);
        if (read.status == FileRead::Status::Missing) return {};
        if (read.ok()) {
            if (std::optional<std::vector<Item>> items = parse_item_list(read.bytes)) return {std::move(*items), false};
        }
    } catch (const std::exception&) {
    }
    return {{}, true};
}

// True means the old content is kept or there was none. If the existence check itself fails, the
// answer is false, because a file may still be there.
bool keep_unreadable_items(const std::filesystem::path& dir, std::string_view id) {
    const std::filesystem::path file = history_json_path(dir, id);
    const std::filesystem::path bad = history_bad_json_path(dir, id);
    // The copy has no size limit of its own to keep: the bytes go across in pieces.
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return !error;  // gone meanwhile: nothing left to lose
    // A directory or other special file is neither copied nor moved, so the caller gets false and
    // must leave it in place.
    if (!std::filesystem::is_regular_file(file, error)) return false;
    // After a copy the original stays where it was; only the fallback move takes it away.
    if (std::filesystem::copy_file(file, bad, std::filesystem::copy_options::overwrite_existing, error)) return true;
    return !move_replacing(file, bad);
}

// Drops the difference between missing and unreadable, so code about to overwrite the file needs
// read_entry_items instead.
std::vector<Item> load_item_list(const std::filesystem::path& dir, std::string_view id) {
    return read_item_list_file(history_json_path(dir, id)).value_or(std::vector<Item>());
}

std::vector<Item> load_item_list(std::string_view id) {
    return read_item_list_file(history_json_path(id)).value_or(std::vector<Item>());
}

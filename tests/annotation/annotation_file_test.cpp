/*
 * Pins down the JSON form of annotation item lists in both directions: the exact text the encoder
 * writes, and which texts the parser accepts or refuses. A small fixed list and a list with an
 * item of each kind go through encode and decode and are compared field by field. Two tables drive
 * the parser, one of texts it must refuse whole and one of unusual forms it must accept. The
 * remaining tests work on files in temporary folders, where a missing file, an oversized one and
 * an unreadable one must be told apart.
 */
#include "annotation/annotation_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "../images/allocation_probe.h"
#include "history/history.h"
#include "support/temp_folder.h"

namespace {

// Compared byte for byte with the encoder's output, so key order, the absence of spaces and number
// forms all count: coordinates and widths keep a decimal part (6.0), colour components are bare
// integers. Must describe the same four items, in the same order, as example_items.
const std::string EXAMPLE =
    R"([{"kind":{"Arrow":{"a":[120.0,80.5],"b":[340.0,212.0]}},"color":[230,40,40,255],"width":6.0},)"
    R"({"kind":{"Callout":{"pos":[400.0,60.0],"tip":[350.0,200.0],"text":"Save","size":28.0}},)"
    R"("color":[230,40,40,255],"width":6.0},)"
    R"({"kind":{"Pen":{"points":[[10.0,10.0],[12.5,14.0],[20.0,18.0]],"marker":true}},)"
    R"("color":[255,220,0,255],"width":24.0},)"
    R"({"kind":{"Blur":{"rect":[0.0,0.0,640.0,48.0],"strength":10.0}},"color":[0,0,0,255],"width":6.0}])";

std::vector<Item> example_items() {
    return {
        {Arrow{{120, 80.5f}, {340, 212}}, {230, 40, 40, 255}, 6},
        {Callout{{400, 60}, {350, 200}, "Save", 28}, {230, 40, 40, 255}, 6},
        {Pen{{{10, 10}, {12.5f, 14}, {20, 18}}, true}, {255, 220, 0, 255}, 24},
        {Blur{{0, 0, 640, 48}, 10}, {0, 0, 0, 255}, 6},
    };
}

// Ids are left out of the comparison on purpose: decoding gives each item a new one, so a list
// read back can't match the ids of the list it came from.
void expect_same_items(const std::vector<Item>& actual, const std::vector<Item>& expected) {
    // ASSERT leaves only this helper, not the calling test; it is needed so that the loop doesn't
    // index past the end of the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_TRUE(kind_eq(actual[i].kind, expected[i].kind)) << "item " << i;
        EXPECT_EQ(actual[i].color, expected[i].color) << "item " << i;
        EXPECT_EQ(actual[i].width, expected[i].width) << "item " << i;
    }
}

// An item of each kind, with the given text in every string.
std::vector<Item> every_kind(const std::string& text) {
    // Four different components, and below it widths from 1 to 9, so swapped channels or items
    // that change places show up as a mismatch.
    const Color c{1, 2, 3, 4};
    return {
        {Pen{{}, false}, c, 1},
        {Arrow{{1, 2}, {3, 4}}, c, 2},
        {Rect{{1, 2, 3, 4}, true}, c, 3},
        {Ellipse{{-1, -2, 3, 4}}, c, 4},
        {Cover{{0.1f, 1e-7f, 2e13f, 1200}}, c, 5},
        {Blur{{1, 2, 3, 4}, 0.5f}, c, 6},
        {Text{{5, 6}, text, 20, false}, c, 7},
        {Callout{{5, 6}, {7, 8}, text, 30}, c, 8},
        {Image{{0, 0, 10, 10}, text, {1, 1, 9, 9}}, c, 9},
    };
}

TEST(EncodeItemList, WritesTheExampleExactly) { EXPECT_EQ(encode_item_list(example_items()), EXAMPLE); }

TEST(DecodeItemList, ReadsTheExampleBack) { expect_same_items(decode_item_list(EXAMPLE), example_items()); }

TEST(EncodeItemList, EveryKindReadsBack) {
    const std::vector<Item> items = every_kind("line\n\"quoted\" Größe \x1f");
    const std::string text = encode_item_list(items);
    EXPECT_NE(text.find(R"("text":"line\n\"quoted\" Größe \u001f")"), std::string::npos) << text;
    // The Cover item's numbers appear in their shortest float form: 0.1f as 0.1 and not as the
    // longer digits of its double value, very small and large ones with an exponent, and a whole
    // number as 1200.0.
    EXPECT_NE(text.find(R"("rect":[0.1,1e-7,2e+13,1200.0])"), std::string::npos) << text;
    expect_same_items(decode_item_list(text), items);
}

TEST(EncodeItemList, NonFiniteNumbersAreWrittenReadably) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Item> items = {{Arrow{{nan, inf}, {-inf, 0}}, {}, nan}};
    const std::string text = encode_item_list(items);
    // The parser refuses null where a number belongs, so a single null here would lose the whole
    // list on the next read.
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
    const std::vector<Item> read = decode_item_list(text);
    ASSERT_EQ(read.size(), 1u);
    const Arrow& arrow = std::get<Arrow>(read[0].kind);
    const float max = std::numeric_limits<float>::max();
    // NaN becomes 0 and the infinities become the largest finite float of the same sign, so the
    // values read back are finite.
    EXPECT_EQ(arrow.a, (Point{0, max}));
    EXPECT_EQ(arrow.b, (Point{-max, 0}));
    EXPECT_EQ(read[0].width, 0.0f);
}

TEST(EncodeItemList, TextThatIsNotUtf8StillReadsBack) {
    // The literal is split after \xff because b is a hex digit too: written together, the escape
    // would run on as \xffb.
    const std::vector<Item> items = {{Text{{0, 0},
                                           "a\xff"
                                           "b",
                                           20,
                                           true},
                                      {},
                                      1}};
    const std::vector<Item> read = decode_item_list(encode_item_list(items));
    ASSERT_EQ(read.size(), 1u);
    // The lone byte 0xFF comes back as U+FFFD, three bytes in UTF-8, while its neighbours a and b
    // survive.
    EXPECT_EQ(std::get<Text>(read[0].kind).text,
              "a\xEF\xBF\xBD"
              "b");
}

// Each entry breaks one rule, grouped roughly from the outer text inwards: what surrounds the
// array, colour components (integers from 0 to 255, exactly four), the kind's name and fields,
// repeated or missing known keys, value types, string encoding, and the array forms with too few
// or too many entries. The number 1e400 is refused, whereas 1e39, too large only for a float, is
// accepted and clamped in AcceptsEveryForm.
const char* const BROKEN[] = {
    "",
    " \t\r\n",
    "\xEF\xBB\xBF[]",
    "[] x",
    "[],",
    "{}",
    "null",
    "[null]",
    "[] // comment",
    "[\f]",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":1},])",
    // The second of three items has three colour components: the whole file goes.
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":1},)"
    R"({"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[255,0,0],"width":1},)"
    R"({"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[256,0,0,255],"width":1}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[-1,0,0,255],"width":1}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[1.0,0,0,255],"width":1}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[1e0,0,0,255],"width":1}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255,0],"width":1}])",
    R"([{"kind":"Pen","color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"pen":{"points":[],"marker":false}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Pen":{"points":[],"marker":false},"Arrow":{"a":[0,0],"b":[1,1]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Arrow":{"a":[0,0]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Arrow":{"a":[0,0],"b":[1,1],"a":[0,0]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Arrow":[[0,0]]},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Arrow":[[0,0],[1,1],[2,2]]},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Arrow":{"a":[0,0,0],"b":[1,1]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":1,"width":2}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255]}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":null}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":"1"}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[0,0,0,255],"width":1e400}])",
    R"([{"kind":{"Cover":{"rect":[0,0,1,null]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Rect":{"rect":[0,0,1,1],"rounded":0}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Text":{"pos":[0,0],"text":"\ud800","size":20,"boxed":true}},"color":[0,0,0,255],"width":1}])",
    // One literal in two halves; the parentheses tell clang the missing comma is meant.
    ("[{\"kind\":{\"Text\":{\"pos\":[0,0],\"text\":\"\xC0\xAF\",\"size\":20,\"boxed\":true}},"
     "\"color\":[0,0,0,255],\"width\":1}]"),
    R"([{"kind":{"Image":{"rect":[0,0,1,1],"src":7,"crop":[0,0,1,1]}},"color":[0,0,0,255],"width":1}])",
    R"([{"kind":{"Pen":{"points":[[0,0],[1]],"marker":false}},"color":[0,0,0,255],"width":1}])",
    R"([[{"Cover":{"rect":[0,0,1,1]}},[0,0,0,255]]])",
    R"([[{"Cover":{"rect":[0,0,1,1]}},[0,0,0,255],1,2]])",
};

TEST(ParseItemList, RefusesTheWholeFileOnAnyBreach) {
    for (const char* text : BROKEN) {
        EXPECT_FALSE(parse_item_list(text).has_value()) << text;
        // decode_item_list turns a refusal into an empty list, so its result alone can't tell a
        // broken text from a valid []; parse_item_list can.
        EXPECT_TRUE(decode_item_list(text).empty()) << text;
    }
}

// The JSON library reads a NUL as the end of the input; only whitespace may follow the array.
TEST(ParseItemList, RefusesANulByteAnywhere) {
    // The explicit lengths keep the NUL bytes, since building a string from a plain literal stops
    // at the first one. The length 8 covers the seven written characters plus the literal's own
    // terminator; the third case puts the NUL inside a string value.
    const std::string cases[] = {
        std::string("[]\0[1,2", 8),
        std::string("[]\0", 3),
        std::string(R"([{"kind":{"Text":{"pos":[0,0],"text":"a)") + '\0' +
            R"(b","size":20,"boxed":true}},"color":[0,0,0,255],"width":1}])",
    };
    for (const std::string& text : cases) {
        // Reports the length because the text itself contains NUL bytes.
        EXPECT_FALSE(parse_item_list(text).has_value()) << text.size();
        EXPECT_TRUE(decode_item_list(text).empty()) << text.size();
    }
}

// An unknown key is skipped whatever it holds: a depth that once made the whole file read as empty costs neither
// the items nor, deeper still, the stack.
TEST(ParseItemList, SkipsUnknownValuesOfAnyDepth) {
    for (const size_t depth : {size_t{65}, size_t{10'000}, size_t{1'000'000}}) {
        SCOPED_TRACE(depth);
        const std::string nested = std::string(depth, '[') + std::string(depth, ']');
        // The nested value sits in two places, under an unknown key inside the kind's fields and
        // under one of the item itself, so both skipping paths are exercised. At the largest depth
        // each copy is two million characters long.
        const std::string deep = R"([{"kind":{"Cover":{"rect":[0,0,1,1],"y":)" + nested +
                                 R"(}},"color":[0,0,0,255],"width":1,"x":{"a":)" + nested + "}}]";
        const std::optional<std::vector<Item>> items = parse_item_list(deep);
        ASSERT_TRUE(items.has_value());
        EXPECT_EQ(items->size(), 1u);
    }
}

TEST(ReadItemListFile, AFileBeyondTheLimitIsRefusedByItsSize) {
    TempFolder dir;
    const std::filesystem::path huge = dir.path / "huge.json";
    std::ofstream(huge, std::ios::binary) << "[]";
    // One byte over the limit is the smallest size that must be refused. The temporary stream
    // above is closed at the end of its statement, so the file is no longer open when it grows.
    std::filesystem::resize_file(huge, MAX_ANNOTATION_FILE_BYTES + 1);  // sparse
    AllocationProbe probe;
    EXPECT_FALSE(read_item_list_file(huge).has_value());
    // Holds the reader to refusing before it makes a buffer for the content: the largest
    // allocation must stay under 1,048,576 bytes.
    EXPECT_LT(probe.largest(), size_t{1} << 20);
}

TEST(ReadEntryItems, TellsAMissingFileFromOneThatCannotBeRead) {
    TempFolder dir;
    const char* id = "20250314-093005-042";
    // With no file yet the entry simply has no annotations, which must not be reported as
    // unreadable.
    EXPECT_FALSE(read_entry_items(dir.path, id).unreadable);
    // Well-formed JSON whose only breach is the colour component 256, so unreadable covers refused
    // content as well as a failed read.
    const std::string broken = R"([{"kind":{"Cover":{"rect":[0,0,1,1]}},"color":[256,0,0,255],"width":1}])";
    std::ofstream(history_json_path(dir.path, id), std::ios::binary) << broken;
    const EntryItems read = read_entry_items(dir.path, id);
    EXPECT_TRUE(read.unreadable);
    EXPECT_TRUE(read.items.empty());

    ASSERT_TRUE(keep_unreadable_items(dir.path, id));
    std::ifstream kept(history_bad_json_path(dir.path, id), std::ios::binary);
    // Both streams are binary and the whole file is compared, so the kept copy must match the
    // broken text byte for byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);
    EXPECT_TRUE(std::filesystem::exists(history_json_path(dir.path, id)));  // copied: the original stays as it was
}

TEST(ParseItemList, AcceptsEveryForm) {
    struct Case {
        const char* text;
        std::vector<Item> expected;
    };
    const Color black{0, 0, 0, 255};
    // Shows what is tolerated: whitespace between tokens, keys in any order, unknown keys even
    // when repeated (id appears twice), and items or kinds written as arrays with their fields in
    // fixed order. Numbers may be integers or have exponents, so -2.5E1 reads as -25, and 1e39 is
    // clamped to the largest float.
    const Case cases[] = {
        {"[]", {}},
        {" \r\n\t[ ] \n", {}},
        {R"( [ { "kind" : { "Cover" : { "rect" : [ 0 , 0 , 1 , 1 ] } } , "color" : [ 0 , 0 , 0 , 255 ] ,)"
         "\n\t\"width\" : 1 } ] \r\n",
         {{Cover{{0, 0, 1, 1}}, black, 1}}},
        {R"([{"id":7,"width":2.5,"color":[0,0,0,255],"kind":{"Cover":{"x":null,"rect":[0,0,1,1]}},"id":{"a":[]}}])",
         {{Cover{{0, 0, 1, 1}}, black, 2.5f}}},
        {R"([[{"Rect":{"rect":[0,0,10,10],"rounded":false}},[0,0,0,255],2]])",
         {{Rect{{0, 0, 10, 10}, false}, black, 2}}},
        {R"([{"kind":{"Text":[[1,2],"hi",20,true]},"color":[0,0,0,255],"width":-0}])",
         {{Text{{1, 2}, "hi", 20, true}, black, -0.0f}}},
        {R"([{"kind":{"Image":{"crop":[0,0,5,5],"src":"../x","rect":[1e0,-2.5E1,3,4]}},"color":[9,8,7,6],"width":1}])",
         {{Image{{1, -25, 3, 4}, "../x", {0, 0, 5, 5}}, {9, 8, 7, 6}, 1}}},
        {R"([{"kind":{"Blur":{"rect":[0,0,1,1],"strength":1e39}},"color":[0,0,0,255],"width":0.1}])",
         {{Blur{{0, 0, 1, 1}, std::numeric_limits<float>::max()}, black, 0.1f}}},
    };
    for (const Case& c : cases) {
        const std::optional<std::vector<Item>> items = parse_item_list(c.text);
        ASSERT_TRUE(items.has_value()) << c.text;
        // Failures inside expect_same_items name only the item index; the trace adds which text
        // was being parsed.
        SCOPED_TRACE(c.text);
        expect_same_items(*items, c.expected);
    }
}

TEST(ParseItemList, EveryItemGetsAFreshIdInFileOrder) {
    const std::vector<Item> first = decode_item_list(EXAMPLE);
    const std::vector<Item> second = decode_item_list(EXAMPLE);
    ASSERT_EQ(first.size(), 4u);
    // Strictly rising ids also prove that no two items of one list share an id.
    for (size_t i = 1; i < first.size(); ++i) EXPECT_LT(first[i - 1].id, first[i].id);
    // Decoding the same text again continues above the ids already given, so items from separate
    // reads can't be confused by id.
    EXPECT_LT(first.back().id, second.front().id);
}

TEST(LoadItemList, ReadsTheEntrysFileAndGivesNothingWhenItIsMissing) {
    TempFolder folder;
    EXPECT_TRUE(load_item_list(folder.path, "20250314-093005-042").empty());
    // The entry's file is its id plus .json directly in the folder, and load_item_list must find
    // it from the folder and id alone.
    std::ofstream(folder / "20250314-093005-042.json", std::ios::binary) << EXAMPLE;
    expect_same_items(load_item_list(folder.path, "20250314-093005-042"), example_items());
    // The file-level reader reports a missing file as no value, where load_item_list gives an
    // empty list.
    EXPECT_FALSE(read_item_list_file(folder / "missing.json").has_value());
}

}  // namespace

/*
 * Checks the history folder's rules on temporary folders: how ids are formed and kept apart, which
 * names count as entries, and how entries are listed, pruned, saved, loaded and deleted. Listing
 * and pruning go by file names, so one-byte files from touch stand in for images there, while
 * saving and loading use real pixels from gradient. Newest means greatest in the byte order of the
 * id text, and both listing and pruning rest on that order. The last tests turn ids into display
 * texts and switch the global UI_LANG, which LangGuard puts back.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/temp_folder.h"
#include "history/history.h"
#include "images/png.h"
#include "base/ui_lang.h"

namespace fs = std::filesystem;

namespace {

// The same moment as FIXED_ID, field by field: 2025, 3, 14 gives "20250314", 9, 30, 5 gives
// "093005" and 42 milliseconds give "042". Change both together.
constexpr LocalTime FIXED_TIME{2025, 3, 14, 9, 30, 5, 42};
constexpr const char* FIXED_ID = "20250314-093005-042";

// The single byte is not a PNG, so such a file can be listed and pruned but not loaded.
void touch(const fs::path& file) { std::ofstream(file, std::ios::binary) << "x"; }

// Sorted because a directory iterator promises no order; the tests compare the whole folder with a
// list written in byte order.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opaque pixels whose values change from pixel to pixel and from channel to channel: pixel 0 is 0,
// 3, 6, 255 and pixel 1 is 1, 4, 7, 255. Swapped channels or shifted rows would therefore show in
// a comparison. The cast wraps, so the third channel of pixel 250 is 250 + 6 = 256, stored as 0.
RgbaBitmap gradient(uint32_t width, uint32_t height) {
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(i / 4 % 251 + i % 4 * 3);
    return image;
}

// A name that has no UTF-8 form: a stray byte here, an unpaired surrogate where names are UTF-16.
fs::path name_without_utf8() {
    using Char = fs::path::value_type;
    // The function is no template, so both branches have to compile on every platform although
    // just one is used.
    if constexpr (std::is_same_v<Char, wchar_t>)
        return fs::path(std::wstring{L'a', wchar_t(0xD800), L'.', L'p', L'n', L'g'});
    else return fs::path(std::string("a\xff.png"));
}

// Restores the language when the test's scope ends, also after a failed ASSERT, so tests run later
// in the same process see the value they expect. Create it before the first write to UI_LANG.
struct LangGuard {
    uint8_t saved = UI_LANG.load();
    ~LangGuard() { UI_LANG = saved; }
};

}  // namespace

TEST(HistoryDir, LocalAppDataOrTemporaryFolder) {
    EXPECT_EQ(history_dir_from(fs::path("C:/Users/J/AppData/Local"), "C:/Temp"),
              fs::path("C:/Users/J/AppData/Local") / "Lumiwren" / "Verlauf");
    EXPECT_EQ(history_dir_from(std::nullopt, "C:/Temp"), fs::path("C:/Temp") / "Lumiwren" / "Verlauf");
    // The thumbnail's name also ends in ".png", so whatever looks for entry images has to rule it
    // out explicitly.
    EXPECT_EQ(thumb_path("D", FIXED_ID), fs::path("D") / "20250314-093005-042.thumb.png");
    EXPECT_EQ(history_json_path("D", FIXED_ID), fs::path("D") / "20250314-093005-042.json");
}

// Fixed widths make byte order agree with time order and let the text functions cut at fixed
// positions. Even the year is padded: 987 becomes "0987".
TEST(HistoryIds, LocalTimeZeroPadded) {
    EXPECT_EQ(history_id_from_time(FIXED_TIME), FIXED_ID);
    EXPECT_EQ(history_id_from_time({2024, 12, 31, 23, 59, 59, 999}), "20241231-235959-999");
    EXPECT_EQ(history_id_from_time({987, 1, 2, 0, 0, 0, 0}), "09870102-000000-000");
}

// The counter follows the milliseconds without a separator: "042" is taken, so "042" + "1" gives
// "0421", then "0422".
TEST(HistoryIds, SameMillisecondGetsCounter) {
    TempFolder folder;
    EXPECT_EQ(new_history_id(folder.path, FIXED_TIME), FIXED_ID);
    touch(folder / "20250314-093005-042.png");
    EXPECT_EQ(new_history_id(folder.path, FIXED_TIME), "20250314-093005-0421");
    touch(folder / "20250314-093005-0421.png");
    EXPECT_EQ(new_history_id(folder.path, FIXED_TIME), "20250314-093005-0422");
}

// Files another process left count, folders too; the other files of an entry do not.
TEST(HistoryIds, AnythingNamedLikeTheImageTakesTheId) {
    TempFolder folder;
    touch(folder / "20250314-093005-042.png");
    fs::create_directory(folder / "20250314-093005-0421.png");
    touch(folder / "20250314-093005-0422.json");
    touch(folder / "20250314-093005-0422.thumb.png");
    // The image names for "042" and "0421" are taken, one by a file and one by a folder. "0422"
    // has only side files, so it is still free.
    EXPECT_EQ(new_history_id(folder.path, FIXED_TIME), "20250314-093005-0422");
}

// Asking for an id creates no folder; that is left to save_history_entry.
TEST(HistoryIds, MissingFolderGivesBaseIdAndStaysMissing) {
    TempFolder folder;
    const fs::path dir = folder / "Lumiwren" / "Verlauf";
    EXPECT_EQ(new_history_id(dir, FIXED_TIME), FIXED_ID);
    EXPECT_FALSE(fs::exists(folder / "Lumiwren"));
}

// No image is written between the calls, so looking for existing images alone would hand the same
// id out repeatedly; new_history_id itself has to keep its answers apart across threads.
TEST(HistoryIds, EightThreadsInOneMillisecondNeverShare) {
    TempFolder folder;
    constexpr int THREADS = 8;
    constexpr int PER_THREAD = 30;
    std::mutex lock;
    std::vector<HistoryId> ids;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            std::vector<HistoryId> mine;
            for (int i = 0; i < PER_THREAD; ++i) mine.push_back(new_history_id(folder.path, FIXED_TIME));
            // The lock covers only the merging of results, so the id calls themselves really run
            // against each other.
            std::lock_guard guard(lock);
            ids.insert(ids.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::set<HistoryId> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_TRUE(distinct.contains(FIXED_ID));
    // 8 threads with 30 calls each make 240 ids: the bare one and the counters 1 to 239, so the id
    // ending in "042239" must be among them.
    EXPECT_TRUE(distinct.contains(std::string(FIXED_ID) + std::to_string(THREADS * PER_THREAD - 1)));
}

TEST(HistoryNames, OnlyEntryImagesAreIds) {
    struct Case {
        const char* name;
        std::optional<HistoryId> id;
    };
    // Only the last ".png" is cut off, so "a.png.png" gives "a.png", and the comparison is
    // case-sensitive. An empty id from ".png" is still a result, distinct from no result. Names
    // need not look like a time: "notes" is an id for listing, though pruning leaves it alone.
    const Case cases[] = {
        {"20250314-093005-042.png", FIXED_ID},
        {"notes.png", "notes"},
        {"a.png.png", "a.png"},
        {".png", ""},
        {"20250314-093005-042.thumb.png", std::nullopt},
        {"img-18f3a.png", std::nullopt},
        {"20250314-093005-042.json", std::nullopt},
        {"photo.PNG", std::nullopt},
        {"png", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(is_history_png_name(c.name), c.id) << c.name;
}

TEST(HistoryList, SkipsEverythingButEntryImages) {
    TempFolder folder;
    for (const char* name : {"20250314-093005-042.png", "20250314-093005-042.thumb.png", "20250314-093005-042.json",
                             "img-18f3a.png", "notes.png", "readme.txt"})
        touch(folder / name);
    fs::create_directory(folder / "folder.png");
    // Listing goes by name and not by type, so the folder "folder.png" appears too;
    // load_history_image is what refuses it. The order is descending by byte: "n", "f", then the
    // digit "2".
    EXPECT_EQ(list_history_ids(folder.path), (std::vector<HistoryId>{"notes", "folder", FIXED_ID}));
}

// On Windows "COM1.png" opens the serial port and a read of it blocks for good; a pipe does the same here.
TEST(HistoryList, DevicesAreNeverListedAndNoImageIsReadFromWhatIsNoFile) {
    TempFolder folder;
    // The reserved names appear in upper and lower case, so the check has to ignore case.
    for (const std::string name : {"COM1.png", "nul.png", "LPT9.png", "aux.thumb.png", "20250314-093005-042.png"})
        touch(folder / name);
    EXPECT_EQ(list_history_ids(folder.path), (std::vector<HistoryId>{FIXED_ID}));
#ifndef _WIN32
    // Opening a pipe for reading blocks while nobody writes to it, so code that opened this one
    // would hang the test rather than fail an expectation.
    ASSERT_EQ(mkfifo((folder / "20250314-093005-043.png").c_str(), 0600), 0);
    EXPECT_FALSE(load_history_image(folder.path, "20250314-093005-043"));  // returns at once: never opened
#endif
    fs::create_directory(folder / "folder.png");
    EXPECT_FALSE(load_history_image(folder.path, "folder"));
}

TEST(HistoryList, DescendingByteOrder) {
    TempFolder folder;
    for (const char* id : {"20250314-093005-0429", "20241231-235959-999", "20250314-093005-042", "20250314-093006-000",
                           "20250314-093005-04210"})
        touch(folder / (std::string(id) + ".png"));
    // Counters are compared as text, not as numbers: "0429" comes before "04210" because "9" is
    // greater than "1" at the first difference. A longer id comes before its own prefix, so
    // "04210" precedes "042".
    EXPECT_EQ(list_history_ids(folder.path),
              (std::vector<HistoryId>{"20250314-093006-000", "20250314-093005-0429", "20250314-093005-04210",
                                      "20250314-093005-042", "20241231-235959-999"}));
}

TEST(HistoryList, NameWithoutUtf8FormGetsReplacementCharacter) {
    TempFolder folder;
    touch(folder.path / name_without_utf8());
    std::error_code error;
    // A file system may refuse the name, and touch does not report that. The overload with an
    // error code keeps the query from throwing.
    if (!fs::exists(folder.path / name_without_utf8(), error))
        GTEST_SKIP() << "this file system does not store such names";
    // The three bytes are U+FFFD in UTF-8, standing for the one unit that could not be converted.
    // An id like this no longer leads back to its file.
    EXPECT_EQ(list_history_ids(folder.path), (std::vector<HistoryId>{"a\xef\xbf\xbd"}));
}

TEST(HistoryList, MissingFolderIsEmptyAndPrunesNothing) {
    TempFolder folder;
    const fs::path dir = folder / "Verlauf";
    EXPECT_TRUE(list_history_ids(dir).empty());
    // A maximum of 0 on a missing folder must neither throw nor create it, and the same goes for
    // the delete below.
    prune_history(dir, 0);
    delete_history_entry(dir, FIXED_ID);
    EXPECT_FALSE(fs::exists(dir));
}

TEST(HistoryPrune, KeepsTheNewestAndAtLeastOne) {
    // Oldest to newest: A, B, C.
    const std::string a = "20250314-093005-040", b = "20250314-093005-041", c = "20250314-093005-0411";
    struct Case {
        uint64_t max;
        std::vector<std::string> left;
    };
    // A maximum of 0 acts like 1, so C stays. With 2, B stays as well and A goes together with its
    // annotation file and thumbnail. "img-1.png" is no entry: it takes up no place and is not
    // removed.
    const std::vector<Case> cases = {
        {0, {c + ".json", c + ".png", c + ".thumb.png", "img-1.png"}},
        {2, {b + ".png", c + ".json", c + ".png", c + ".thumb.png", "img-1.png"}},
        {5,
         {a + ".json", a + ".png", a + ".thumb.png", b + ".png", c + ".json", c + ".png", c + ".thumb.png",
          "img-1.png"}},
    };
    for (const Case& test : cases) {
        TempFolder folder;
        for (const std::string& name : {a + ".png", a + ".json", a + ".thumb.png", b + ".png", c + ".png", c + ".json",
                                        c + ".thumb.png", std::string("img-1.png")})
            touch(folder / name);
        prune_history(folder.path, test.max);
        EXPECT_EQ(names_in(folder.path), test.left) << "max " << test.max;
    }
}

// The rule every road that prunes goes by: nothing while the settings in force are not the user's; otherwise the
// entry just written stays as one of those kept, and the one open in the editor stays besides them.
TEST(HistoryPrune, TheRuleKeepsTheOpenAndTheNewEntryAndWaitsForTheUsersSettings) {
    // Oldest to newest.
    const std::vector<std::string> ids = {"20250314-093005-040", "20250314-093005-041", "20250314-093005-042",
                                          "20250314-093005-043", "20250314-093005-044"};
    struct Case {
        const char* name;
        bool allowed;
        int open;  // the entry open in the editor, by its place in ids; -1 for none
        std::string just_written;
        std::vector<std::string> left;
    };
    // The maximum is 3 in every case. In "open and new both old", ids[1] takes one of the three
    // places and ids[4] and ids[3] the others; ids[0] stays on top of these because it is open, so
    // four remain and ids[2] goes. An open entry that already has a place adds no extra one, which
    // is why the next two cases end with three.
    const Case cases[] = {
        {"forbidden", false, 0, ids[4], ids},
        {"open oldest", true, 0, "", {ids[0], ids[2], ids[3], ids[4]}},
        {"open and new both old", true, 0, ids[1], {ids[0], ids[1], ids[3], ids[4]}},
        {"open is the new one", true, 1, ids[1], {ids[1], ids[3], ids[4]}},
        {"open among the newest", true, 4, "", {ids[2], ids[3], ids[4]}},
        {"nothing open", true, -1, "", {ids[2], ids[3], ids[4]}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        for (const std::string& id : ids) touch(folder / (id + ".png"));
        PruneGuards guards{c.allowed, std::nullopt};
        // The check for -1 has to come before the cast, which would turn it into a huge index.
        if (c.open >= 0) guards.open_in_editor = ids[static_cast<size_t>(c.open)];
        prune_history_by_rule(folder.path, 3, c.just_written, guards);
        std::vector<std::string> expected;
        for (const std::string& id : c.left) expected.push_back(id + ".png");
        EXPECT_EQ(names_in(folder.path), expected) << c.name;
    }
}

// Files of other names share the folder: a user's own pictures sorting above and below every id, names without a
// UTF-8 form. None is counted or removed, and the entry just saved stays even when it sorts below older ones
// (the clock went back).
TEST(HistoryPrune, CountsAndDeletesOnlyIdsAndNeverTheNewEntry) {
    TempFolder folder;
    // The last two names miss the id form narrowly, one by a letter and one by a missing digit.
    // Deletion must require the full form, not just a similar beginning.
    std::vector<fs::path> foreign = {"0 wichtig.png", "Screenshot_01.png",       "Screenshot_02.png",     "notes.png",
                                     "2025.png",      "20250314-093005-04x.png", "20250314-093005-04.png"};
    touch(folder / name_without_utf8());
    std::error_code error;
    // Added only if the file system took the name; otherwise the existence check after the save
    // would fail for a file that never was.
    if (fs::exists(folder / name_without_utf8(), error)) foreign.push_back(name_without_utf8());
    for (const fs::path& name : foreign) touch(folder / name);
    const std::vector<std::string> ids = {"20250314-093006-000", "20250314-093005-0421", "20250314-093005-042"};
    for (const std::string& id : ids) touch(folder / (id + ".png"));

    const RgbaBitmap image = gradient(4, 4);
    const std::string new_id = "20240101-000000-000";
    // Four ids compete for 2 places, and the new one from 2024 sorts lowest. It keeps a place as
    // the entry just written, ids[0] gets the other as the newest, and ids[1] and ids[2] go.
    // Pruning by order alone would delete the image just saved.
    ASSERT_TRUE(save_history_entry(folder.path, new_id, image, 2).ok());

    for (const fs::path& name : foreign) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(history_png_path(folder.path, new_id)));
    EXPECT_TRUE(fs::exists(thumb_path(folder.path, new_id)));
    EXPECT_TRUE(fs::exists(folder / (ids[0] + ".png")));
    EXPECT_FALSE(fs::exists(folder / (ids[1] + ".png")));
    EXPECT_FALSE(fs::exists(folder / (ids[2] + ".png")));
}

TEST(HistoryPrune, IdForm) {
    // The form is eight digits, a dash, six digits, a dash and at least three digits, with nothing
    // before or after. Ranges are not checked, so a date made of nines passes.
    for (const char* id : {"20250314-093005-042", "20250314-093005-0421", "99999999-999999-99912345"})
        EXPECT_TRUE(is_history_id_form(id)) << id;
    for (const char* id : {"", "notes", "20250314-093005-04", "20250314_093005-042", "2025031a-093005-042",
                           "20250314-093005-042 ", "20250314-093005-042-1", "img-20250314-093005-042"})
        EXPECT_FALSE(is_history_id_form(id)) << id;
}

TEST(HistorySave, WithoutMaximumPrunesNothing) {
    TempFolder folder;
    for (int i = 0; i < 5; ++i) touch(folder / ("20250314-09300" + std::to_string(i) + "-000.png"));
    // No maximum means no pruning at all, whereas 0 would still keep one entry. The five older
    // images and the new one make six.
    ASSERT_TRUE(save_history_entry(folder.path, FIXED_ID, gradient(4, 4), std::nullopt).ok());
    EXPECT_EQ(list_history_ids(folder.path).size(), 6u);
}

// An entry the system cannot read costs that entry, not the ones after it.
TEST(HistoryList, SkipsAnEntryThatCannotBeReadAndGoesOn) {
    const std::vector<std::optional<fs::path>> entries = {fs::path("/h/20250314-093005-042.png"), std::nullopt,
                                                          fs::path("/h/20250314-093006-000.png"), std::nullopt,
                                                          fs::path("/h/notes.png")};
    size_t at = 0;
    // The return value and the optional say different things: false ends the listing, while true
    // with an empty optional reports one unreadable entry to be skipped. Taking the empty optional
    // for the end would lose the two images after the first gap. The paths come from this callback
    // alone, so "/h" need not exist.
    const NextFolderEntry next = [&](std::optional<fs::path>& entry) {
        if (at == entries.size()) return false;
        entry = entries[at++];
        return true;
    };
    EXPECT_EQ(list_history_ids_from(next), (std::vector<HistoryId>{"notes", "20250314-093006-000", FIXED_ID}));
}

TEST(HistoryDelete, RemovesWhatExistsAndReportsNothing) {
    TempFolder folder;
    for (const char* name : {"20250314-093005-042.png", "20250314-093005-042.thumb.png", "other.png"})
        touch(folder / name);
    // There is no annotation file here, and the next call finds nothing at all; both must pass
    // quietly. "other.png" shows that only files of the given id are touched.
    delete_history_entry(folder.path, FIXED_ID);
    delete_history_entry(folder.path, "never-there");
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"other.png"}));
}

TEST(HistorySave, WritesImageAndThumbnail) {
    TempFolder folder;
    const fs::path dir = folder / "Lumiwren" / "Verlauf";
    const RgbaBitmap image = gradient(640, 360);
    // Neither level of the folder exists yet, so the save has to create both.
    const Result<> saved = save_history_entry(dir, FIXED_ID, image, 60);
    ASSERT_TRUE(saved.ok()) << saved.error;

    const std::optional<RgbaBitmap> loaded = load_history_image(dir, FIXED_ID);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 640u);
    EXPECT_EQ(loaded->height, 360u);
    EXPECT_EQ(loaded->pixels, image.pixels);

    std::ifstream in(thumb_path(dir, FIXED_ID), std::ios::binary);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<RgbaBitmap> thumbnail = read_png(bytes);
    ASSERT_TRUE(thumbnail);
    // 640 x 360 is halved to 320 x 180, which keeps the proportions.
    EXPECT_EQ(thumbnail->width, 320u);
    EXPECT_EQ(thumbnail->height, 180u);
}

TEST(HistorySave, PrunesAfterWriting) {
    TempFolder folder;
    const RgbaBitmap image = gradient(4, 4);
    for (const char* id : {"20250314-093005-042", "20250314-093005-0421", "20250314-093006-000"})
        ASSERT_TRUE(save_history_entry(folder.path, id, image, 2).ok());
    // The second save fills the 2 places and the third exceeds them, so the oldest, "042", goes,
    // and its thumbnail with it.
    EXPECT_EQ(list_history_ids(folder.path), (std::vector<HistoryId>{"20250314-093006-000", "20250314-093005-0421"}));
    EXPECT_FALSE(fs::exists(thumb_path(folder.path, FIXED_ID)));
}

TEST(HistorySave, FolderThatCannotBeCreatedFails) {
    TempFolder folder;
    touch(folder / "file");
    // "file" is an ordinary file, so no folder can be created below it. The failure has to come
    // back as a result with a text, not as an exception.
    const Result<> saved = save_history_entry(folder / "file" / "Verlauf", FIXED_ID, gradient(4, 4), 60);
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error.empty());
}

// The image cannot replace a folder of its name: no thumbnail, and no pruning of the older entry.
TEST(HistorySave, ImageThatCannotBeWrittenStopsEverything) {
    TempFolder folder;
    touch(folder / "20250101-000000-000.png");
    fs::create_directory(folder / "20250314-093005-042.png");
    // The maximum of 1 makes the order visible: had pruning run after the failed image, the entry
    // of 20250101 would have been deleted and nothing new would have taken its place.
    const Result<> saved = save_history_entry(folder.path, FIXED_ID, gradient(4, 4), 1);
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error.empty());
    EXPECT_FALSE(fs::exists(thumb_path(folder.path, FIXED_ID)));
    EXPECT_TRUE(fs::exists(folder / "20250101-000000-000.png"));
}

TEST(HistoryLoad, MissingOrBrokenImageIsNone) {
    TempFolder folder;
    touch(folder / "broken.png");
    // An unreadable image, a missing file and a missing folder all give an empty optional, so
    // callers have one case to handle.
    EXPECT_FALSE(load_history_image(folder.path, "broken"));
    EXPECT_FALSE(load_history_image(folder.path, "missing"));
    EXPECT_FALSE(load_history_image(folder / "nowhere", FIXED_ID));
}

TEST(HistoryTexts, DateInBothLanguages) {
    LangGuard lang;
    struct Case {
        const char* id;
        const char* english;
        const char* german;
    };
    // The text is cut at fixed byte positions: 0-3 year, 4-5 month, 6-7 day, 9-10 hour, 11-12
    // minute, so 13 bytes are needed and byte 8 is skipped, which is why "i" vanishes from the
    // alphabet example. In the last id a two-byte character covers bytes 7 and 8; cutting after
    // the day would split it, so the id comes back unchanged.
    const Case cases[] = {
        {"20250314-093005-042", "2025-03-14 09:30", "14.03.2025 09:30"},
        {"20250314-093005-04210", "2025-03-14 09:30", "14.03.2025 09:30"},
        {"20250314-0930", "2025-03-14 09:30", "14.03.2025 09:30"},  // 13 bytes: just enough
        {"20250314-093", "20250314-093", "20250314-093"},           // 12 bytes: as it is
        {"notes", "notes", "notes"},
        {"abcdefghijklmnop", "abcd-ef-gh jk:lm", "gh.ef.abcd jk:lm"},  // nothing is validated
        {"2025031\xc3\xa4-093005", "2025031\xc3\xa4-093005", "2025031\xc3\xa4-093005"},
    };
    for (const Case& c : cases) {
        // 1 selects English and 0 German.
        UI_LANG = 1;
        EXPECT_EQ(format_history_date(c.id), c.english) << c.id;
        UI_LANG = 0;
        EXPECT_EQ(format_history_date(c.id), c.german) << c.id;
    }
}

TEST(HistoryTexts, DefaultFileNameInBothLanguages) {
    LangGuard lang;
    struct Case {
        const char* id;
        const char* name;
    };
    // The time needs all six digits, hence 15 bytes instead of the 13 for the display date. It is
    // written without colons, which Windows does not allow in file names. The milliseconds and
    // counter are dropped, so two entries of the same second get the same suggestion.
    const Case cases[] = {
        {"20250314-093005-042", "Screenshot 2025-03-14 093005"},
        {"20250314-093005-0421", "Screenshot 2025-03-14 093005"},
        {"20250314-093005", "Screenshot 2025-03-14 093005"},  // 15 bytes
        {"20250314-09300", "Screenshot"},                     // 14 bytes
        {"notes", "Screenshot"},
        {"20250314-09300\xc3\xa4", "Screenshot"},  // a character cut in two at byte 15
    };
    for (const Case& c : cases) {
        // The name is the same in both languages, so each id is tried under both values.
        for (uint8_t lang_value : {uint8_t{0}, uint8_t{1}}) {
            UI_LANG = lang_value;
            EXPECT_EQ(default_file_name(c.id), c.name) << c.id << " lang " << int(lang_value);
        }
    }
}

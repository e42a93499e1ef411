/*
 * Drives the replacement of an entry's image, annotation file and thumbnail as one change, using
 * real files in temporary folders. The contents are short words, not images, so a byte comparison
 * tells the old state from the new. A change under way consists of new files staged under the
 * final name plus ".new" and a record "<id>.pending" naming what to move or remove. The tests lay
 * these out by hand to imitate a process that ended midway, then call recovery, a read or a delete
 * and look at what is left.
 */
#include "history/entry_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../settings/temp_folder.h"
#include "history/history.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ID = "20250314-093005-042";

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// next call reads or renames it. Binary mode keeps a record's "\n" a single byte on Windows too.
void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A missing file reads as "(none)" and an empty one as "", so one comparison checks both presence
// and content.
std::string bytes_of(const fs::path& path) {
    if (!fs::exists(path)) return "(none)";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> raw(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The old entry: image, annotation file and thumbnail.
void put_old_entry(const fs::path& dir) {
    put(history_png_path(dir, ID), "old png");
    put(history_json_path(dir, ID), "old json");
    put(thumb_path(dir, ID), "old thumb");
}

TEST(EntryFiles, AWriteReplacesAllThreeFilesAndLeavesNothingBeside) {
    TempFolder dir;
    put_old_entry(dir.path);
    ASSERT_TRUE(write_entry_files(dir.path, ID, {raw("new png"), "new json", raw("new thumb")}).ok());
    EXPECT_EQ(bytes_of(history_png_path(dir.path, ID)), "new png");
    EXPECT_EQ(bytes_of(history_json_path(dir.path, ID)), "new json");
    EXPECT_EQ(bytes_of(thumb_path(dir.path, ID)), "new thumb");
    // Exactly three names means that no staged file and no record stayed behind.
    EXPECT_EQ(names_in(dir.path).size(), 3u);

    // No items any more, the image as it was.
    ASSERT_TRUE(write_entry_files(dir.path, ID, {std::nullopt, std::nullopt, raw("plain thumb")}).ok());
    // The two empty optionals differ in effect: without image bytes the image on disk stays,
    // without annotation text the annotation file is removed.
    EXPECT_EQ(bytes_of(history_png_path(dir.path, ID)), "new png");
    EXPECT_EQ(bytes_of(history_json_path(dir.path, ID)), "(none)");
    EXPECT_EQ(bytes_of(thumb_path(dir.path, ID)), "plain thumb");
}

// What a crash can leave, written by hand: the record decides between the old and the new state.
TEST(EntryFiles, RecoveryCompletesARecordedChangeAndDropsAnUnrecordedOne) {
    struct Case {
        std::string name;
        std::string record;  // "(none)": no record
        bool png_moved_already;
        std::string png, json, thumb;  // after recovery
    };
    // With "thumbnail\njson-removed\n" the staged image is not named, so it is dropped and "old
    // png" stays; the annotation file goes although a staged one lies there. When the image was
    // moved already, its staged file is missing and recovery has to go on with the rest.
    const std::vector<Case> cases = {
        {"killed before the record: old", "(none)", false, "old png", "old json", "old thumb"},
        {"killed after the record: new", "png\njson\nthumbnail\n", false, "new png", "new json", "new thumb"},
        {"killed after the first move: new", "png\njson\nthumbnail\n", true, "new png", "new json", "new thumb"},
        {"the annotation file was to go", "png\njson-removed\nthumbnail\n", false, "new png", "(none)", "new thumb"},
        {"only the thumbnail changes", "thumbnail\njson-removed\n", false, "old png", "(none)", "new thumb"},
        {"a record cut short is none", "png\njson\nthumb", false, "old png", "old json", "old thumb"},
        {"a record of unknown words is none", "png\nrm -rf\n", false, "old png", "old json", "old thumb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        put_old_entry(dir.path);
        const fs::path png = history_png_path(dir.path, ID);
        if (c.png_moved_already) put(png, "new png");
        else put(fs::path(png) += ".new", "new png");
        // The += appends to the file name itself, giving "20250314-093005-042.json.new"; a /=
        // would name a file inside a folder.
        put(fs::path(history_json_path(dir.path, ID)) += ".new", "new json");
        put(fs::path(thumb_path(dir.path, ID)) += ".new", "new thumb");
        if (c.record != "(none)") put(dir.path / (std::string(ID) + ".pending"), c.record);

        recover_all_entry_files(dir.path);
        EXPECT_EQ(bytes_of(png), c.png);
        EXPECT_EQ(bytes_of(history_json_path(dir.path, ID)), c.json);
        EXPECT_EQ(bytes_of(thumb_path(dir.path, ID)), c.thumb);
        // Staged files and record must be gone in the rejected cases as well, or a later recovery
        // would meet them again.
        for (const fs::path& path : entry_change_paths(dir.path, ID)) EXPECT_FALSE(fs::exists(path)) << path;
    }
}

// The result of the load is discarded because "old png" is no image; only its side effect counts,
// and no recovery call precedes the check.
TEST(EntryFiles, ReadingAnEntrysImageSettlesItsChangeFirst) {
    TempFolder dir;
    put_old_entry(dir.path);
    put(fs::path(history_json_path(dir.path, ID)) += ".new", "new json");
    put(dir.path / (std::string(ID) + ".pending"), "json\n");
    (void)load_history_image(dir.path, ID);
    EXPECT_EQ(bytes_of(history_json_path(dir.path, ID)), "new json");
}

// Recovery runs after the delete on purpose: a record and staged image left behind would bring the
// deleted entry's image back.
TEST(EntryFiles, DeletingAnEntryTakesItsPendingChangeAlong) {
    TempFolder dir;
    put_old_entry(dir.path);
    put(fs::path(history_png_path(dir.path, ID)) += ".new", "new png");
    put(dir.path / (std::string(ID) + ".pending"), "png\n");
    delete_history_entry(dir.path, ID);
    recover_all_entry_files(dir.path);
    EXPECT_TRUE(names_in(dir.path).empty());
}

// Unlike save_history_entry, write_entry_files does not create the folder; it fails and leaves the
// path missing.
TEST(EntryFiles, AFolderThatCannotTakeTheFilesLeavesTheOldEntry) {
    TempFolder dir;
    EXPECT_FALSE(write_entry_files(dir.path / "missing", ID, {raw("png"), "json", raw("thumb")}).ok());
    EXPECT_FALSE(fs::exists(dir.path / "missing"));
}

}  // namespace

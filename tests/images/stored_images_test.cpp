/*
 * Checks how pictures are stored, loaded and pruned as "img-" plus an id plus ".png", with a
 * temporary folder for each test that touches the disk. store_image and load_stored_image fill a
 * cache that belongs to the process and not to the folder, so it lives on from one test to the
 * next. That is why the fixed ids start differently in each group of tests (1f, 2f, 3f, 4f). Files
 * written with write_png directly bypass the cache and stand for pictures of an earlier run. The
 * pruning tests put such files beside annotation files and look at what is left.
 */
#include "images/stored_images.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../settings/temp_folder.h"
#include "annotation/annotation_file.h"
#include "images/png.h"

namespace fs = std::filesystem;

namespace {

// Two pixels, the second with alpha 128, so a comparison after a round trip through a file also
// notices a change to half-transparent pixels.
SharedBitmap tiny_picture(uint8_t red) {
    return std::make_shared<const RgbaBitmap>(RgbaBitmap{2, 1, {red, 0, 0, 255, 0, red, 0, 128}});
}

// A picture file as an earlier run left it: on disk, not in this run's cache.
fs::path leave_picture(const TempFolder& folder, const std::string& id) {
    // The id goes into the name unchecked, so tests can also leave files such as "img-.png" or
    // "img-ABC.png", whose ids stored_image_path refuses.
    const fs::path path = folder / ("img-" + id + ".png");
    EXPECT_TRUE(write_png(path, *tiny_picture(7)).ok());
    return path;
}

void write_annotations(const TempFolder& folder, const std::string& entry, const std::string& text) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // text is on disk before a test starts pruning.
    std::ofstream(folder / (entry + ".json"), std::ios::binary) << text;
}

std::string image_item(const std::string& src) {
    return encode_item_list({{Image{{0, 0, 10, 10}, src, {0, 0, 2, 1}}, {0, 0, 0, 255}, 1}});
}

TEST(StoredImageId, TimeThenCounterInLowerCaseHex) {
    // The time gives the sixteen digits 182ca16399f1a288 and the counter follows without padding:
    // 0 adds "0", and 26 adds "1a" in the next line.
    EXPECT_EQ(stored_image_id(1741944605042123400, 0), "182ca16399f1a2880");
    EXPECT_EQ(stored_image_id(1741944605042123400, 26), "182ca16399f1a2881a");
    EXPECT_EQ(stored_image_id(0, 0), "00");
}

TEST(StoredImageId, OnlyLowerCaseHexNamesAFile) {
    TempFolder folder;
    for (const char* id : {"182ca16399f1a2880", "0", "ffffffffffffffffffffffffffffffff"}) {
        EXPECT_TRUE(is_stored_image_id(id)) << id;
        EXPECT_EQ(stored_image_path(folder.path, id), folder / (std::string("img-") + id + ".png"));
    }
    // Upper case, path separators, a dot, a space and a letter past f are each refused. The long
    // row of f's has only valid digits and fails by its length alone.
    for (const char* id : {"", "182CA16399F1A2880", "../x", "a/b", "a\\b", "12g", "a.png", " 1",
                           "fffffffffffffffffffffffffffffffff"}) {
        EXPECT_FALSE(is_stored_image_id(id)) << id;
        EXPECT_FALSE(stored_image_path(folder.path, id).has_value()) << id;
    }
}

TEST(StoreImage, WritesThePictureAndCachesIt) {
    TempFolder folder;
    const fs::path dir = folder / "Verlauf";  // made on the way
    const SharedBitmap picture = tiny_picture(200);
    const std::string first = store_image(dir, picture);
    const std::string second = store_image(dir, picture);
    // The same bitmap stored twice gets two ids and two files; equal content is not merged.
    EXPECT_NE(first, second);
    EXPECT_TRUE(is_stored_image_id(first));
    EXPECT_TRUE(fs::exists(dir / ("img-" + first + ".png")));
    // Shared pointers compare by address, so a second bitmap decoded from the file would fail here
    // even with equal pixels.
    EXPECT_EQ(load_stored_image(dir, first), picture);  // the cached bitmap itself

    // The cache outlives the file.
    fs::remove(dir / ("img-" + first + ".png"));
    EXPECT_EQ(load_stored_image(dir, first), picture);
}

TEST(LoadStoredImage, DecodesAFileOnceAndCachesIt) {
    TempFolder folder;
    const std::string id = "1f00000000000001";
    const fs::path path = leave_picture(folder, id);
    // The file is on disk already, yet the answer is no: is_image_stored tells what the cache
    // holds, and only the load below changes that.
    EXPECT_FALSE(is_image_stored(id));
    const SharedBitmap loaded = load_stored_image(folder.path, id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pixels, tiny_picture(7)->pixels);
    EXPECT_TRUE(is_image_stored(id));
    fs::remove(path);
    // With the file gone, only the cache can answer, and it must return the very bitmap of the
    // first load.
    EXPECT_EQ(load_stored_image(folder.path, id), loaded);
}

TEST(LoadStoredImage, NothingForAMissingOrBrokenFile) {
    TempFolder folder;
    EXPECT_FALSE(load_stored_image(folder.path, "1f00000000000002"));
    std::ofstream(folder / "img-1f00000000000003.png", std::ios::binary) << "not a png";
    EXPECT_FALSE(load_stored_image(folder.path, "1f00000000000003"));
    EXPECT_FALSE(is_image_stored("1f00000000000003"));  // a later call tries again
}

TEST(LoadStoredImage, AnSrcThatIsNoIdReadsNothingOutsideTheFolder) {
    TempFolder folder;
    // "img-" + "/../outside" + ".png" would be the file "outside.png" beside the folder "img-".
    fs::create_directories(folder / "img-");
    // Both files are valid pictures at the places the joined names lead to. The loads below can
    // therefore fail only because the src is refused as an id, not because nothing is there.
    ASSERT_TRUE(write_png(folder / "outside.png", *tiny_picture(1)).ok());
    ASSERT_TRUE(write_png(folder / "img-ABC.png", *tiny_picture(1)).ok());
    EXPECT_FALSE(load_stored_image(folder.path, "/../outside"));
    EXPECT_FALSE(load_stored_image(folder.path, "ABC"));
}

TEST(PruneStoredImages, KeepsWhatAnnotationsOrThisRunUse) {
    TempFolder folder;
    const fs::path orphan = leave_picture(folder, "2f00000000000001");
    const fs::path named = leave_picture(folder, "2f00000000000002");
    const fs::path named_in_second_file = leave_picture(folder, "2f00000000000003");
    // "img-.png" has the prefix but no id, so no annotation can protect it and it goes like any
    // orphan.
    const fs::path empty_id = leave_picture(folder, "");
    const fs::path not_a_stored_image = folder / "img.png";  // a history entry named "img"
    ASSERT_TRUE(write_png(not_a_stored_image, *tiny_picture(1)).ok());
    // No annotation names this one. It survives because this run stored it, as with a picture that
    // is pasted but not yet saved in an entry.
    const std::string registered = store_image(folder.path, tiny_picture(3));
    write_annotations(folder, "20250314-093005-042", image_item("2f00000000000002"));
    write_annotations(folder, "20250314-093005-043", image_item("2f00000000000003"));
    // An empty list is a readable file that names nothing, so it must not hold up the removal of
    // the orphans.
    write_annotations(folder, "20250314-093005-044", "[]");

    prune_stored_images(folder.path);

    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::exists(empty_id));
    EXPECT_TRUE(fs::exists(named));
    EXPECT_TRUE(fs::exists(named_in_second_file));
    EXPECT_TRUE(fs::exists(not_a_stored_image));
    EXPECT_TRUE(fs::exists(folder / ("img-" + registered + ".png")));
}

TEST(PruneStoredImages, AnUnreadableAnnotationFileStopsEveryRemoval) {
    TempFolder folder;
    const fs::path orphan = leave_picture(folder, "3f00000000000001");
    write_annotations(folder, "20250314-093005-042", image_item("3f00000000000002"));
    // The image has a rect but no src, so the file does not parse. Which pictures it needs is then
    // unknown, and any orphan might be one of them, so the whole pass removes nothing.
    write_annotations(folder, "20250314-093005-043", R"([{"kind":{"Image":{"rect":[0,0,1,1]}}}])");
    prune_stored_images(folder.path);
    EXPECT_TRUE(fs::exists(orphan));

    // Once the broken file is gone, the same call removes the same orphan, which shows that this
    // file alone held it back.
    fs::remove(folder / "20250314-093005-043.json");
    prune_stored_images(folder.path);
    EXPECT_FALSE(fs::exists(orphan));
}

// The entry opened at start was read already: its file is not parsed a second time, its pictures count as given.
TEST(PruneStoredImages, AnEntryReadAlreadyIsTakenAsItsCallerSaw) {
    TempFolder folder;
    const fs::path orphan = leave_picture(folder, "4f00000000000001");
    const fs::path named = leave_picture(folder, "4f00000000000002");
    // Broken on purpose: had it been parsed again, nothing would be removed.
    write_annotations(folder, "20250314-093005-042", R"([{"kind":{"Image":{"rect":[0,0,1,1]}}}])");
    // The entry is given by its name without ".json", together with the ids its caller found in
    // it. Those ids protect 4f00000000000002 although the file itself cannot be parsed.
    prune_stored_images(folder.path, {NamedPictures{"20250314-093005-042", {"4f00000000000002"}}});
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(named));
}

TEST(PruneStoredImages, AnSrcThatIsNoIdProtectsNothing) {
    TempFolder folder;
    const fs::path upper = leave_picture(folder, "ABC");
    write_annotations(folder, "20250314-093005-042", image_item("ABC"));
    prune_stored_images(folder.path);
    // The annotation does name "ABC", but upper case makes it no id, and load_stored_image would
    // refuse it too, so the file counts as an orphan.
    EXPECT_FALSE(fs::exists(upper));
}

TEST(PruneStoredImages, AMissingFolderIsNoError) {
    TempFolder folder;
    prune_stored_images(folder / "missing");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(PruneStoredImages, PicturesRegisteredDuringThePassSurvive) {
    TempFolder folder;
    // Atomic because the two threads share it without a lock. The vector needs none: only the
    // storing thread touches it until join.
    std::atomic<bool> storing{true};
    std::vector<std::string> ids;
    std::thread store([&] {
        // No annotation file exists here, so each picture depends on being known as one of this
        // run by the time a pass sees its file.
        for (int i = 0; i < 150; ++i) ids.push_back(store_image(folder.path, tiny_picture(static_cast<uint8_t>(i))));
        storing = false;
    });
    while (storing) prune_stored_images(folder.path);
    store.join();
    for (const std::string& id : ids) EXPECT_TRUE(fs::exists(folder / ("img-" + id + ".png"))) << id;
}

}  // namespace

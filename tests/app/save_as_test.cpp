/*
 * Checks the save-as path from the proposed name and start folder to the written file and the
 * state kept afterwards. The table test calls the two lookup functions directly. The fixture tests
 * run save_image_as against the fake system, whose save_answer plays the user's choice while
 * save_proposals and dialog_starts record each dialog. A successful save feeds the next one,
 * because the document's new source path decides the next name and folder.
 */
#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/document_rules.h"
#include "docs_fixture.h"
#include "images/image_files.h"

namespace {

using SaveAs = DocsTest;
using std::filesystem::path;

TEST(SaveAsName, StemAndStartFolder) {
    struct Case {
        const char* name;
        std::optional<path> source;
        std::optional<HistoryId> id;
        std::string stem;
        std::optional<path> start;
    };
    const path last = "/last";
    const Case cases[] = {
        {"only the last extension goes", path("/pics/a.b.png"), std::nullopt, "a.b", path("/pics")},
        {"a leading dot is part of the name", path("/home/u/.bashrc"), std::nullopt, ".bashrc", path("/home/u")},
        {"no extension", path("/pics/notes"), std::nullopt, "notes", path("/pics")},
        {"no file name", path("/pics/"), std::nullopt, "", path("/pics")},
        {"no folder: last_dir", path("photo.jpg"), std::nullopt, "photo", last},
        {"the file wins over the entry", path("/pics/x.png"), HistoryId("20250102-134501-000"), "x", path("/pics")},
        {"history entry", std::nullopt, HistoryId("20250102-134501-000"), "Screenshot 2025-01-02 134501", last},
        {"an id too short for a date", std::nullopt, HistoryId("abc"), "Screenshot", last},
        {"neither", std::nullopt, std::nullopt, "Screenshot", last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proposed_save_name(c.source, c.id), c.stem);
        EXPECT_EQ(save_start_folder(c.source, last), c.start);
    }
    EXPECT_EQ(save_start_folder(std::nullopt, std::nullopt), std::nullopt);  // the dialog's Pictures folder
}

TEST_F(SaveAs, SavesTheFlattenedImageAndRemembersTheFile) {
    // The cover lies over the top-left pixel, which is read back from the file below. The id
    // supplies the proposed name: 20250102-134501-000 becomes "2025-01-02 134501", without the
    // last group.
    Document& doc = open(20, 10, {cover_item({0, 0, 5, 5})}, HistoryId("20250102-134501-000"));
    const SharedBitmap base = doc.image;
    app.settings.last_dir = docs_test_folder();
    const path target = docs_test_folder() / "out" / "shot.png";
    // The folder has to exist before the save; a missing one makes the save fail, as the next test
    // shows.
    std::filesystem::create_directories(target.parent_path());
    sys.save_answer = target;
    // The status text depends on the UI language, so it is pinned before the call.
    UiLangScope lang(1);
    save_image_as(app, ctx);
    ASSERT_EQ(sys.save_proposals.size(), 1u);
    EXPECT_EQ(sys.save_proposals[0], "Screenshot 2025-01-02 134501");
    EXPECT_EQ(sys.dialog_starts[0], docs_test_folder());
    EXPECT_FALSE(app.error_message);
    EXPECT_EQ(app.status, "Saved: " + target.string());
    EXPECT_EQ(app.settings.last_dir, target.parent_path());
    EXPECT_EQ(doc.source_path, target);
    Result<RgbaBitmap> saved = load_image_file(target);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value->pixels[0], 255);  // the cover is drawn in
    EXPECT_EQ(saved.value->pixels[1], 0);
    EXPECT_EQ(doc.image, base);  // the document itself is untouched
    EXPECT_FALSE(doc.dirty);

    // The next Save as proposes the saved file's name in its folder.
    sys.save_answer.reset();
    // This dialog is cancelled but still recorded. The source path set by the first save now wins
    // over the history id.
    save_image_as(app, ctx);
    EXPECT_EQ(sys.save_proposals[1], "shot");
    EXPECT_EQ(sys.dialog_starts[1], target.parent_path());
}

TEST_F(SaveAs, CancelAndFailureChangeNothing) {
    save_image_as(app, ctx);  // no document: no dialog
    EXPECT_TRUE(sys.save_proposals.empty());

    Document& doc = open(5, 5);
    app.settings.last_dir = docs_test_folder();
    // save_answer is still unset, which counts as a cancel: neither a status nor an error appears.
    save_image_as(app, ctx);  // cancelled
    EXPECT_TRUE(app.status.empty());
    EXPECT_FALSE(app.error_message);

    sys.save_answer = docs_test_folder() / "no-such-folder" / "x.png";
    UiLangScope lang(1);
    save_image_as(app, ctx);
    ASSERT_TRUE(app.error_message);
    // rfind with position 0 is a starts-with check, which leaves the cause after the colon open.
    EXPECT_EQ(app.error_message->rfind("The image could not be saved:", 0), 0u);
    EXPECT_TRUE(app.status.empty());
    // The folder and source path may change only after a successful write, so the failed target is
    // not remembered.
    EXPECT_EQ(app.settings.last_dir, docs_test_folder());
    EXPECT_FALSE(doc.source_path);
}

}  // namespace

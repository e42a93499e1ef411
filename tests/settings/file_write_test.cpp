#include "base/file_write.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends as they are. A file that can't be opened reads as an empty string,
// so existence is checked separately.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// code under test opens it.
void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The span owns nothing: a string built in the argument list lives until the call's full
// expression ends, but a stored span would dangle.
std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What Windows answers when another program holds the target without delete sharing; POSIX has no such holder.
const std::error_code HELD = std::make_error_code(std::errc::device_or_resource_busy);

// Refuses without touching either file, and with a different code than in_place_fails, so the test
// can tell which failure was reported.
std::error_code refuse_as_held(const fs::path&, const fs::path&) { return HELD; }
bool is_held(const std::error_code& error) { return error == HELD; }
std::error_code in_place_fails(const fs::path&, std::span<const uint8_t>) {
    return std::make_error_code(std::errc::permission_denied);
}

}  // namespace

TEST(ReplaceFile, HeldTargetIsWrittenInPlace) {
    const struct {
        const char* name;
        FileSystemSteps steps;
        bool saved;
    } cases[] = {
        {"in place works", {write_file_flushed, refuse_as_held, is_held, overwrite_in_place}, true},
        {"in place fails too", {write_file_flushed, refuse_as_held, is_held, in_place_fails}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Temporary kind : {Temporary::New, Temporary::Reused}) {
            TempFolder folder;
            write_text(folder / "target.png", "a longer old content");
            const FileWriteError written =
                replace_file_through(folder / "target.png", folder / "~lw00000001.tmp", bytes_of("new"), kind, c.steps);
            EXPECT_EQ(written.ok(), c.saved);
            // The old content is longer than the new on purpose: an overwrite that did not cut the
            // file would leave "newonger old content".
            EXPECT_EQ(read_text(folder / "target.png"), c.saved ? "new" : "a longer old content");
            // A fixed name keeps the new bytes when they reached no target, as after any refused rename.
            EXPECT_EQ(fs::exists(folder / "~lw00000001.tmp"), kind == Temporary::Reused && !c.saved);
            if (!c.saved) {
                EXPECT_EQ(written.stage, FileWriteError::Stage::Write);
                EXPECT_EQ(written.error, std::errc::permission_denied) << "the in-place failure is the one reported";
            }
        }
    }
}

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporary) {
    TempFolder folder;
    write_text(folder / "target", "old and longer");
    const FileWriteError written =
        replace_file_through(folder / "target", folder / "~lw00000002.tmp", bytes_of("new"), Temporary::New);
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(read_text(folder / "target"), "new");
    EXPECT_FALSE(fs::exists(folder / "~lw00000002.tmp"));
}

// A new temporary must be created exclusively. The failure comes at the Create stage, before the
// target is involved, and cleaning up must not delete a file this call did not make.
TEST(ReplaceFile, TakenTemporaryNameIsNotTouched) {
    TempFolder folder;
    write_text(folder / "~lw00000003.tmp", "someone else's");
    const FileWriteError written =
        replace_file_through(folder / "target", folder / "~lw00000003.tmp", bytes_of("new"), Temporary::New);
    EXPECT_EQ(written.stage, FileWriteError::Stage::Create);
    EXPECT_EQ(written.error, std::errc::file_exists);
    EXPECT_EQ(read_text(folder / "~lw00000003.tmp"), "someone else's");
    EXPECT_FALSE(fs::exists(folder / "target"));
}

TEST(CreateFolders, MakesEveryParentAndFailsOverAFile) {
    TempFolder folder;
    // The result is an error code, which is false on success. Folders that already exist, as in
    // the second call, are no error.
    EXPECT_FALSE(create_folders(folder / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));
    EXPECT_FALSE(create_folders(folder / "a" / "b"));
    write_text(folder / "file", "x");
    const std::error_code error = create_folders(folder / "file" / "sub");
    EXPECT_TRUE(error);
    EXPECT_FALSE(file_error_text(error).empty());
}

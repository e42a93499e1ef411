/*
 * Checks how a file is replaced through a temporary, how folders are created and how file errors
 * become text for the user. The replacement takes its steps as a table of functions, so the tests
 * can swap in a refused rename or a failing in-place write and still work on real files. Results
 * come back as error codes, where a true value means failure.
 */
#include "base/file_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/ui_lang.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace fs = std::filesystem;

namespace {

// The span only points into the string. A call such as bytes_of("new") builds a temporary string
// that lives to the end of the full expression, long enough for the call it is passed to; a span
// kept in a variable would dangle.
std::span<const uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// What Windows answers when another program holds the target without delete sharing; POSIX has no such holder.
const std::error_code HELD = std::make_error_code(std::errc::device_or_resource_busy);

// Takes the place of the rename step and moves nothing, so the temporary is still there when the
// fallback starts.
std::error_code refuse_as_held(const fs::path&, const fs::path&) { return HELD; }
bool is_held(const std::error_code& error) { return error == HELD; }
// Fails before touching the target, which is why the old content must still be readable
// afterwards.
std::error_code in_place_fails(const fs::path&, std::span<const uint8_t>) {
    return std::make_error_code(std::errc::permission_denied);
}

}  // namespace

TEST(ReplaceFile, HeldTargetIsWrittenInPlace) {
    // The steps are, in order: write the temporary, rename it over the target, decide whether a
    // refusal means the target is held, and write in place. Both rows take the held path and
    // differ in the last step alone.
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
            // The old content is longer than the new on purpose: an in-place write that did not
            // cut the file would leave "newonger old content".
            write_text(folder / "target.png", "a longer old content");
            const FileWriteError written =
                replace_file_through(folder / "target.png", folder / "~lw00000001.tmp", bytes_of("new"), kind, c.steps);
            EXPECT_EQ(written.ok(), c.saved);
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

TEST(ReplaceFile, TakenTemporaryNameIsNotTouched) {
    TempFolder folder;
    write_text(folder / "~lw00000003.tmp", "someone else's");
    // Temporary::New requires an unused name. The call stops at the Create stage, so the file
    // already there keeps its content and no target appears.
    const FileWriteError written =
        replace_file_through(folder / "target", folder / "~lw00000003.tmp", bytes_of("new"), Temporary::New);
    EXPECT_EQ(written.stage, FileWriteError::Stage::Create);
    EXPECT_EQ(written.error, std::errc::file_exists);
    EXPECT_EQ(read_text(folder / "~lw00000003.tmp"), "someone else's");
    EXPECT_FALSE(fs::exists(folder / "target"));
}

TEST(CreateFolders, MakesEveryParentAndFailsOverAFile) {
    TempFolder folder;
    EXPECT_FALSE(create_folders(folder / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));
    // Folders that already exist count as success, so callers can repeat the call.
    EXPECT_FALSE(create_folders(folder / "a" / "b"));
    write_text(folder / "file", "x");
    const std::error_code error = create_folders(folder / "file" / "sub");
    EXPECT_TRUE(error);
    EXPECT_FALSE(file_error_text(error).empty());
}

TEST(FileErrorText, CommonCausesInTheInterfaceLanguage) {
    // The codes as the system reports them, in its own category.
#ifdef _WIN32
    constexpr int NOT_FOUND = 2, DENIED = 5, DISK_FULL = 112;  // ERROR_FILE_NOT_FOUND, _ACCESS_DENIED, _DISK_FULL
#else
    constexpr int NOT_FOUND = ENOENT, DENIED = EACCES, DISK_FULL = ENOSPC;
#endif
    struct Case {
        int code;
        FileFault fault;
        const char* german;
        const char* english;
    };
    const Case cases[] = {
        {NOT_FOUND, FileFault::NotFound, "Die Datei oder der Ordner wurde nicht gefunden.",
         "The file or folder was not found."},
        {DENIED, FileFault::AccessDenied, "Zugriff verweigert.", "Access is denied."},
        {DISK_FULL, FileFault::DiskFull, "Auf dem Datenträger ist nicht genug Platz.",
         "There is not enough space on the disk."},
    };
    // UI_LANG is shared by the whole test program, so its value is put back at the end. The checks
    // in between are EXPECTs, which do not return early and skip that.
    const uint8_t saved = UI_LANG.load();
    for (const Case& c : cases) {
        // The native number in the system category is what a failed system call yields, so the
        // mapping is tested on real codes and not on portable std::errc values.
        const std::error_code error(c.code, std::system_category());
        EXPECT_EQ(file_fault(error), c.fault) << c.english;
        UI_LANG = 0;
        EXPECT_EQ(file_error_text(error), c.german);
        UI_LANG = 1;
        EXPECT_EQ(file_error_text(error), c.english);
    }
    // Any other cause is the system's own text.
    const std::error_code other = std::make_error_code(std::errc::invalid_argument);
    EXPECT_EQ(file_fault(other), FileFault::Other);
    EXPECT_EQ(file_error_text(other), other.message());
    UI_LANG = saved;
}

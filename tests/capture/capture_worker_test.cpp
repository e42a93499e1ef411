/*
 * Runs the worker that processes a finished screenshot against fake services that log their calls
 * as text, and compares that log with the expected sequence. The worker takes a new id and sends
 * the Captured event, then copies, stores to the history, autosaves and asks for a file name as
 * the action and settings demand; outcomes come back as Status or Error events. Messages depend on
 * the global interface language, so tests that compare them fix it first with UiLangScope. The
 * last group calls autosave_image directly on real temporary folders.
 */
#include "capture/capture_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "settings/ui_lang.h"
#include "../settings/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A case stands for itself by its name in test output.
template <class Case>
requires requires(const Case& c) { c.name; }
// GoogleTest finds this by argument-dependent lookup because the case types live in the same
// namespace. The constraint limits it to types with a name member.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The file name is derived from the id: 20250314-093005-042 becomes "Screenshot 2025-03-14
// 093005". The last group is dropped, so two captures within one second share a name and the
// autosave has to number them.
const HistoryId ID = "20250314-093005-042";
const std::string NAME = "Screenshot 2025-03-14 093005";

// Sets the global interface language for one scope and restores the earlier value in the
// destructor, so it is put back even when an ASSERT leaves the test early.
class UiLangScope {
public:
    explicit UiLangScope(uint8_t lang) : saved_(UI_LANG.load()) { UI_LANG = lang; }
    ~UiLangScope() { UI_LANG = saved_; }

private:
    uint8_t saved_;
};

// Every service call and every event, in the order they happened, as one line each.
struct FakeServices {
    std::vector<std::string> log;
    // Events are kept whole, so the image a Captured event refers to stays alive after the worker
    // has returned.
    std::vector<Event> events;
    // The answers are read when a service is called, not when services() builds the table, so a
    // test may change them up to the run.
    Result<> clipboard = Result<>::success();
    Result<> history = Result<>::success();
    Result<> autosave = Result<>::success();
    Result<> save = Result<>::success();
    std::optional<fs::path> dialog_answer = fs::path("/chosen/Bild.png");
    const RgbaBitmap* seen_image = nullptr;  // what the services were handed; must be the event's image

    // Remembers the first address and logs a line when a later one differs, which breaks a
    // comparison of the full log. The address is not reset between runs, and the stored events
    // keep the first image alive, so a second run on the same fakes logs that line too. Use fresh
    // fakes where the whole log is compared.
    void saw(const RgbaBitmap& image) {
        if (seen_image && seen_image != &image) log.push_back("a second copy of the image");
        seen_image = &image;
    }

    // The lambdas hold this, so the fakes must outlive the returned table and must not be moved.
    // picture_dir logs nothing; its answer shows up as the folder in the autosave line.
    WorkerServices services() {
        return {
            .new_id =
                [this] {
                    log.push_back("new id");
                    return ID;
                },
            .send_event =
                [this](Event event) {
                    // The text is taken before the event is moved into the list; the other way
                    // round it would describe a moved-from event.
                    log.push_back(describe(event));
                    events.push_back(std::move(event));
                },
            .copy_to_clipboard =
                [this](const RgbaBitmap& image) {
                    saw(image);
                    log.push_back("clipboard");
                    return clipboard;
                },
            .save_history =
                [this](const HistoryId& id, const RgbaBitmap& image, std::optional<uint64_t> max_entries) {
                    saw(image);
                    log.push_back("history " + id + " max " + (max_entries ? std::to_string(*max_entries) : "none"));
                    return history;
                },
            .picture_dir = [] { return fs::path("/pictures"); },
            .autosave =
                [this](const RgbaBitmap& image, const fs::path& folder, std::string_view stem,
                       std::string_view extension) {
                    saw(image);
                    // generic_string writes forward slashes on Windows as well, so one expected
                    // log serves both platforms.
                    log.push_back("autosave " + folder.generic_string() + " | " + std::string(stem) + " | " +
                                  std::string(extension));
                    return autosave;
                },
            .save_dialog =
                [this](std::string_view name, const std::optional<fs::path>& start) {
                    log.push_back("dialog " + std::string(name) + " in " +
                                  (start ? start->generic_string() : std::string("(none)")));
                    return dialog_answer;
                },
            .save_file =
                [this](const RgbaBitmap& image, const fs::path& path) {
                    saw(image);
                    log.push_back("save " + path.generic_string());
                    return save;
                },
        };
    }

    // The image is left out of the text. An event type not handled here still yields a line, so an
    // unexpected one shows as a difference in the log.
    static std::string describe(const Event& event) {
        if (const auto* captured = std::get_if<event::Captured>(&event))
            return "Captured " + captured->id + (captured->open_editor ? " editor" : " no editor");
        if (const auto* status = std::get_if<event::Status>(&event)) return "Status " + status->text;
        if (const auto* error = std::get_if<event::Error>(&event)) return "Error " + error->text;
        return "another event";
    }
};

// Two pixels of four bytes each, in one row: 2 x 1 x 4 = 8 values.
CapturedImage capture(CaptureAction action) { return {RgbaBitmap{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}}, action}; }

// --- The sequence per action and settings --------------------------------------------------------------------

struct SequenceCase {
    // Also becomes the last part of the GoogleTest name, so it must be unique within the suite and
    // made of letters and digits.
    const char* name;
    CaptureAction action;
    bool copy_after_capture = false;
    bool autosave = false;
    // Unset and empty are different inputs here; the worker is expected to fall back to the
    // picture folder for both.
    std::optional<fs::path> autosave_dir;
    ImageFormat autosave_format = ImageFormat::Png;
    bool dialog_cancelled = false;
    std::vector<std::string> log;
};

class WorkerSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(WorkerSequence, RunsTheStepsInOrder) {
    const SequenceCase& c = GetParam();
    const UiLangScope english(1);
    Settings settings;
    settings.copy_after_capture = c.copy_after_capture;
    settings.autosave = c.autosave;
    settings.autosave_dir = c.autosave_dir;
    settings.autosave_format = c.autosave_format;
    // An easily recognised value that must turn up as "max 7" in the history line, just as
    // last_dir must turn up as the dialog's start folder.
    settings.history_max = 7;
    settings.last_dir = fs::path("/last");
    FakeServices fakes;
    // An empty answer stands for a dialog the user cancelled.
    if (c.dialog_cancelled) fakes.dialog_answer.reset();

    run_capture_worker(capture(c.action), settings, fakes.services());

    // Comparing the whole log catches a step that is missing, extra or out of place, not just a
    // wrong text.
    EXPECT_EQ(fakes.log, c.log);
}

// These must stay below ID and NAME: objects at namespace scope in one source file are initialised
// in the order of their definition, and both strings are built from those two.
const std::string HISTORY = "history " + ID + " max 7";
const std::string DIALOG = "dialog " + NAME + " in /last";

// Read together, the rows give the rules: Edit copies if the setting asks for it, Copy does so
// regardless, and SaveAs leaves the clipboard alone. The history comes before the autosave, and
// the autosave before the dialog, so a cancelled dialog loses neither. A successful autosave sends
// no status, while a copy and a save through the dialog do. With autosave off, its folder has no
// effect.
INSTANTIATE_TEST_SUITE_P(
    ActionsAndSettings, WorkerSequence,
    testing::Values(SequenceCase{.name = "EditAlone",
                                 .action = CaptureAction::Edit,
                                 .log = {"new id", "Captured " + ID + " editor", HISTORY}},
                    SequenceCase{.name = "EditWithCopyAfterCapture",
                                 .action = CaptureAction::Edit,
                                 .copy_after_capture = true,
                                 .log = {"new id", "Captured " + ID + " editor", "clipboard",
                                         "Status Copied to the clipboard.", HISTORY}},
                    SequenceCase{.name = "CopyWhateverCopyAfterCapture",
                                 .action = CaptureAction::Copy,
                                 .log = {"new id", "Captured " + ID + " no editor", "clipboard",
                                         "Status Copied to the clipboard.", HISTORY}},
                    SequenceCase{.name = "SaveAsNeverCopies",
                                 .action = CaptureAction::SaveAs,
                                 .copy_after_capture = true,
                                 .log = {"new id", "Captured " + ID + " no editor", HISTORY, DIALOG,
                                         "save /chosen/Bild.png", "Status Saved: /chosen/Bild.png"}},
                    SequenceCase{.name = "SaveAsCancelledSendsNothing",
                                 .action = CaptureAction::SaveAs,
                                 .dialog_cancelled = true,
                                 .log = {"new id", "Captured " + ID + " no editor", HISTORY, DIALOG}},
                    SequenceCase{.name = "AutosaveBeforeTheDialog",
                                 .action = CaptureAction::SaveAs,
                                 .autosave = true,
                                 .log = {"new id", "Captured " + ID + " no editor", HISTORY,
                                         "autosave /pictures/Screenshots | " + NAME + " | png", DIALOG,
                                         "save /chosen/Bild.png", "Status Saved: /chosen/Bild.png"}},
                    SequenceCase{
                        .name = "AutosaveJpgIntoItsFolder",
                        .action = CaptureAction::Copy,
                        .autosave = true,
                        .autosave_dir = fs::path("/mine"),
                        .autosave_format = ImageFormat::Jpg,
                        .log = {"new id", "Captured " + ID + " no editor", "clipboard",
                                "Status Copied to the clipboard.", HISTORY, "autosave /mine | " + NAME + " | jpg"}},
                    SequenceCase{.name = "EmptyAutosaveDirIsUnset",
                                 .action = CaptureAction::Edit,
                                 .autosave = true,
                                 .autosave_dir = fs::path(),
                                 .log = {"new id", "Captured " + ID + " editor", HISTORY,
                                         "autosave /pictures/Screenshots | " + NAME + " | png"}},
                    SequenceCase{.name = "AutosaveDirWithoutAutosave",
                                 .action = CaptureAction::Edit,
                                 .autosave_dir = fs::path("/mine"),
                                 .log = {"new id", "Captured " + ID + " editor", HISTORY}}),
    [](const testing::TestParamInfo<SequenceCase>& test) { return std::string(test.param.name); });

// --- Failures ------------------------------------------------------------------------------------------------

TEST(WorkerFailures, EachStepRunsWhateverTheEarlierOnesGave) {
    const UiLangScope english(1);
    Settings settings;
    settings.autosave = true;
    FakeServices fakes;
    fakes.clipboard = Result<>::failure("Copying to the clipboard failed.\nbusy");
    fakes.history = Result<>::failure("disk full");
    fakes.autosave = Result<>::failure("The image could not be saved:\n/x\n\nno right");
    fakes.save = Result<>::failure("The image could not be saved:\n/y\n\nlocked");
    // SaveAs never copies, so the clipboard's failure is shown with Copy and the dialog's with SaveAs.
    run_capture_worker(capture(CaptureAction::Copy), settings, fakes.services());
    // Copy reports the clipboard, history and autosave failures, and SaveAs the history, autosave
    // and save failures, which makes the six lines expected below.
    run_capture_worker(capture(CaptureAction::SaveAs), settings, fakes.services());

    std::vector<std::string> reports;
    // Keeps just what the user would be told; the service calls, and the line about a second image
    // that this second run adds, are filtered out.
    for (const std::string& line : fakes.log)
        if (line.starts_with("Status") || line.starts_with("Error")) reports.push_back(line);
    EXPECT_EQ(reports, (std::vector<std::string>{
                           "Error Copying to the clipboard failed.\nbusy",
                           "Status History: disk full",  // the status line, not the error dialog
                           "Error The image could not be saved:\n/x\n\nno right",
                           "Status History: disk full",
                           "Error The image could not be saved:\n/x\n\nno right",
                           "Error The image could not be saved:\n/y\n\nlocked",
                       }));
}

// Whether the maximum may prune is the history's one rule (prune_history_by_rule): the worker always hands over
// its snapshot's value.
TEST(WorkerHistory, HandsTheSnapshotsMaximumToTheHistory) {
    FakeServices fakes;
    Settings settings;
    settings.copy_after_capture = false;
    settings.history_max = 60;
    run_capture_worker(capture(CaptureAction::Edit), settings, fakes.services());
    EXPECT_EQ(fakes.log,
              (std::vector<std::string>{"new id", "Captured " + ID + " editor", "history " + ID + " max 60"}));
}

TEST(WorkerFailures, AnExceptionEndsTheSequenceAsAnError) {
    const UiLangScope english(1);
    FakeServices fakes;
    // The table is copied and one entry replaced; the other entries still log into the same fakes.
    WorkerServices services = fakes.services();
    services.save_history = [](const HistoryId&, const RgbaBitmap&, std::optional<uint64_t>) -> Result<> {
        throw std::runtime_error("boom");
    };
    Settings settings;
    settings.copy_after_capture = false;
    settings.autosave = true;

    run_capture_worker(capture(CaptureAction::Edit), settings, services);

    // The replaced service writes no history line itself. Autosave is switched on yet missing from
    // the log, which shows that the exception ended the sequence. It does not leave the worker:
    // its text follows a fixed sentence in an Error event.
    EXPECT_EQ(fakes.log, (std::vector<std::string>{"new id", "Captured " + ID + " editor",
                                                   "Error The screenshot could not be processed.\nboom"}));
}

TEST(WorkerTexts, GermanWhenTheUiIsGerman) {
    const UiLangScope german(0);
    Settings settings;
    FakeServices fakes;
    fakes.history = Result<>::failure("Datenträger voll");

    run_capture_worker(capture(CaptureAction::Copy), settings, fakes.services());
    run_capture_worker(capture(CaptureAction::SaveAs), settings, fakes.services());

    std::vector<std::string> reports;
    for (const std::string& line : fakes.log)
        if (line.starts_with("Status")) reports.push_back(line);
    // The worker translates its own words, such as "Verlauf:", and passes on a service's error
    // text unchanged. The history line appears twice because each of the two runs reports it.
    EXPECT_EQ(reports,
              (std::vector<std::string>{"Status In die Zwischenablage kopiert.", "Status Verlauf: Datenträger voll",
                                        "Status Verlauf: Datenträger voll", "Status Gespeichert: /chosen/Bild.png"}));
}

TEST(WorkerImage, OneSharedImageForTheGuiAndEveryStep) {
    Settings settings;
    settings.autosave = true;
    FakeServices fakes;
    run_capture_worker(capture(CaptureAction::SaveAs), settings, fakes.services());

    // Must be an ASSERT, since front() on an empty vector is undefined. The next line also relies
    // on Captured being the first event sent.
    ASSERT_FALSE(fakes.events.empty());
    const auto& captured = std::get<event::Captured>(fakes.events.front());
    ASSERT_TRUE(captured.image);
    // The same address, not just equal pixels, shows that the interface and the services were
    // given one image.
    EXPECT_EQ(captured.image.get(), fakes.seen_image);
    EXPECT_EQ(captured.image->pixels, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    // The worker has let go of its reference; the GUI's is the last one.
    EXPECT_EQ(captured.image.use_count(), 1);
    EXPECT_EQ(std::count(fakes.log.begin(), fakes.log.end(), "a second copy of the image"), 0);
}

// --- The autosave file ---------------------------------------------------------------------------------------

TEST(Autosave, TwoInTheSameSecondGetDifferentNames) {
    TempFolder folder;
    const RgbaBitmap image{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}};
    // Neither folder exists yet, so the first autosave has to create both levels.
    const fs::path target = folder / "deep" / "Screenshots";

    // Names are taken per full file name, extension included: the first png and the jpg both get
    // the plain stem, and the second png becomes "Screenshot 2025-03-14 093005 (2).png".
    ASSERT_TRUE(autosave_image(image, target, NAME, "png").ok());
    ASSERT_TRUE(autosave_image(image, target, NAME, "jpg").ok());
    ASSERT_TRUE(autosave_image(image, target, NAME, "png").ok());

    for (const char* name : {"Screenshot 2025-03-14 093005.png", "Screenshot 2025-03-14 093005 (2).png",
                             "Screenshot 2025-03-14 093005.jpg"}) {
        // Loading the files shows that each name holds a finished image and not merely an empty
        // placeholder.
        Result<RgbaBitmap> loaded = load_image_file(target / name);
        ASSERT_TRUE(loaded.ok()) << name << ": " << loaded.error;
        EXPECT_EQ(loaded.value->width, 2u) << name;
    }
    // PNG is lossless, so its pixels must match exactly; for the JPEG, width is the only value
    // compared.
    EXPECT_EQ(load_image_file(target / "Screenshot 2025-03-14 093005.png").value->pixels, image.pixels);
}

TEST(Autosave, AFolderThatCannotBeMadeGivesTheSavesError) {
    const UiLangScope english(1);
    TempFolder folder;
    { std::ofstream(folder / "file") << "in the way"; }
    const RgbaBitmap image{1, 1, {1, 2, 3, 255}};

    // A regular file sits where a parent folder is needed, so creating the folder fails. The
    // caller still gets the usual save message, not a separate kind of error.
    Result<> saved = autosave_image(image, folder / "file" / "Screenshots", NAME, "png");

    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error.starts_with("The image could not be saved:\n")) << saved.error;
}

TEST(Autosave, AFailedSaveLeavesNoClaimedName) {
    TempFolder folder;
    const RgbaBitmap image{1, 1, {1, 2, 3, 255}};

    // An extension that names no format: the name is claimed first, then the encoder refuses.
    ASSERT_FALSE(autosave_image(image, folder.path, NAME, "xyz").ok());

    // An empty folder shows that the claimed name was removed again; a leftover would be an
    // unreadable file and would push the next autosave of that name to a number.
    EXPECT_TRUE(fs::is_empty(folder.path));
}

}  // namespace

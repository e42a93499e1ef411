#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <thread>

#include "winsys/com_apartment.h"
#include "winsys/file_dialog.h"
#include "winsys/save_dialog.h"
#include "winsys/save_dialog_setup.h"

namespace fs = std::filesystem;

// Showing the dialog needs a user; creating it shows that COM comes up on the calling thread, a worker included.
TEST(SaveDialog, CanBeCreatedOnAWorkerThread) {
    EXPECT_TRUE(can_create_save_dialog());
    bool created = false;
    std::thread worker([&created] { created = can_create_save_dialog(); });
    worker.join();
    EXPECT_TRUE(created);
}

namespace {

// Answers the dialog as a user pressing Save would, once it has shown its folder; cancels it if Save does not
// close it in time, so a dialog that ignores the button cannot hang the test.
class PressSave final : public IFileDialogEvents {
public:
    explicit PressSave(IFileDialog& dialog) : dialog_(dialog) {}
    ~PressSave() {
        if (watchdog_.joinable()) watchdog_.join();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) {
            *out = static_cast<IFileDialogEvents*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override {
        if (pressed_.exchange(true)) return S_OK;
        IOleWindow* window = nullptr;
        HWND hwnd = nullptr;
        if (SUCCEEDED(dialog_.QueryInterface(IID_PPV_ARGS(&window)))) {
            (void)window->GetWindow(&hwnd);
            window->Release();
        }
        if (!hwnd) return S_OK;
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        watchdog_ = std::thread([hwnd, this] {
            for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }
    std::atomic<bool> done{false};

private:
    IFileDialog& dialog_;
    std::atomic<bool> pressed_{false};
    std::thread watchdog_;
};

}  // namespace

// The real dialog, set up as Save as sets it up, with the name typed without an extension and a file type chosen:
// the path saved carries that type's extension, whether the dialog appended it or saved_path did.
TEST(SaveDialog, ANameWithoutExtensionTakesTheChosenTypes) {
    const fs::path folder = fs::temp_directory_path() / ("lw-save-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const ComApartment apartment;
    struct Case {
        UINT type;  // one-based, as the dialog counts
        const char* extension;
    };
    for (const Case& c : {Case{1, ".png"}, Case{2, ".jpg"}, Case{4, ".webp"}}) {
        SCOPED_TRACE(c.extension);
        ComRef<IFileSaveDialog> dialog;
        ASSERT_TRUE(SUCCEEDED(
            CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.out()))));
        configure_save_dialog(*dialog.ptr, "shot", folder);
        ASSERT_TRUE(SUCCEEDED(dialog->SetFileName(L"shot")));  // typed over the proposal, without ".png"
        ASSERT_TRUE(SUCCEEDED(dialog->SetFileTypeIndex(c.type)));
        PressSave events(*dialog.ptr);
        DWORD cookie = 0;
        ASSERT_TRUE(SUCCEEDED(dialog->Advise(&events, &cookie)));
        const std::optional<fs::path> chosen = show_file_dialog(*dialog.ptr, nullptr);
        events.done = true;
        (void)dialog->Unadvise(cookie);
        ASSERT_TRUE(chosen) << "the dialog did not take Save";
        std::printf("the dialog returned %s\n", chosen->filename().string().c_str());
        const fs::path saved = saved_path(*dialog.ptr, *chosen);
        EXPECT_EQ(saved.filename().string(), std::string("shot") + c.extension) << chosen->string();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

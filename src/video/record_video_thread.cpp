#include "video/record_video_thread.h"

#include <windows.h>
#include <mfapi.h>
#include <objbase.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "video/mf_sink.h"
#include "video/screen_frames.h"
#include "video/video_flags.h"
#include "winsys/system_error.h"
#include "winsys/owned.h"
#include "winsys/thread_name.h"

namespace {

// The version the sink writer's API needs (Windows 7 and later), spelled out so that it does not depend on the
// header's idea of the target system.
constexpr ULONG MF_VERSION_NEEDED = 0x20070;

int64_t steady_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RecorderPlatform system_recorder_platform() {
    return {
        .create_sink = create_mf_sink,
        .create_frames = create_screen_frames,
        .clock = {.now_ns = steady_now_ns,
                  .sleep_until =
                      [](int64_t deadline) {
                          const int64_t left = deadline - steady_now_ns();
                          if (left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left));
                      }},
    };
}

// Media Foundation and the apartment go at the end of the body, also when it throws; the sink and the surface
// (locals of record_video) are gone by then.
struct MediaFoundationSession {
    MediaFoundationSession() = default;
    MediaFoundationSession(const MediaFoundationSession&) = delete;
    MediaFoundationSession& operator=(const MediaFoundationSession&) = delete;
    ~MediaFoundationSession() {
        (void)MFShutdown();
        CoUninitialize();
    }
};

struct RecorderThread {
    std::function<Result<>()> body;
    std::optional<Result<>> result;  // written by the thread, read only once it has ended
    Owned<HANDLE, CloseHandle> handle;
    bool joined = false;

    RecorderThread() = default;
    RecorderThread(const RecorderThread&) = delete;
    RecorderThread& operator=(const RecorderThread&) = delete;
    ~RecorderThread() {
        if (handle && !joined) WaitForSingleObject(handle.get(), INFINITE);
    }
};

DWORD WINAPI recorder_thread_main(void* parameter) {
    auto* thread = static_cast<RecorderThread*>(parameter);
    name_this_thread(L"Lumiwren-Video");
    try {
        thread->result = thread->body();
    } catch (const std::exception& error) {
        try {
            thread->result = Result<>::failure(recorder_aborted_text() + "\n" + error.what());
        } catch (...) {
            // No memory for the text: the thread ends without a result and is reported as such.
        }
    } catch (...) {
        // Not ours to know what this was; the thread ends without a result and is reported as such.
    }
    return 0;
}

}  // namespace

Result<> record_video_thread(const RecordingJob& job) {
    (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HRESULT started = MFStartup(MF_VERSION_NEEDED, MFSTARTUP_FULL);
    if (FAILED(started)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(started));
        return Result<>::failure(com_error_text(started) + " (" + code + ")");
    }
    const MediaFoundationSession session;
    return record_video(job, system_recorder_platform(), STOP_RECORDING);
}

Result<RecorderRun> start_recorder_thread(std::function<Result<>()> body) {
    auto thread = std::make_shared<RecorderThread>();
    thread->body = std::move(body);
    // The thread gets a plain pointer: the shared record outlives it, since its destructor waits for its end.
    thread->handle.reset(CreateThread(nullptr, 0, recorder_thread_main, thread.get(), 0, nullptr));
    if (!thread->handle) return Result<RecorderRun>::failure(system_error_text(GetLastError()));
    return Result<RecorderRun>::success(RecorderRun{
        .finished = [thread] { return WaitForSingleObject(thread->handle.get(), 0) == WAIT_OBJECT_0; },
        .join =
            [thread] {
                WaitForSingleObject(thread->handle.get(), INFINITE);
                thread->joined = true;
                return std::move(thread->result);
            },
    });
}

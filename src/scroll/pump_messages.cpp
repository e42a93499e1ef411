#include "scroll/pump_messages.h"

#include <windows.h>

#include <chrono>

#include "scroll/scroll_panel.h"

void pump_messages_for(uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Wakes for any message that arrived since the queue was last emptied, else at the deadline.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(remaining), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not ours to consume: the thread's outer loop must still see it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (SCROLL_PANEL_STATE && SCROLL_PANEL_STATE->run != ScrollRun::Running) return;
    }
}

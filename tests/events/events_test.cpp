#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "events/events.h"

// REPAINT_CTX is set once per process, so every test that needs the hook shares this one, and each test says what
// the hook does through ON_REPAINT. CTest runs every test in a process of its own; run together they still pass.
namespace {

std::atomic<int> REPAINTS{0};
std::atomic<int> WRONG_CONTEXTS{0};
std::atomic<void (*)()> ON_REPAINT{nullptr};
int HOOK_CONTEXT = 0;

void count_repaint(void* context) {
    if (context != &HOOK_CONTEXT) WRONG_CONTEXTS.fetch_add(1);
    REPAINTS.fetch_add(1);
    if (auto action = ON_REPAINT.load()) action();
}

void install_hook() { set_repaint_context({count_repaint, &HOOK_CONTEXT}); }

std::string status_text(const Event& event) {
    const auto* status = std::get_if<event::Status>(&event);
    return status ? status->text : "(not a status)";
}

}  // namespace

// Run on its own (as CTest does), this pushes before any hook exists, as start-up does.
TEST(EventQueue, EventsWaitForTheConsumerInPushOrder) {
    take_events();
    send_event(event::OpenSettings{});
    send_event(event::Error{"Tastatur"});
    send_event(event::HotkeyRecorded{std::nullopt});
    send_event(event::Captured{"20250314-093005-042", std::make_shared<RgbaBitmap>(), true});

    const std::vector<Event> taken = take_events();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<event::OpenSettings>(taken[0]));
    EXPECT_EQ(std::get<event::Error>(taken[1]).text, "Tastatur");
    EXPECT_FALSE(std::get<event::HotkeyRecorded>(taken[2]).hotkey);
    EXPECT_EQ(std::get<event::Captured>(taken[3]).id, "20250314-093005-042");
    EXPECT_TRUE(take_events().empty());
}

TEST(EventQueue, SecondRegistrationKeepsTheFirst) {
    install_hook();
    int other = 0;
    EXPECT_FALSE(set_repaint_context({[](void*) { FAIL() << "replaced hook called"; }, &other}));
    const int before = REPAINTS.load();
    send_event(event::Quit{});
    EXPECT_EQ(REPAINTS.load(), before + 1);
    take_events();
}

// The hook drains the queue from another thread while the pusher waits inside it: if the pusher still held the
// queue's lock, that drain could not finish in time (it finishes once the hook has returned).
TEST(EventQueue, RepaintIsRequestedAfterTheLockIsReleased) {
    install_hook();
    take_events();
    static std::atomic<bool> drained_in_time{false};
    static std::future<std::vector<Event>> drain;
    ON_REPAINT.store([] {
        drain = std::async(std::launch::async, [] { return take_events(); });
        drained_in_time = drain.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    send_event(event::Status{"fertig"});
    ON_REPAINT.store(nullptr);
    ASSERT_TRUE(drain.valid());
    EXPECT_TRUE(drained_in_time.load());
    EXPECT_EQ(drain.get().size(), 1u);  // the event was queued before the repaint was asked for
}

TEST(EventQueue, ConcurrentProducersKeepTheirOwnOrder) {
    install_hook();
    take_events();
    constexpr int PRODUCERS = 8;
    constexpr int PER_PRODUCER = 2000;
    const int repaints_before = REPAINTS.load();

    std::atomic<int> started{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([p, &started] {
            started.fetch_add(1);
            while (started.load() < PRODUCERS) std::this_thread::yield();
            for (int i = 0; i < PER_PRODUCER; ++i)
                send_event(event::Status{std::to_string(p) + ":" + std::to_string(i)});
        });
    }

    // The drainer runs while the producers push, as the GUI does frame by frame.
    std::vector<int> next(PRODUCERS, 0);
    int seen = 0;
    bool in_order = true;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen < PRODUCERS * PER_PRODUCER && std::chrono::steady_clock::now() < give_up) {
        for (const Event& event : take_events()) {
            const std::string text = status_text(event);
            const size_t colon = text.find(':');
            ASSERT_NE(colon, std::string::npos) << text;
            const int p = std::stoi(text.substr(0, colon));
            const int i = std::stoi(text.substr(colon + 1));
            ASSERT_TRUE(p >= 0 && p < PRODUCERS) << text;
            if (i != next[p]) in_order = false;
            next[p] = i + 1;
            ++seen;
        }
    }
    for (std::thread& producer : producers) producer.join();
    for (const Event& event : take_events()) ADD_FAILURE() << "left over: " << status_text(event);

    EXPECT_TRUE(in_order);
    EXPECT_EQ(seen, PRODUCERS * PER_PRODUCER);
    for (int p = 0; p < PRODUCERS; ++p) EXPECT_EQ(next[p], PER_PRODUCER) << "producer " << p;
    EXPECT_EQ(REPAINTS.load() - repaints_before, PRODUCERS * PER_PRODUCER);
    EXPECT_EQ(WRONG_CONTEXTS.load(), 0);
}

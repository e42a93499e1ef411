#include "events/events.h"

#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace {

struct EventQueue {
    std::mutex lock;
    std::vector<Event> events;
};

// Created at first use, by a pusher or the consumer, and never destroyed: detached threads may still push while
// the process ends, after static destructors have run.
EventQueue& event_queue() {
    static EventQueue* const EVENT_QUEUE = new EventQueue;
    return *EVENT_QUEUE;
}

// Set once on the main thread, read by every pusher; the pointee is never freed.
constinit std::atomic<const RepaintContext*> REPAINT_CTX{nullptr};

}  // namespace

bool set_repaint_context(RepaintContext context) {
    auto* fresh = new RepaintContext(context);
    const RepaintContext* expected = nullptr;
    if (REPAINT_CTX.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return true;
    delete fresh;
    return false;
}

void send_event(Event event) {
    EventQueue& queue = event_queue();
    try {
        std::lock_guard guard(queue.lock);
        queue.events.push_back(std::move(event));
    } catch (const std::bad_alloc&) {
        return;  // out of memory: the event is lost, the sender carries on
    }
    // Outside the lock: the toolkit takes locks of its own, and the frame it brings about takes this one.
    if (const RepaintContext* repaint = REPAINT_CTX.load(std::memory_order_acquire); repaint && repaint->request)
        repaint->request(repaint->context);
}

std::vector<Event> take_events() {
    EventQueue& queue = event_queue();
    std::vector<Event> taken;
    std::lock_guard guard(queue.lock);
    taken.swap(queue.events);
    return taken;
}

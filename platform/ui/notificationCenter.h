#pragma once
// The default notification centre: named notifications without payload. A
// receiver reads the current state from the document state itself; the
// object is only the sender, for receivers that ignore their own posts.
//
// Delivery:
// - `Delivery::MainThread` (the default): posted on the main thread outside a
//   drawn frame, the observer runs synchronously before post() returns;
//   posted from another thread, or inside a drawn frame, it runs later on the
//   main queue, never under the poster's locks.
// - `Delivery::PostingThread`: always synchronous on the posting thread, for
//   observers that hop to the main thread themselves.
// An observer removed before a queued delivery runs is not called.

#include <cstdint>
#include <functional>
#include <string>

namespace NotificationCenter {

struct Notification {
    std::string name;
    const void* object = nullptr;
};

enum class Delivery { MainThread, PostingThread };

using ObserverId = std::uint64_t;
using Handler = std::function<void(const Notification&)>;

// The owner groups observers for removeObservers(); it is never dereferenced.
ObserverId addObserver(const void* owner, const std::string& name, Handler handler,
                       Delivery delivery = Delivery::MainThread);
void removeObserver(ObserverId id);
void removeObservers(const void* owner);
void post(const std::string& name, const void* object = nullptr);
std::size_t observerCount(const std::string& name);

// Marks the current thread as drawing a frame while alive: posts made inside
// reach main-thread observers queued, after the frame.
class ScopedDrawnFrame {
public:
    ScopedDrawnFrame();
    ~ScopedDrawnFrame();
    ScopedDrawnFrame(const ScopedDrawnFrame&) = delete;
    ScopedDrawnFrame& operator=(const ScopedDrawnFrame&) = delete;
};

} // namespace NotificationCenter

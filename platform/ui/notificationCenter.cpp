/*
 * Keeps observers in one mutex-guarded registry keyed by ids that only increase. post copies the
 * matching observers under the lock, releases it, then either calls each handler at once or queues
 * it on the main queue. A queued handler runs only if its id is still registered when the block
 * runs. A thread-local depth counter raised by ScopedDrawnFrame forces main-thread deliveries to
 * be queued while a frame is drawn.
 */
#include "platform/ui/notificationCenter.h"

#include "platform/ui/mainQueue.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace NotificationCenter {

namespace {

struct Observer {
    ObserverId id;
    const void* owner;
    std::string name;
    Delivery delivery;
    // Shared so a delivery in progress keeps the handler alive after removal.
    std::shared_ptr<Handler> handler;
};

// nextId starts at 1 and is only incremented under the mutex, so no id is 0 or handed out twice.
struct Registry {
    std::mutex observersMutex;
    std::map<ObserverId, Observer> observers;
    ObserverId nextId = 1;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Per thread and nestable: deliveries run inline only when the depth is back at zero.
thread_local int drawnFrameDepth = 0;

// Holds the lock only for the lookup, so the queued handler itself runs unlocked.
bool isRegistered(ObserverId id) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.observersMutex);
    return reg.observers.count(id) != 0;
}

} // namespace

// Repeated owner and name pairs are separate registrations, and each is called on a post.
ObserverId addObserver(const void* owner, const std::string& name, Handler handler, Delivery delivery) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.observersMutex);
    const ObserverId id = reg.nextId++;
    reg.observers.emplace(id, Observer{id, owner, name, delivery, std::make_shared<Handler>(std::move(handler))});
    return id;
}

void removeObserver(ObserverId id) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.observersMutex);
    // Erasing an unknown id does nothing; a handler already running keeps its shared copy.
    reg.observers.erase(id);
}

void removeObservers(const void* owner) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.observersMutex);
    for (auto it = reg.observers.begin(); it != reg.observers.end();) {
        if (it->second.owner == owner) {
            it = reg.observers.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t observerCount(const std::string& name) {
    Registry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.observersMutex);
    std::size_t count = 0;
    for (const auto& entry : reg.observers) {
        if (entry.second.name == name) {
            ++count;
        }
    }
    return count;
}

// Matching observers are gathered in id order, which is registration order, and called in that
// order.
void post(const std::string& name, const void* object) {
    std::vector<Observer> matching;
    {
        Registry& reg = registry();
        std::lock_guard<std::mutex> lock(reg.observersMutex);
        // Works from a snapshot: an observer added by a handler is not called for this post, and
        // one removed by an earlier handler is still called inline.
        for (const auto& entry : reg.observers) {
            if (entry.second.name == name) {
                matching.push_back(entry.second);
            }
        }
    }
    const Notification note{name, object};
    // Decided once per post, from the posting thread and its drawn-frame depth.
    const bool inline_ok = MainQueue::isMainThread() && drawnFrameDepth == 0;
    // Handlers run with the registry unlocked: they may add or remove observers.
    for (const Observer& observer : matching) {
        if (observer.delivery == Delivery::PostingThread || inline_ok) {
            (*observer.handler)(note);
            continue;
        }
        // The block holds its own shared handler and a copy of the note, so it survives removal
        // and the end of post.
        MainQueue::async([id = observer.id, handler = observer.handler, note]() {
            if (isRegistered(id)) {
                (*handler)(note);
            }
        });
    }
}

ScopedDrawnFrame::ScopedDrawnFrame() {
    ++drawnFrameDepth;
}

ScopedDrawnFrame::~ScopedDrawnFrame() {
    --drawnFrameDepth;
}

} // namespace NotificationCenter

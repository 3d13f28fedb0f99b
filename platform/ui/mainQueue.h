#pragma once
// The main queue: blocks run on the GUI thread's event loop, in the order
// they were posted. Safe to call from any thread.
//
// Without a running application object (engine tools, plain unit tests)
// every block runs at once on the calling thread.

#include <functional>

class QObject;

namespace MainQueue {

bool isMainThread();
// Runs the block on the main thread after the current event.
void async(std::function<void()> block);
// The same, dropped when the context object is destroyed before it runs: for
// blocks that use a window or controller.
void async(QObject* context, std::function<void()> block);
// Runs the block on the main thread and returns when it has run; called on
// the main thread it runs inline (a queued wait there would deadlock).
void sync(const std::function<void()>& block);
// Single-shot timer on the main thread; seconds may be 0.
void after(double seconds, std::function<void()> block);

} // namespace MainQueue

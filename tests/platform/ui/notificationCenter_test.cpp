/*
 * Tests NotificationCenter's posting of named notifications to observers registered under an owner
 * pointer. Observers set to MainThread delivery are called inside post when it runs on the main
 * thread, and are queued to the main thread otherwise or during a drawn frame. Observers set to
 * PostingThread delivery run on the posting thread. Queued deliveries run only while the event
 * loop spins, which the tests do through QTRY and qWait. Each test removes its observers so later
 * tests see an empty registry.
 */
#include "platform/ui/notificationCenter.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// calls counts deliveries. onMain starts true and turns false if any delivery arrives on another
// thread.
struct Counter {
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{true};
};

// The counter is both the owner and the target. The main thread is captured when the observer is
// registered, which is on the test's own thread.
NotificationCenter::ObserverId observe(Counter& counter, const char* name,
                                       NotificationCenter::Delivery delivery = NotificationCenter::Delivery::MainThread) {
    QThread* mainThread = QThread::currentThread();
    return NotificationCenter::addObserver(&counter, name,
                                           [&counter, mainThread](const NotificationCenter::Notification&) {
                                               if (QThread::currentThread() != mainThread) {
                                                   counter.onMain = false;
                                               }
                                               ++counter.calls;
                                           },
                                           delivery);
}

} // namespace

TEST(NotificationCenter, PostOnTheMainThreadReachesObserversBeforeReturning) {
    Counter counter;
    observe(counter, "NOTE_SYNC");
    NotificationCenter::Notification received;
    NotificationCenter::addObserver(&counter, "NOTE_SYNC",
                                    [&](const NotificationCenter::Notification& note) { received = note; });
    // On the main thread both observers are called before post returns. The delivered notification
    // carries the name and the object pointer.
    NotificationCenter::post("NOTE_SYNC", &counter);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(received.name, "NOTE_SYNC");
    EXPECT_EQ(received.object, &counter);
    NotificationCenter::post("OTHER_NAME");
    EXPECT_EQ(counter.calls, 1);
    // Both observers were registered with &counter as owner, so one call removes both.
    NotificationCenter::removeObservers(&counter);
    EXPECT_EQ(NotificationCenter::observerCount("NOTE_SYNC"), 0u);
}

TEST(NotificationCenter, PostFromAWorkerReachesMainThreadObserversQueuedOnTheMainThread) {
    Counter mainObserver;
    Counter selfHopping;
    observe(mainObserver, "NOTE_WORKER");
    observe(selfHopping, "NOTE_WORKER", NotificationCenter::Delivery::PostingThread);
    std::thread worker([] { NotificationCenter::post("NOTE_WORKER"); });
    worker.join();
    // The self-hopping observer ran on the worker, before post() returned.
    EXPECT_EQ(selfHopping.calls, 1);
    EXPECT_FALSE(selfHopping.onMain);
    // Still zero because the queued delivery can only run once QTRY spins the event loop.
    EXPECT_EQ(mainObserver.calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(mainObserver.calls.load(), 1, 2000);
    EXPECT_TRUE(mainObserver.onMain);
    NotificationCenter::removeObservers(&mainObserver);
    NotificationCenter::removeObservers(&selfHopping);
}

TEST(NotificationCenter, PostInsideADrawnFrameIsDeliveredAfterTheFrame) {
    Counter counter;
    observe(counter, "NOTE_FRAME");
    {
        // While the frame is alive, posts are held back. They are queued for delivery after the
        // frame ends, not dropped.
        NotificationCenter::ScopedDrawnFrame frame;
        NotificationCenter::post("NOTE_FRAME");
        EXPECT_EQ(counter.calls, 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counter.calls.load(), 1, 2000);
    NotificationCenter::removeObservers(&counter);
}

TEST(NotificationCenter, ObserverRemovedBeforeAQueuedDeliveryIsNotCalled) {
    Counter counter;
    const NotificationCenter::ObserverId id = observe(counter, "NOTE_REMOVED");
    std::thread worker([] { NotificationCenter::post("NOTE_REMOVED"); });
    worker.join();
    // The observer is removed after the post is queued but before events are processed. qWait then
    // gives any stale delivery 50 ms to show itself.
    NotificationCenter::removeObserver(id);
    QTest::qWait(50);
    EXPECT_EQ(counter.calls, 0);
}

TEST(NotificationCenter, HandlerMayRemoveItselfWhileBeingDelivered) {
    NotificationCenter::ObserverId id = 0;
    int calls = 0;
    // id is captured by reference, so the handler sees the value assigned once addObserver
    // returns. The second post then finds no observer.
    id = NotificationCenter::addObserver(&calls, "NOTE_SELF_REMOVE", [&](const NotificationCenter::Notification&) {
        ++calls;
        NotificationCenter::removeObserver(id);
    });
    NotificationCenter::post("NOTE_SELF_REMOVE");
    NotificationCenter::post("NOTE_SELF_REMOVE");
    EXPECT_EQ(calls, 1);
}

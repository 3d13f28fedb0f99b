/*
 * Tests MainQueue's dispatch of blocks onto the Qt main thread. It covers async posting in order,
 * sync that runs inline on the main thread or blocks a worker until the main thread has run the
 * block, and delayed posting. The QTRY macros spin the event loop while they wait, which is what
 * lets queued blocks run during these tests.
 */
#include "platform/ui/mainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(MainQueue, AsyncBlocksRunAfterTheCurrentEventInPostingOrder) {
    std::vector<int> order;
    MainQueue::async([&] { order.push_back(1); });
    MainQueue::async([&] { order.push_back(2); });
    // The list is still empty here, which proves async only queues the block and does not run it
    // inline.
    EXPECT_TRUE(order.empty());
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(2), 2000);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainQueue, SyncOnTheMainThreadRunsInline) {
    bool ran = false;
    MainQueue::sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainQueue, SyncFromAWorkerWaitsForTheMainThreadToRunIt) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    QThread* mainThread = QThread::currentThread();
    std::thread worker([&] {
        MainQueue::sync([&] { ranOnMain = QThread::currentThread() == mainThread; });
        returned = true;
    });
    // The worker stays blocked inside sync until the main thread runs the block, and the main
    // thread only does so while QTRY spins events. Joining first would therefore wait until the
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 2000);
    worker.join();
    EXPECT_TRUE(ranOnMain.load());
}

TEST(MainQueue, DelayedBlockPostedFromAWorkerRunsOnTheMainThreadAfterItsDelay) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> ran{false};
    QThread* mainThread = QThread::currentThread();
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        MainQueue::after(0.15, [&] {
            ranOnMain = QThread::currentThread() == mainThread;
            ran = true;
        });
    });
    // The worker ends before the delay is over, so the posted block must outlive the thread that
    // posted it.
    worker.join();
    QTRY_VERIFY_WITH_TIMEOUT(ran.load(), 3000);
    // 140 rather than 150 allows for timer slack.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_TRUE(MainQueue::isMainThread());
}

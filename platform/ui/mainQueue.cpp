/*
 * Posts blocks to the application object's thread as queued invocations. Every entry point runs
 * the block inline when no QCoreApplication exists. after() goes through async so its timer is
 * created on the main thread.
 */
#include "platform/ui/mainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace MainQueue {

namespace {

QCoreApplication* application() {
    return QCoreApplication::instance();
}

} // namespace

// Without an application object every thread counts as main, which matches the inline fallback of
// the posting functions.
bool isMainThread() {
    QCoreApplication* app = application();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void async(std::function<void()> block) {
    QCoreApplication* app = application();
    if (app == nullptr) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void async(QObject* context, std::function<void()> block) {
    if (application() == nullptr) {
        block();
        return;
    }
    // A queued call on the context object is dropped by Qt when that object is destroyed before it
    // runs.
    QMetaObject::invokeMethod(context, std::move(block), Qt::QueuedConnection);
}

void sync(const std::function<void()>& block) {
    QCoreApplication* app = application();
    // A blocking queued call made from the main thread would wait on itself, so that case runs
    // inline.
    if (app == nullptr || isMainThread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, block, Qt::BlockingQueuedConnection);
}

void after(double seconds, std::function<void()> block) {
    QCoreApplication* app = application();
    if (app == nullptr) {
        block();
        return;
    }
    // Zero or negative seconds give 0 ms; 0.0015 s rounds to 2 ms.
    const int ms = seconds > 0.0 ? static_cast<int>(std::lround(seconds * 1000.0)) : 0;
    // A timer belongs to the thread that starts it: start it on the main thread.
    async([ms, block = std::move(block)]() mutable { QTimer::singleShot(ms, application(), std::move(block)); });
}

} // namespace MainQueue

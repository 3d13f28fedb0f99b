/*
 * Runs one work function on a worker thread, optionally while holding a draw lock, and reports to
 * the GUI thread by polling every 50 ms from a QTimer. The worker only writes atomics and the
 * result fields; poll reads the results once finished_ is set, joins the thread and delivers
 * onDone once for each start. waitForEnd delivers the end synchronously for callers that cannot
 * wait for the timer.
 */
#include "app/dialogs/ExportJob.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kJobPollMs = 50;
} // namespace

ExportJob::ExportJob(QObject* parent) : QObject(parent) {
    timer_ = new QTimer(this);
    timer_->setInterval(kJobPollMs);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { poll(); });
}

ExportJob::~ExportJob() {
    // The worker is cancelled and joined so it never outlives the object; onDone is not called
    // here.
    cancel();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ExportJob::start(std::timed_mutex* drawLock, Work work, std::function<void(float)> onProgress, Done onDone) {
    // A previous run is finished and its done delivered before the fields are reset for the new
    // one.
    waitForEnd();
    cancelled_ = false;
    finished_ = false;
    permille_ = 0;
    ok_ = false;
    why_.clear();
    onProgress_ = std::move(onProgress);
    onDone_ = std::move(onDone);
    running_ = true;
    worker_ = std::thread([this, drawLock, work = std::move(work)] {
        std::unique_lock<std::timed_mutex> lock;
        if (drawLock != nullptr) {
            // The worker blocks here until the draw lock is free, and it holds the lock until the
            // work returns.
            lock = std::unique_lock<std::timed_mutex>(*drawLock);
        }
        const Progress progress = [this](float fraction) {
            if (std::isfinite(fraction)) {
                // NaN and infinite values are ignored; others are clamped, e.g. 1.3 gives 1000 and
                // 0.4255 gives 425.
                permille_ = static_cast<int>(std::clamp(fraction, 0.f, 1.f) * 1000.f);
            }
            return !cancelled_.load();
        };
        std::string why;
        bool ok = false;
        // A cancel that arrives before the thread runs skips the work entirely.
        if (!cancelled_.load()) {
            ok = work(progress, why);
        }
        // Read by the GUI thread only after finished_ is seen.
        ok_ = ok && !cancelled_.load();
        why_ = why;
        finished_ = true;
    });
    timer_->start();
}

void ExportJob::poll() {
    if (!running_) {
        timer_->stop();
        return;
    }
    if (onProgress_) {
        onProgress_(static_cast<float>(permille_.load()) / 1000.f);
    }
    if (!finished_.load()) {
        return;
    }
    timer_->stop();
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = false;
    // The callback is taken out before it is called, so a start made from inside done keeps its
    // new callback.
    Done done = std::move(onDone_);
    onDone_ = nullptr;
    if (done) {
        done(ok_, cancelled_.load(), why_);
    }
}

void ExportJob::waitForEnd() {
    if (!running_) {
        return;
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    // After the join the run is known to be over, so poll delivers the end right away.
    finished_ = true;
    poll();
}

#pragma once
// Long export work started from a window: it runs on a worker thread that
// holds the animate view's draw lock for the whole job (the view skips its
// frames meanwhile, as during a bake), while the GUI stays live and shows
// progress. The document is changed only by the job while it runs; the
// window that started it is modal and offers only Cancel.
//
// Cancel is a flag the job's progress callback answers: the writers stop at
// their next report and leave earlier files as they were.

#include <QObject>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QTimer;

class ExportJob : public QObject {
public:
    // Answers false to cancel (the writers' progress callback).
    using Progress = std::function<bool(float fractionDone)>;
    // True when the job did all it had to; otherwise why in `why` (empty for a cancel).
    using Work = std::function<bool(const Progress& progress, std::string& why)>;
    // GUI thread, once the worker has ended.
    using Done = std::function<void(bool ok, bool cancelled, const std::string& why)>;

    explicit ExportJob(QObject* parent = nullptr);
    ~ExportJob() override;

    // GUI thread. drawLock may be null (no animate view). onProgress gets the
    // fraction now and then on the GUI thread.
    void start(std::timed_mutex* drawLock, Work work, std::function<void(float)> onProgress, Done onDone);
    // Any thread: the job stops at its next progress report.
    void cancel() { cancelled_ = true; }
    bool isRunning() const { return running_; }
    bool wasCancelled() const { return cancelled_.load(); }
    // GUI thread: waits for the worker and delivers its end now (tests, shutdown).
    void waitForEnd();

private:
    void poll();

    std::thread worker_;
    QTimer* timer_ = nullptr;
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> permille_{0};
    bool ok_ = false;
    std::string why_;
    std::function<void(float)> onProgress_;
    Done onDone_;
};

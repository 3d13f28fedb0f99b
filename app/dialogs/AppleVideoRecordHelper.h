#pragma once
// The recorder of the video post-processing window. A record pass streams
// its frames to one writer thread, which writes each as it arrives (numbered
// PNG images in a folder, an animated GIF or an H.264 movie), so a pass holds
// only a few frames at a time however long it is.
//
// The writer always reports its end through writeDone with a result: done,
// failed (no frames, an output that cannot be made or written) or cancelled.
// A failed or cancelled write leaves no half-written file: the GIF and the
// movie go to a temporary name that only a finished write renames, and the
// images written so far are removed.
//
// The writer is owned and joined (by cancelWriting, the next beginFrames and
// the destructor): no frame is freed while it may still read it.
#include "app/modules/VXVideoOutputHelper.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class bitmap_image;

class AppleVideoRecordHelper : public VXVideoOutputHelper {
public:
    // Frames the module may be ahead of the writer before addFrame waits.
    static constexpr size_t kMaxQueuedFrames = 4;

    // The host's file choosers: the output for an export mode, the reference image.
    AppleVideoRecordHelper(std::function<void(int)> outputChooser, std::function<void()> referenceChooser);
    ~AppleVideoRecordHelper() override;
    AppleVideoRecordHelper(const AppleVideoRecordHelper&) = delete;
    AppleVideoRecordHelper& operator=(const AppleVideoRecordHelper&) = delete;

    void beginFrames(float startFrame, float endFrame) override;
    void startWriting(float endTime) override;
    void freeFrames() override;
    void addFrame(int width, int height, const uint8_t* pixels) override;
    // The same for a frame already upright (row 0 at the top); false when
    // nobody will write it (the writer ended, failed or was stopped).
    bool addUprightFrame(std::unique_ptr<bitmap_image> frame);
    void showOutputFileDialog(const std::string& text, int exportMode) override;
    void showReferenceFileDialog() override;
    void cancelWriting() override;
    std::string getWriteFailure() const override;

    // Frames handed over since the pass began, frames the writer has written,
    // and the most that were ever waiting at once.
    size_t framesAdded() const;
    int framesWritten() const { return written.load(); }
    size_t peakQueuedFrames() const;
    // Frames still held (waiting for the writer).
    size_t queuedFrames() const;

private:
    void writerLoop(int mode, std::string path);
    void endWrite(WriteResult result, const std::string& why);
    void joinWriter();

    std::function<void(int)> outputChooser;
    std::function<void()> referenceChooser;

    std::thread writer;
    mutable std::mutex queueMutex;
    std::condition_variable queueChanged;
    // Guarded by queueMutex.
    std::deque<std::unique_ptr<bitmap_image>> queue;
    bool inputClosed = false;
    bool writerEnded = true;
    size_t added = 0;
    size_t peakQueued = 0;
    std::string failure;

    std::atomic<int> written{0};
};

#pragma once
// The recorder of the video post-processing module, as the module sees it:
// the host implements it, takes the processed frames of a record pass,
// writes them in the background and reports how far it got. The frames
// stream to the writer while the pass runs; none is kept after it wrote it.
#include <atomic>
#include <cstdint>
#include <string>

class VXVideoOutputHelper {
public:
    // How a write ended; kNone while none has ended since the last begin.
    enum class WriteResult { kNone, kDone, kFailed, kCancelled };

    virtual ~VXVideoOutputHelper() = default;

    // A new pass: anything left of an earlier one is dropped and the writer
    // for exportMode and outputPath starts, waiting for frames.
    virtual void beginFrames(float startFrame, float endFrame) = 0;
    // No more frames come: the writer finishes the output and then reports
    // its end through writeDone (always, whether it worked or not).
    virtual void startWriting(float endTime) = 0;
    // Releases whatever frames are still held; the writer has ended.
    virtual void freeFrames() = 0;
    // Rows bottom first, RGBA; copied, the caller keeps its buffer. May wait
    // while the writer is behind, so that only a few frames are ever held.
    virtual void addFrame(int width, int height, const uint8_t* pixels) = 0;
    virtual void showOutputFileDialog(const std::string& text, int exportMode) = 0;
    virtual void showReferenceFileDialog() = 0;
    // Stops the writer and returns once it has ended; a half-written output
    // is removed and the write reports kCancelled. Nothing to do when no
    // writer runs.
    virtual void cancelWriting() = 0;

    WriteResult getWriteResult() const { return writeResult.load(); }
    // Why a failed write failed.
    virtual std::string getWriteFailure() const { return {}; }

    // Written by the writer thread, read by the module once a frame.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> writeDone{false};
    std::atomic<int> writeProgress{0};
    std::atomic<WriteResult> writeResult{WriteResult::kNone};
    // Set on the module's thread before a pass begins; the writer takes a
    // copy when it starts.
    std::string outputPath;
    // 0 PNG images in a folder, 1 GIF, 2 movie.
    int exportMode = 0;
};

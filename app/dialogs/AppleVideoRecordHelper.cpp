/*
 * Writes recorded frames to a PNG folder, an animated GIF or a movie on a background writer
 * thread. beginFrames cancels any earlier writer, resets the shared state and starts writerLoop.
 * addFrame and addUprightFrame push frames into a bounded queue guarded by queueMutex, blocking
 * while kMaxQueuedFrames are waiting, and startWriting closes the input so the writer drains the
 * rest and finishes. writerLoop writes frames in order through a frameSink chosen by export mode
 * and reports through endWrite, which records the result and wakes any blocked producer.
 * cancelWriting stops and joins the writer; freeFrames joins it only once it has ended.
 */
#include "app/dialogs/AppleVideoRecordHelper.h"

#include "EngineCore/export/gifAnimationWriter.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "platform/image/appleImage.h"
#include "platform/video/movieWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

// Two hundredths of a second per frame is 0.02 s, which is 50 frames per second.
constexpr uint32_t kGifDelay = 2; // hundredths of a second
constexpr int kGifDepth = 8;
constexpr int kMovieFramesPerSecond = 60;

// Where the writer puts frames as they come. The first frame fixes the size
// of a GIF or a movie; discard() removes whatever was written.
class frameSink {
public:
    virtual ~frameSink() = default;
    // False with the reason when the frame cannot be written.
    virtual bool write(const bitmap_image& frame, size_t index, std::string& why) = 0;
    virtual bool finish(std::string& why) = 0;
    virtual void discard() = 0;
};

class pngSequenceSink : public frameSink {
public:
    explicit pngSequenceSink(std::string folderIn) : folder(std::move(folderIn)) {}
    bool write(const bitmap_image& frame, size_t index, std::string& why) override {
        char name[32];
        // Zero-padded to five digits, so index 7 becomes /Image_00007.png. 32 bytes hold the
        // 7-character prefix, the 20 digits of the largest size_t, .png and the terminator.
        std::snprintf(name, sizeof(name), "/Image_%05zu.png", index);
        const std::string path = folder + name;
        if (!writeApplePNG(path, frame.getData(), frame.getWidth(), frame.getHeight())) {
            why = "Could not write " + path;
            return false;
        }
        // Recorded so that discard removes only the files this sink wrote.
        files.push_back(path);
        return true;
    }
    bool finish(std::string&) override { return true; }
    void discard() override {
        // Errors are ignored, so a file that is already gone does not stop the removal of the
        // rest.
        std::error_code ignored;
        for (const std::string& path : files) {
            std::filesystem::remove(path, ignored);
        }
        files.clear();
    }

private:
    std::string folder;
    std::vector<std::string> files;
};

class gifSink : public frameSink {
public:
    explicit gifSink(std::string pathIn) : path(std::move(pathIn)) {}
    bool write(const bitmap_image& frame, size_t index, std::string& why) override {
        // The file is opened on frame 0 with that frame's size. Every later frame passes its own
        // size to the writer.
        if (index == 0 && !openGifAnimation(writer.get(), path, frame.getWidth(), frame.getHeight(), kGifDelay)) {
            why = "Could not create " + path;
            return false;
        }
        if (!addGifAnimationFrame(writer.get(), frame.getData(), frame.getWidth(), frame.getHeight(), kGifDelay,
                                  kGifDepth, false)) {
            why = "Could not write frame " + std::to_string(index) + " to " + path;
            return false;
        }
        return true;
    }
    bool finish(std::string& why) override {
        if (!closeGifAnimation(writer.get())) {
            why = "Could not finish " + path;
            return false;
        }
        return true;
    }
    // The temporary file goes with the writer.
    void discard() override { writer = std::make_unique<gifAnimationWriter>(); }

private:
    std::string path;
    std::unique_ptr<gifAnimationWriter> writer = std::make_unique<gifAnimationWriter>();
};

class movieSink : public frameSink {
public:
    explicit movieSink(std::string pathIn) : path(std::move(pathIn)) {}
    bool write(const bitmap_image& frame, size_t index, std::string& why) override {
        if (index == 0 && !movie->open(path, frame.getWidth(), frame.getHeight(), kMovieFramesPerSecond)) {
            why = "Could not create " + path;
            return false;
        }
        if (!movie->appendFrame(frame.getData(), frame.getWidth(), frame.getHeight())) {
            why = "Could not write frame " + std::to_string(index) + " to " + path;
            return false;
        }
        return true;
    }
    bool finish(std::string& why) override {
        if (!movie->finish()) {
            why = "Could not finish " + path;
            return false;
        }
        return true;
    }
    // An unfinished movie's temporary file goes with the writer.
    void discard() override { movie = std::make_unique<movieWriter>(); }

private:
    std::string path;
    std::unique_ptr<movieWriter> movie = std::make_unique<movieWriter>();
};

// Mode 0 writes PNGs into an existing folder, mode 1 a GIF and mode 2 a movie. An empty path or
// any other mode fails with a reason.
std::unique_ptr<frameSink> makeSink(int mode, const std::string& path, std::string& why) {
    if (path.empty()) {
        why = "No output path was chosen.";
        return nullptr;
    }
    switch (mode) {
    case 0: {
        std::error_code error;
        if (!std::filesystem::is_directory(path, error)) {
            why = "The output folder " + path + " does not exist.";
            return nullptr;
        }
        return std::make_unique<pngSequenceSink>(path);
    }
    case 1:
        return std::make_unique<gifSink>(path);
    case 2:
        return std::make_unique<movieSink>(path);
    default:
        why = "Unknown export kind " + std::to_string(mode) + ".";
        return nullptr;
    }
}

} // namespace

AppleVideoRecordHelper::AppleVideoRecordHelper(std::function<void(int)> outputChooserIn,
                                               std::function<void()> referenceChooserIn)
    : outputChooser(std::move(outputChooserIn)), referenceChooser(std::move(referenceChooserIn)) {}

AppleVideoRecordHelper::~AppleVideoRecordHelper() {
    cancelWriting();
}

// The two times are not used. Any writer still running is cancelled and joined before the state is
// reset.
void AppleVideoRecordHelper::beginFrames(float, float) {
    cancelWriting();
    {
        std::lock_guard<std::mutex> held(queueMutex);
        queue.clear();
        inputClosed = false;
        writerEnded = false;
        added = 0;
        peakQueued = 0;
        failure.clear();
    }
    written = 0;
    writeProgress = 0;
    writeResult = WriteResult::kNone;
    writeDone = false;
    stopRequested = false;
    // The writer takes its own copies of exportMode and outputPath, so changing them later does
    // not affect this recording.
    writer = std::thread(&AppleVideoRecordHelper::writerLoop, this, exportMode, outputPath);
}

// Only closes the input. The writer keeps going until every queued frame is written and then
// finishes the output.
void AppleVideoRecordHelper::startWriting(float) {
    {
        std::lock_guard<std::mutex> held(queueMutex);
        inputClosed = true;
    }
    queueChanged.notify_all();
}

void AppleVideoRecordHelper::addFrame(int width, int height, const uint8_t* pixels) {
    if (!pixels || width <= 0 || height <= 0) {
        return;
    }
    // Stored upright: the module's rows come bottom first.
    auto frame = std::make_unique<bitmap_image>(width, height);
    const size_t rowBytes = frame->getRowBytes();
    for (int row = 0; row < height; ++row) {
        // Each destination row copies the mirrored source row, using the bitmap's row length as
        // the source stride. For a height of 3, row 0 comes from source row 2 and row 2 from
        // source row 0.
        std::memcpy(frame->getRow(row), pixels + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    }
    addUprightFrame(std::move(frame));
}

bool AppleVideoRecordHelper::addUprightFrame(std::unique_ptr<bitmap_image> frame) {
    if (!frame) {
        return false;
    }
    std::unique_lock<std::mutex> held(queueMutex);
    // Blocks while the queue is full. It wakes when the writer takes a frame, the writer ends, a
    // stop is requested or the input closes.
    queueChanged.wait(held, [this] {
        return queue.size() < kMaxQueuedFrames || writerEnded || stopRequested.load() || inputClosed;
    });
    if (writerEnded || stopRequested.load() || inputClosed) {
        return false; // nobody will write it
    }
    queue.push_back(std::move(frame));
    ++added;
    // Highest queue length seen during this recording.
    peakQueued = std::max(peakQueued, queue.size());
    held.unlock();
    queueChanged.notify_all();
    return true;
}

void AppleVideoRecordHelper::writerLoop(int mode, std::string path) {
    std::string why;
    std::unique_ptr<frameSink> sink = makeSink(mode, path, why);
    if (!sink) {
        endWrite(WriteResult::kFailed, why);
        return;
    }
    size_t index = 0;
    for (;;) {
        std::unique_ptr<bitmap_image> frame;
        size_t total = 0;
        bool closed = false;
        {
            std::unique_lock<std::mutex> held(queueMutex);
            queueChanged.wait(held, [this] { return stopRequested.load() || !queue.empty() || inputClosed; });
            // A stop wins over frames still waiting; they are discarded below.
            if (stopRequested.load()) {
                break;
            }
            if (queue.empty()) {
                break; // input closed and everything written
            }
            frame = std::move(queue.front());
            queue.pop_front();
            // Snapshots taken under the lock. The progress uses them once the input is closed and
            // the total can no longer grow.
            total = added;
            closed = inputClosed;
        }
        // Wakes a producer blocked on a full queue now that a slot is free.
        queueChanged.notify_all();
        if (!sink->write(*frame, index, why)) {
            sink->discard();
            endWrite(WriteResult::kFailed, why);
            return;
        }
        ++index;
        written = static_cast<int>(index);
        // Progress shows only after the input closes. For example, with 30 frames in total,
        // writing the 15th gives 50.
        if (closed && total > 0) {
            writeProgress = static_cast<int>(static_cast<float>(index) / static_cast<float>(total) * 100.f);
        }
    }
    if (stopRequested.load()) {
        sink->discard();
        endWrite(WriteResult::kCancelled, "");
        return;
    }
    // The input closed before any frame arrived.
    if (index == 0) {
        sink->discard();
        endWrite(WriteResult::kFailed, "No frames were recorded.");
        return;
    }
    if (!sink->finish(why)) {
        sink->discard();
        endWrite(WriteResult::kFailed, why);
        return;
    }
    writeProgress = 100;
    endWrite(WriteResult::kDone, "");
}

void AppleVideoRecordHelper::endWrite(WriteResult result, const std::string& why) {
    if (result == WriteResult::kFailed) {
        std::cout << "ERROR! AppleVideoRecordHelper::writerLoop() - " << why << std::endl;
        // Nothing more is written: frames still coming are dropped.
        stopRequested = true;
    }
    {
        std::lock_guard<std::mutex> held(queueMutex);
        failure = why;
        writerEnded = true;
        queue.clear();
    }
    // The result and the done flag are set after writerEnded, outside the lock.
    writeResult = result;
    writeDone = true;
    queueChanged.notify_all();
}

void AppleVideoRecordHelper::joinWriter() {
    if (writer.joinable()) {
        writer.join();
    }
}

void AppleVideoRecordHelper::cancelWriting() {
    // With no writer running, there is nothing to stop or clear.
    if (!writer.joinable()) {
        return;
    }
    stopRequested = true;
    {
        // Taken so that the writer cannot miss the wake-up between its check
        // and its wait.
        std::lock_guard<std::mutex> held(queueMutex);
    }
    queueChanged.notify_all();
    joinWriter();
    // Clears any frames left after the join.
    std::lock_guard<std::mutex> held(queueMutex);
    queue.clear();
}

void AppleVideoRecordHelper::freeFrames() {
    bool ended = false;
    {
        std::lock_guard<std::mutex> held(queueMutex);
        ended = writerEnded;
        // Acts only when the writer has reported its end, so a running export is never blocked on
        // or emptied here.
        if (ended) {
            queue.clear();
        }
    }
    if (ended) {
        joinWriter();
    }
}

// The suggested name is not used; the chooser callback receives only the mode.
void AppleVideoRecordHelper::showOutputFileDialog(const std::string&, int mode) {
    if (outputChooser) {
        outputChooser(mode);
    }
}

void AppleVideoRecordHelper::showReferenceFileDialog() {
    if (referenceChooser) {
        referenceChooser();
    }
}

std::string AppleVideoRecordHelper::getWriteFailure() const {
    // The failure text is written under queueMutex in endWrite, so it is read under the same lock.
    std::lock_guard<std::mutex> held(queueMutex);
    return failure;
}

size_t AppleVideoRecordHelper::framesAdded() const {
    std::lock_guard<std::mutex> held(queueMutex);
    return added;
}

size_t AppleVideoRecordHelper::peakQueuedFrames() const {
    std::lock_guard<std::mutex> held(queueMutex);
    return peakQueued;
}

size_t AppleVideoRecordHelper::queuedFrames() const {
    std::lock_guard<std::mutex> held(queueMutex);
    return queue.size();
}

#pragma once
// Writers of rendered animation frames: a PNG sprite sheet, a numbered PNG
// sequence, a looping animated GIF and an H.264 QuickTime movie.
//
// Each recorder runs synchronously on its caller's thread (the export windows
// call it from a worker or detached thread), reports progress after every
// frame and stops early when the receiver asks it to; a stop still completes
// the output with the frames written so far. Frames are RGBA8 buffers, rows
// top to bottom, premultiplied by alpha; the recorders only read them.
//
// Every recorder returns false, after printing the reason, when its output
// could not be written completely. Each file is written to a temporary name
// and renamed, so a failure leaves no partial file (a PNG sequence keeps the
// frames written before the failing one).

#include <memory>
#include <string>
#include <vector>

class bitmap_image;

// Told about each written frame; may ask the recorder to stop.
class recordProgressReceiver {
public:
    virtual ~recordProgressReceiver() = default;
    virtual bool shouldStopRecord() = 0;
    // percent: int(frame index / frame count x 100); done on the last frame.
    virtual void recordProgress(int percent, bool done) = 0;
};

using recordFrameList = std::vector<std::shared_ptr<bitmap_image>>;

// Frames are placed left to right in rows of cells (cellWidth + 2 x padding
// wide), each drawn scaled into its cell's inner rectangle; drawing is y up,
// so the first row of frames lies at the bottom of the image. With
// powerOfTwo both sides are raised to powers of two, and rows then wrap at the
// wider sheet.
bool recordSpriteSheet(const recordFrameList& frames, int cellWidth, int cellHeight, int columns, bool powerOfTwo,
                       const std::string& outputPath, float padding, recordProgressReceiver* progress);

// outputFolder + "/Image_" + index padded to at least five digits + ".png";
// width and height are not used (each file has its frame's size).
bool recordPNGSequence(const recordFrameList& frames, int width, int height, const std::string& outputFolder,
                       recordProgressReceiver* progress);

// 2/100 s a frame, 256-entry tables, looping forever. Every frame must be
// width x height.
bool recordGif(const recordFrameList& frames, int width, int height, bool dither, const std::string& outputPath,
               recordProgressReceiver* progress);

// 1/60 s a frame from time 0. Every frame must be width x height. Returns
// once the movie file is finished.
bool recordQuickTimeMovie(const recordFrameList& frames, int width, int height, const std::string& outputPath,
                          recordProgressReceiver* progress);

/*
 * Turns a list of rendered RGBA frames into a sprite sheet, a numbered PNG series, an animated GIF
 * or a movie. The sheet composites every frame, scaled, into one bitmap and saves it as one PNG.
 * The GIF and movie recorders pass each frame's pixels unchanged to gifAnimationWriter or
 * movieWriter, after checking its size against the output. Every recorder walks the frames in
 * order and calls frameWritten after each one, which reports progress and can end the loop early;
 * the output is then still finished with the frames done so far.
 */
#include "EngineCore/export/frameRecorders.h"

#include "EngineCore/export/gifAnimationWriter.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "platform/image/appleImage.h"
#include "platform/video/movieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

// Given to openGifAnimation as well as to each frame; a nonzero delay there also makes the writer
// add the loop-forever block.
constexpr uint32_t kGifDelay = 2; // hundredths of a second
constexpr int kGifDepth = 8;
constexpr int kMovieFramesPerSecond = 60;
// libpng's default limit on either side of an image it writes.
constexpr double kMaxSheetSide = 1000000.0;

// Runs after frame i of n has been written. False when the receiver asks to
// stop (that frame is then not reported).
bool frameWritten(recordProgressReceiver* progress, size_t i, size_t n)
{
    // With no receiver the recorder never stops early and reports nothing.
    if (!progress) {
        return true;
    }
    // The stop request is checked before reporting, so the frame that triggers the stop is written
    // but never reported.
    if (progress->shouldStopRecord()) {
        return false;
    }
    // Worked numbers: with n = 4, frame i = 2 reports 50; the last frame, i = 3, reports 75 with
    // done set, so 100 is never sent.
    const int percent = static_cast<int>(static_cast<float>(i) / static_cast<float>(n) * 100.0f);
    progress->recordProgress(percent, i + 1 >= n);
    return true;
}

// A null frame is printed as 0 x 0 and always fails.
bool frameHasSize(const std::shared_ptr<bitmap_image>& frame, int width, int height, const char* who)
{
    if (frame && frame->getWidth() == width && frame->getHeight() == height) {
        return true;
    }
    std::cout << "ERROR! " << who << "() - A frame of " << (frame ? frame->getWidth() : 0) << " x "
              << (frame ? frame->getHeight() : 0) << " does not fit the " << width << " x " << height << " output"
              << std::endl;
    return false;
}

// Bilinear sample of a premultiplied frame at (u, v) in pixel units, pixel
// centres at whole numbers; edges clamp.
void sampleBilinear(const bitmap_image& frame, float u, float v, float out[4])
{
    const int w = frame.getWidth();
    const int h = frame.getHeight();
    // Clamping keeps every neighbour inside the frame: at u = w - 1, x0 and x1 are both w - 1 and
    // fx is 0.
    u = std::clamp(u, 0.0f, static_cast<float>(w - 1));
    v = std::clamp(v, 0.0f, static_cast<float>(h - 1));
    const int x0 = static_cast<int>(u);
    const int y0 = static_cast<int>(v);
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const float fx = u - static_cast<float>(x0);
    const float fy = v - static_cast<float>(y0);
    const unsigned char* a = frame.getRow(y0) + x0 * 4;
    const unsigned char* b = frame.getRow(y0) + x1 * 4;
    const unsigned char* c = frame.getRow(y1) + x0 * 4;
    const unsigned char* d = frame.getRow(y1) + x1 * 4;
    for (int k = 0; k < 4; ++k) {
        const float top = a[k] + (b[k] - a[k]) * fx;
        const float bottom = c[k] + (d[k] - c[k]) * fx;
        out[k] = top + (bottom - top) * fy;
    }
}

// Draws the frame scaled into the rectangle (x, y, w, h) of the sheet, given
// y up from the sheet's bottom edge, compositing source-over in premultiplied
// space. A pixel belongs to the rectangle when its centre does.
void drawFrame(bitmap_image& sheet, const bitmap_image& frame, float x, float y, float w, float h)
{
    if (frame.getWidth() <= 0 || frame.getHeight() <= 0 || w <= 0.0f || h <= 0.0f) {
        return;
    }
    const int sheetW = sheet.getWidth();
    const int sheetH = sheet.getHeight();
    const float scaleX = static_cast<float>(frame.getWidth()) / w;
    const float scaleY = static_cast<float>(frame.getHeight()) / h;
    const float top = y + h; // the frame's first row lies here
    // Sheet rows count down from the top, so y-up height Y lies at row sheetH - Y; for sheetH =
    // 100, y = 10, h = 20 the rows scanned are 70 to 89.
    const int rowFirst = std::max(0, static_cast<int>(std::floor(static_cast<float>(sheetH) - top)));
    const int rowLast = std::min(sheetH, static_cast<int>(std::ceil(static_cast<float>(sheetH) - y)));
    const int colFirst = std::max(0, static_cast<int>(std::floor(x)));
    const int colLast = std::min(sheetW, static_cast<int>(std::ceil(x + w)));
    for (int row = rowFirst; row < rowLast; ++row) {
        // The centre of row 70 in that example is at yUp 29.5, inside [10, 30), so the row is
        // drawn; rows whose centre falls outside are skipped.
        const float yUp = static_cast<float>(sheetH - row) - 0.5f;
        if (yUp < y || yUp >= top) {
            continue;
        }
        // Measured down from the frame's top: yUp 29.5 with scaleY 1 gives v = 0, the frame's
        // first row.
        const float v = (top - yUp) * scaleY - 0.5f;
        unsigned char* dst = sheet.getRow(row);
        for (int col = colFirst; col < colLast; ++col) {
            const float xc = static_cast<float>(col) + 0.5f;
            if (xc < x || xc >= x + w) {
                continue;
            }
            float s[4];
            sampleBilinear(frame, (xc - x) * scaleX - 0.5f, v, s);
            unsigned char* d = dst + col * 4;
            // Premultiplied source-over: result = source + destination x (1 - source alpha); the +
            // 0.5 below rounds to the nearest byte.
            const float keep = 1.0f - s[3] / 255.0f;
            for (int k = 0; k < 4; ++k) {
                const float value = s[k] + d[k] * keep;
                d[k] = static_cast<unsigned char>(std::clamp(value + 0.5f, 0.0f, 255.0f));
            }
        }
    }
}

float nextPowerOfTwo(float value)
{
    // Rounds up to a power of two: 268 gives 512, while 256 stays 256; 0 gives 0.
    return std::exp2(std::ceil(std::log2(value)));
}

std::string sequenceFileName(const std::string& folder, size_t index)
{
    char digits[32];
    // Indices from 100000 on simply take more digits.
    std::snprintf(digits, sizeof(digits), "%05zu", index);
    return folder + "/Image_" + digits + ".png";
}

} // namespace

bool recordSpriteSheet(const recordFrameList& frames, int cellWidth, int cellHeight, int columns, bool powerOfTwo,
                       const std::string& outputPath, float padding, recordProgressReceiver* progress)
{
    // Any earlier file at the path is removed first, so a failed run leaves none behind.
    std::remove(outputPath.c_str());
    const size_t n = frames.size();
    if (columns < 1 || cellWidth <= 0 || cellHeight <= 0) {
        std::cout << "ERROR! recordSpriteSheet() - Cannot lay out cells of " << cellWidth << " x " << cellHeight
                  << " in " << columns << " columns" << std::endl;
        return false;
    }
    int rows = 1;
    size_t usedColumns = n;
    // For 10 frames in 4 columns: 3 rows of 4. For 3 frames in 4 columns: 1 row, only 3 cells
    // wide.
    if (n > static_cast<size_t>(columns)) {
        rows = static_cast<int>(std::ceil(static_cast<float>(n) / static_cast<float>(columns)));
        usedColumns = static_cast<size_t>(columns);
    }
    const float stepX = static_cast<float>(cellWidth) + 2.0f * padding;
    const float stepY = static_cast<float>(cellHeight) + 2.0f * padding;
    // Fractional padding is truncated away here: cells of 64 with padding 1.5 step 67, so 4
    // columns make 268, and powerOfTwo makes that 512.
    float sheetW = std::trunc(static_cast<float>(usedColumns) * stepX);
    float sheetH = std::trunc(static_cast<float>(rows) * stepY);
    if (powerOfTwo) {
        sheetW = nextPowerOfTwo(sheetW);
        sheetH = nextPowerOfTwo(sheetH);
    }
    // Written negated so NaN sides also fail; an empty frame list gives a side of 0 and is
    // rejected here.
    if (!(sheetW >= 1.0f && sheetH >= 1.0f && sheetW <= kMaxSheetSide && sheetH <= kMaxSheetSide)) {
        std::cout << "ERROR! recordSpriteSheet() - Cannot make a sheet of " << sheetW << " x " << sheetH
                  << " for " << n << " frames: " << outputPath << std::endl;
        return false;
    }

    bitmap_image sheet(static_cast<int32_t>(sheetW), static_cast<int32_t>(sheetH)); // transparent
    float x = 0.0f;
    float y = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        // A row wraps when the next cell would cross the sheet's edge; on the 512-wide example
        // sheet 7 cells of 67 fit, since 469 + 67 passes 512.
        if (x + stepX > sheetW) {
            x = 0.0f;
            y += stepY;
        }
        // A null frame leaves its cell transparent but still takes its place.
        if (frames[i]) {
            drawFrame(sheet, *frames[i], x + padding, y + padding, static_cast<float>(cellWidth),
                      static_cast<float>(cellHeight));
        }
        // An early stop still saves the sheet with the cells drawn so far.
        if (!frameWritten(progress, i, n)) {
            break;
        }
        x += stepX;
    }
    return writeApplePNG(outputPath, sheet.getData(), sheet.getWidth(), sheet.getHeight());
}

bool recordPNGSequence(const recordFrameList& frames, int /*width*/, int /*height*/, const std::string& outputFolder,
                       recordProgressReceiver* progress)
{
    const size_t n = frames.size();
    for (size_t i = 0; i < n; ++i) {
        const bitmap_image* frame = frames[i].get();
        const std::string path = sequenceFileName(outputFolder, i);
        // A null frame or a failed write ends the series; the files already written stay.
        if (!frame || !writeApplePNG(path, frame->getData(), frame->getWidth(), frame->getHeight())) {
            std::cout << "ERROR! recordPNGSequence() - Stopped at frame " << i << ": " << path << std::endl;
            return false;
        }
        if (!frameWritten(progress, i, n)) {
            break;
        }
    }
    return true;
}

bool recordGif(const recordFrameList& frames, int width, int height, bool dither, const std::string& outputPath,
               recordProgressReceiver* progress)
{
    std::remove(outputPath.c_str());
    gifAnimationWriter writer;
    // openGifAnimation prints its own reason on failure.
    if (!openGifAnimation(&writer, outputPath, width, height, kGifDelay)) {
        return false;
    }
    // The writer reads width x height pixels of every frame; a smaller frame
    // would be read past its end.
    std::vector<const uint8_t*> pixels;
    // Every frame is checked before any is encoded, so a bad frame anywhere writes no GIF at all.
    for (const auto& frame : frames) {
        if (!frameHasSize(frame, width, height, "recordGif")) {
            return false; // the writer's temporary file goes with it
        }
        pixels.push_back(frame->getData());
    }
    const size_t n = frames.size();
    if (!addGifAnimationFrames(&writer, pixels, width, height, kGifDelay, kGifDepth, dither,
                               [&](size_t i) { return frameWritten(progress, i, n); })) {
        return false;
    }
    return closeGifAnimation(&writer);
}

bool recordQuickTimeMovie(const recordFrameList& frames, int width, int height, const std::string& outputPath,
                          recordProgressReceiver* progress)
{
    std::remove(outputPath.c_str());
    movieWriter movie;
    if (!movie.open(outputPath, width, height, kMovieFramesPerSecond)) {
        return false;
    }
    const size_t n = frames.size();
    for (size_t i = 0; i < n; ++i) {
        // The size check runs first, so appendFrame is reached only with a non-null frame of the
        // output's size.
        if (!frameHasSize(frames[i], width, height, "recordQuickTimeMovie") ||
            !movie.appendFrame(frames[i]->getData(), width, height)) {
            return false; // the unfinished movie is discarded with the writer
        }
        if (!frameWritten(progress, i, n)) {
            break;
        }
    }
    // Runs after an early stop too, so the movie keeps the frames appended so far.
    return movie.finish();
}

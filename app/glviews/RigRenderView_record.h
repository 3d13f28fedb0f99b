#pragma once
// What the animate view keeps while it records frames for rendered output,
// and the arithmetic of a recording (sizes, times, upright images), kept
// apart so that it can be checked without a GL context.

#include "app/shell/ShellViewInterfaces.h"

#include <glm/vec4.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class bitmap_image;
class renderOffScreenObject;

namespace RigRecord {

// The box made square about its centre: the shorter side takes the longer's length.
glm::vec4 squareBox(const glm::vec4& box);
// The image size for a frame of frameWidth x frameHeight whose longer side
// gets the resolution (the other rounded up). False when the resolution is
// below 1 or the frame has no area (a character that does not move out of a
// point, or a view of no size).
bool imageSize(int resolution, float frameWidth, float frameHeight, int& width, int& height);
// The animation times recorded: start, start + step, ... while at most end;
// one time when start is past end. Empty for a step below a small positive
// amount or one that is not a number.
std::vector<float> frameTimes(int startFrame, int endFrame, float timeDelta);
// An upright image (row 0 at the top) of a read-back whose rows come bottom
// first; mirrored left to right on request.
std::unique_ptr<bitmap_image> uprightImage(const uint8_t* bottomFirst, int width, int height, bool mirror);

} // namespace RigRecord

struct RigRecordState {
    RigRecordState();
    ~RigRecordState();
    std::atomic<bool> should_record{false};
    bool should_mirror_y_record = false;
    bool record_with_focus = true;
    // The times still to record, from next on.
    std::vector<float> record_times;
    size_t next_time = 0;
    int record_start_time = 0;
    int record_end_time = 0;
    std::atomic<int> record_width{0};
    std::atomic<int> record_height{0};
    std::atomic<int> frames_recorded{0};
    glm::vec4 record_box{0.f};
    std::unique_ptr<renderOffScreenObject> offscreen_render;
    RecordFrameSink sink;
    // Makes the off-screen target (width, height); null: the supersampled
    // target. Tests put in targets that fail.
    std::function<std::unique_ptr<renderOffScreenObject>(int, int)> makeTarget;
};

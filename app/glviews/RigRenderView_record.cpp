/*
 * Records a character's animation as a series of off-screen images, one for each sampled time.
 * startRecord checks its inputs, works out the frame times and the image size from the animation
 * bounds, and builds an off-screen target under the draw lock before filling record_. Each call to
 * updateRecord then draws the next time into that target, hands an upright image to the sink and
 * restores the view's screen, camera and world limits. processStopRecord frees the target and sink
 * and restores the on-screen display; updateRecord calls it once should_record reads false while a
 * target still exists.
 */
#include <epoxy/gl.h>

#include "app/glviews/RigRenderView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "EngineCore/game/descripTextRenderComponent.h"
#include "EngineCore/mesh/bitmap_image.h"
#include "EngineCore/render/bodyManagerRenderLink.h"
#include "EngineCore/render/renderManager.h"
#include "EngineCore/render/renderOffScreenObject.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QPointer>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

// Renders at 4 x the image size and filters down on read-back (when the GL allows it).
constexpr int kRecordSupersample = 4;
// A smaller step would make an unbounded number of images.
constexpr float kMinTimeDelta = 1e-3f;
// How long startRecord waits for a drawn frame or a bake to let go of the view.
constexpr auto kDrawLockWait = std::chrono::milliseconds(2000);

// Logs the reason, copies it to error when one is given, and returns false so that callers can
// write return fail(...).
bool fail(std::string* error, const std::string& why) {
    std::cout << "ERROR! RigRenderView::startRecord() - " << why << std::endl;
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

} // namespace

RigRecordState::RigRecordState() = default;
RigRecordState::~RigRecordState() = default;

namespace RigRecord {

// Treats x,y as the low corner and z,w as the high one, and grows the shorter side about its
// centre to match the longer side; e.g. (0,0,4,2) has w 4 > h 2 and centre y 1, so it becomes
// (0,-1,4,3). A box that is already square takes the else branch and stays unchanged.
glm::vec4 squareBox(const glm::vec4& box) {
    const float w = box.z - box.x;
    const float h = box.w - box.y;
    glm::vec4 square = box;
    if (w > h) {
        const float centre = (box.y + box.w) * 0.5f;
        square.y = centre - w * 0.5f;
        square.w = centre + w * 0.5f;
    } else {
        const float centre = (box.x + box.z) * 0.5f;
        square.x = centre - h * 0.5f;
        square.z = centre + h * 0.5f;
    }
    return square;
}

// Puts resolution pixels on the longer side and rounds the other side up; e.g. resolution 512 with
// a 200 x 100 frame gives 512 x ceil(512/200*100) = 256. A square frame gives resolution on both
// sides. On false, width and height are left untouched.
bool imageSize(int resolution, float frameWidth, float frameHeight, int& width, int& height) {
    if (resolution < 1 || !std::isfinite(frameWidth) || !std::isfinite(frameHeight) || frameWidth <= 0.f ||
        frameHeight <= 0.f) {
        return false;
    }
    const double res = static_cast<double>(resolution);
    if (frameWidth > frameHeight) {
        width = resolution;
        height = static_cast<int>(std::ceil(res / frameWidth * frameHeight));
    } else {
        width = static_cast<int>(std::ceil(res / frameHeight * frameWidth));
        height = resolution;
    }
    // A very thin box still makes a picture one pixel across.
    width = std::max(width, 1);
    height = std::max(height, 1);
    return true;
}

// The first time is kept whatever endFrame is, so an endFrame below startFrame yields just
// startFrame. The list is empty only when the step is not finite or is below kMinTimeDelta.
std::vector<float> frameTimes(int startFrame, int endFrame, float timeDelta) {
    std::vector<float> times;
    if (!std::isfinite(timeDelta) || timeDelta < kMinTimeDelta) {
        return times;
    }
    // Stepped by index, not by summing, so that 0, 2.5, ... lands on 10 exactly.
    const double start = startFrame;
    for (long i = 0;; ++i) {
        const double t = start + static_cast<double>(i) * timeDelta;
        if (i > 0 && t > static_cast<double>(endFrame) + 1e-4) {
            break;
        }
        times.push_back(static_cast<float>(t));
    }
    return times;
}

// GL hands back rows bottom first, so image row 0 takes source row height-1, with 4 bytes per
// pixel at the image's row stride. With mirror, the pixels in each row are also reversed, so pixel
// x takes source pixel width-1-x.
std::unique_ptr<bitmap_image> uprightImage(const uint8_t* bottomFirst, int width, int height, bool mirror) {
    auto image = std::make_unique<bitmap_image>(width, height);
    const size_t rowBytes = image->getRowBytes();
    for (int row = 0; row < height; ++row) {
        const uint8_t* source = bottomFirst + static_cast<size_t>(height - 1 - row) * rowBytes;
        uint8_t* target = image->getRow(row);
        if (!mirror) {
            std::memcpy(target, source, rowBytes);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            std::memcpy(target + static_cast<size_t>(x) * 4, source + static_cast<size_t>(width - 1 - x) * 4, 4);
        }
    }
    return image;
}

} // namespace RigRecord

// Returns false with a reason if there is no character, the step is bad, the lock times out, the
// size is empty or too large, or the target fails. Every failure after makeCurrent calls
// doneCurrent before it returns.
bool RigRenderView::startRecord(int resolution, int startFrame, int endFrame, float timeDelta, bool focus,
                                bool mirror, bool fixedBox, RecordFrameSink sink, std::string* error) {
    if (render_manager == nullptr || render_anim_pose == nullptr) {
        return fail(error, "There is no character to record.");
    }
    std::vector<float> times = RigRecord::frameTimes(startFrame, endFrame, timeDelta);
    if (times.empty()) {
        return fail(error, "The frame step must be a number of at least 0.001 frames.");
    }
    // The lock is held until return, so a drawn frame or a bake cannot run while record_ is being
    // replaced.
    std::unique_lock<std::timed_mutex> lock(*drawLock(), std::defer_lock);
    if (!lock.try_lock_for(kDrawLockWait)) {
        return fail(error, "The animate view is busy (a bake is running).");
    }
    makeCurrent();
    // A recording already under way is torn down first, so its target and sink are freed before
    // they are replaced.
    if (record_.offscreen_render) {
        processStopRecord();
    }
    // The range end is clamped to startFrame, so a reversed range still measures the pose at
    // startFrame.
    glm::vec4 box = meshBoneUtil::computeAnimationBounds(render_manager.get(), render_anim_pose, startFrame,
                                                         std::max(startFrame, endFrame));
    if (fixedBox) {
        box = RigRecord::squareBox(box);
    }
    // Without focus, the image keeps the widget's aspect rather than the character's bounds.
    const float frameWidth = focus ? box.z - box.x : static_cast<float>(width());
    const float frameHeight = focus ? box.w - box.y : static_cast<float>(height());
    int w = 0;
    int h = 0;
    if (!RigRecord::imageSize(resolution, frameWidth, frameHeight, w, h)) {
        doneCurrent();
        return fail(error, resolution < 1 ? "The resolution must be at least 1 pixel."
                                          : "The character covers no area over the frames to record.");
    }
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // A zero or failed query skips this check and leaves it to the target.
    if (maxTexture > 0 && std::max(w, h) > maxTexture) {
        doneCurrent();
        return fail(error, "The resolution " + std::to_string(resolution) +
                               " is larger than the graphics card's largest image (" + std::to_string(maxTexture) +
                               " pixels).");
    }
    // When a target maker is set, it replaces the default, which renders at kRecordSupersample.
    std::unique_ptr<renderOffScreenObject> target =
        record_.makeTarget ? record_.makeTarget(w, h)
                           : std::make_unique<renderOffScreenObject>(w, h, true, kRecordSupersample);
    if (!target || !target->isReady()) {
        doneCurrent();
        return fail(error, "The off-screen target of " + std::to_string(w) + " x " + std::to_string(h) +
                               " pixels could not be made.");
    }
    // record_ is changed only after every check has passed, but a failure after processStopRecord
    // leaves no recording at all.
    record_.offscreen_render = std::move(target);
    record_.record_box = box;
    record_.record_with_focus = focus;
    record_.should_mirror_y_record = mirror;
    record_.record_start_time = startFrame;
    record_.record_end_time = endFrame;
    record_.record_times = std::move(times);
    record_.next_time = 0;
    record_.record_width = w;
    record_.record_height = h;
    record_.frames_recorded = 0;
    record_.sink = std::move(sink);
    showBoneRenders(false);
    showAllRegions();
    showDirectUIControls(false);
    // Set last, so that updateRecord acts only once every field it reads has been filled.
    record_.should_record = true;
    doneCurrent();
    return true;
}

void RigRenderView::updateRecord() {
    if (!record_.should_record.load()) {
        if (record_.offscreen_render) {
            processStopRecord();
        }
        return;
    }
    renderOffScreenObject& target = *record_.offscreen_render;
    // Each call records the time at next_time; startRecord guarantees the list is not empty.
    const float time = record_.record_times[record_.next_time];
    // Saved so that the on-screen view can be restored after the off-screen pass.
    const renderRect screen = render_manager->screenRect;
    const renderRect view = render_manager->cameraView;
    const renderRect limits = render_manager->worldLimits;
    // The pass below updates the character at that time before drawing it.
    updateToTime(time);
    // All four overlays are hidden for the image; afterwards only frame and mode info are shown
    // again, while the curve pose and log text stay hidden.
    for (descripTextRenderComponent* text : {frameInfoRender, modeInfoRender, curvePoseInfoRender, logInfoRender}) {
        if (text != nullptr) {
            text->setVisible(false);
        }
    }
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;
    EngineAppUtilities::getClearColor(r, g, b, a);
    glBindFramebuffer(GL_FRAMEBUFFER, target.getFrameBuffer());
    glViewport(0, 0, target.getWidth(), target.getHeight());
    glClearColor(r, g, b, a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawing is sized to the target, not the widget, for the length of this pass.
    render_manager->screenRect = renderRect{0.f, 0.f, static_cast<float>(target.getWidth()),
                                            static_cast<float>(target.getHeight())};
    // With focus, the camera and world limits frame the animation box; otherwise the current
    // camera is drawn at the target's size.
    if (record_.record_with_focus) {
        const renderRect framed{record_.record_box.x, record_.record_box.y, record_.record_box.z,
                                record_.record_box.w};
        render_manager->cameraView = framed;
        render_manager->worldLimits = framed;
    }
    render_manager->drawPass(body_link.get(), target.getFrameBuffer());
    // Read back while the target is still bound, before switching to the default framebuffer.
    const uint8_t* pixels = target.readPixels();
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    // Widget size times devicePixelRatioF gives the viewport in device pixels.
    glViewport(0, 0, static_cast<GLsizei>(width() * devicePixelRatioF()),
               static_cast<GLsizei>(height() * devicePixelRatioF()));
    render_manager->screenRect = screen;
    render_manager->cameraView = view;
    render_manager->worldLimits = limits;
    for (descripTextRenderComponent* text : {frameInfoRender, modeInfoRender}) {
        if (text != nullptr) {
            text->setVisible(true);
        }
    }

    bool keepGoing = true;
    if (record_.sink) {
        // The output size can differ from the render size after supersampled filtering. A false
        // return from the sink ends the recording.
        keepGoing = record_.sink(RigRecord::uprightImage(pixels, target.getOutputWidth(), target.getOutputHeight(),
                                                         record_.should_mirror_y_record));
    }
    // Both counters advance even when the sink has asked to stop.
    ++record_.frames_recorded;
    ++record_.next_time;
    if (!keepGoing) {
        // The sink's owner stopped the recording and says so itself.
        stopRecord();
        return;
    }
    // After the last time, QPointer makes the queued notification skip a view that has been
    // deleted before it runs.
    if (record_.next_time >= record_.record_times.size()) {
        stopRecord();
        // Observers run after this frame, never under the draw lock.
        QPointer<RigRenderView> self(this);
        MainQueue::async([self] {
            if (self) {
                NotificationCenter::post(MAIN_NOTIFY_ANIM_VIDEO_EXPORT_RENDERED, self.data());
            }
        });
    }
}

// Clearing the sink and the times keeps a later updateRecord from reusing them; only a new
// startRecord fills them again.
void RigRenderView::processStopRecord() {
    record_.offscreen_render.reset();
    record_.sink = nullptr;
    record_.record_times.clear();
    for (descripTextRenderComponent* text : {frameInfoRender, modeInfoRender}) {
        if (text != nullptr) {
            text->setVisible(true);
        }
    }
    // Recording has moved the pose, so it goes back to the app's current frame.
    updateToTime(static_cast<float>(EngineAppUtilities::getCurrentFrame()));
    // Only modes 102 and 100 restore their own bone and region display; any other mode keeps the
    // display that startRecord set.
    if (rig_mode == 102) {
        showBoneRenders(false);
        setShouldShowSelectedRegions(true);
        hidePickerComponents();
    } else if (rig_mode == 100) {
        showBoneRenders(true);
        showAllRegions();
    }
}

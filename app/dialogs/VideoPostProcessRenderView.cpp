/*
 * Drives the video module from an OpenGL view. The first context set-up creates the module, its
 * heat-map texture and its recorder. Each drawn frame then copies the animate view's character
 * into the module and renders it at the current animation frame. Pointer, wheel and key input goes
 * to the module's widget screen first, and falls through to crop, pan or zoom only when no widget
 * takes it. Input handlers and the queued file choosers take the view's draw lock before touching
 * the module, while drawing skips a frame rather than wait for the animate view's lock.
 */
#include "app/dialogs/VideoPostProcessRenderView.h"

#include "app/dialogs/AppleVideoRecordHelper.h"
#include "app/glviews/BaseOpenGLRenderView.h"
#include "app/modules/VXVideoProcessModule.h"
#include "app/shell/MainWindowController.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "EngineCore/render/textureObject.h"
#include "EngineCore/render/textureUtil.h"
#include "platform/ui/alertService.h"
#include "platform/ui/mainQueue.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>

namespace {

// The camera keeps this aspect whatever the view's shape (the window is laid out for it).
constexpr float kModuleAspect = 23.f / 15.f;
// One wheel notch is 120 eighths of a degree; AppKit reports about 3 lines.
constexpr double kLinesPerNotch = 3.0 / 120.0;

} // namespace

VideoPostProcessRenderView::VideoPostProcessRenderView(QWidget* parent)
    : GLRenderViewBase("VideoPostProcessRenderView", parent) {}

VideoPostProcessRenderView::~VideoPostProcessRenderView() {
    // The recorder first: it stops and joins a writer thread that may still be encoding.
    record_helper.reset();
    // GL objects are freed with this view's context current, and only when one of them exists, so
    // a view that never drew never makes its context current here.
    if (process_module || heat_map_texture || character_texture || atlas_texture) {
        makeCurrent();
        process_module.reset();
        heat_map_texture.reset();
        character_texture.reset();
        atlas_texture.reset();
        doneCurrent();
    }
}

// The delta is truncated toward zero, so anything under one line gives a factor of 1. One notch of
// 3 lines gives 1.003; 10.9 lines truncates to 10 and gives 1.01; -12 lines gives n = -120 and
// 0.88.
float VideoPostProcessRenderView::wheelZoomFactor(double delta) {
    int n = static_cast<int>(delta);
    if (std::abs(n) >= 11) {
        n *= 10;
    }
    return 1.f + static_cast<float>(n) / 1000.f;
}

// drawView calls this on every frame, so it returns at once once the module exists.
void VideoPostProcessRenderView::prepareOpenGL() {
    if (process_module) {
        return;
    }
    process_module = std::make_unique<VXVideoProcessModule>();
    process_module->setDefaultFramebuffer(defaultFramebufferObject());
    // The module's GL buffers are sized by the primary screen, or 1920 by 1200 when no screen is
    // reported.
    QSize screenSize(1920, 1200);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        screenSize = screen->size();
    }
    process_module->initGL(screenSize.width(), screenSize.height(), true);
    process_module->setAspectOverride(kModuleAspect);
    // The module is given only the raw pointer; the texture stays owned by this view.
    heat_map_texture = loadTextureFromImageNamed("heatmap.png", false, false);
    process_module->setHeatMapTexture(heat_map_texture.get());
    // The recorder's requests for a file or a reference image come back to this view's choosers,
    // which queue their panels.
    record_helper = std::make_unique<AppleVideoRecordHelper>([this](int mode) { showFileDialog(mode); },
                                                             [this] { showRefFileDialog(); });
    process_module->setOutputHelper(record_helper.get());
}

// The previous textures are dropped first, so a document with no grid or no atlas hands the module
// null pointers rather than the old textures.
void VideoPostProcessRenderView::loadCharacter() {
    const std::string& folder = EngineAppUtilities::getProjectFolder();
    character_texture.reset();
    atlas_texture.reset();
    if (meshGrid* grid = EngineAppUtilities::getTextureMeshGrid()) {
        character_texture = loadTextureFromFile(grid->getTextureFilename(true), "", false, false, true);
    }
    if (!folder.empty()) {
        const std::string atlas = MainWindowController::getCharacterSpriteAtlasFilePath(folder).second;
        std::error_code error;
        // The error_code overload keeps a missing or unreadable atlas path from throwing; the
        // atlas is then simply skipped.
        if (std::filesystem::is_regular_file(atlas, error)) {
            atlas_texture = loadTextureFromFile(atlas, "", false, false, true);
        }
    }
    process_module->setCharacterTextures(character_texture.get(), atlas_texture.get());
    process_module->setLightingSource(mirror_entity);
    process_module->resetCharacterRender();
}

void VideoPostProcessRenderView::drawView() {
    // With a lock set, a frame is drawn only if the lock can be taken without waiting. It is then
    // held to the end of the function, covering the copy from the animate view's entity.
    std::unique_lock<std::timed_mutex> animateLock;
    if (update_lock) {
        animateLock = std::unique_lock<std::timed_mutex>(*update_lock, std::try_to_lock);
        if (!animateLock.owns_lock()) {
            return; // the animate view (or its bake) is busy: keep the last frame
        }
    }
    prepareOpenGL();
    // This is set again on every frame so the module always renders into the view's current
    // framebuffer.
    process_module->setDefaultFramebuffer(defaultFramebufferObject());
    // Any change in the source's answer, including a change to or from null, makes the character
    // load again below.
    if (anim_data_source) {
        renderPoseMeshEntity* current = anim_data_source();
        if (current != mirror_entity) {
            mirror_entity = current;
            create_anim_pose = true;
        }
    }
    if (create_anim_pose) {
        loadCharacter();
        create_anim_pose = false;
    }
    // The mirrored entity's pose is copied into the module's own character on every frame, not
    // only when the character is reloaded.
    if (renderPoseMeshEntity* character = process_module->getCharacterEntity(); character && mirror_entity) {
        character->copyFrom(*mirror_entity);
    }
    float red = 0.f;
    float green = 0.f;
    float blue = 0.f;
    float alpha = 1.f;
    EngineAppUtilities::getClearColor(red, green, blue, alpha);
    process_module->setBackgroundColour(red, green, blue, alpha);
    const glm::vec2 size = pixelSize();
    // Sizes are passed in device pixels, and the current frame number is passed as a float.
    process_module->render(static_cast<int>(size.x), static_cast<int>(size.y),
                           static_cast<float>(EngineAppUtilities::getCurrentFrame()));
}

// The widget size times the device pixel ratio; for example, 800 by 600 at ratio 2 gives 1600 by
// 1200.
glm::vec2 VideoPostProcessRenderView::pixelSize() const {
    const double ratio = devicePixelRatioF();
    return glm::vec2(static_cast<float>(width() * ratio), static_cast<float>(height() * ratio));
}

// For example, with height 600 and ratio 2, the point (100, 50) gives (200, 1100).
glm::vec2 VideoPostProcessRenderView::flipped(const QPointF& point) const {
    const double ratio = devicePixelRatioF();
    return glm::vec2(static_cast<float>(point.x() * ratio), static_cast<float>((height() - point.y()) * ratio));
}

// Input is dropped until the module exists and has built its widget screen.
bool VideoPostProcessRenderView::moduleReady() const {
    return process_module && process_module->getScreen();
}

// A right press only records the world point under the cursor as the pan anchor, with y flipped
// back before the conversion. Any other button goes to the widget screen, and a press that no
// widget takes starts a crop.
void VideoPostProcessRenderView::mouseDownAt(const QPointF& point, Qt::MouseButton button,
                                             Qt::KeyboardModifiers) {
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    const glm::vec2 at = flipped(point);
    if (button == Qt::RightButton) {
        const glm::vec2 size = pixelSize();
        win_mouse_pos = process_module->viewToWorldPoint(glm::vec2(at.x, size.y - at.y), size.x, size.y);
        return;
    }
    nanogui::ScreenX* screen = process_module->getScreen();
    screen->cursorPosCallbackEvent(at.x, at.y);
    if (!screen->mouseButtonCallbackEvent(0, 1, 0)) {
        process_module->cropMouseDown(static_cast<int>(at.x), static_cast<int>(at.y));
    }
}

// A right drag pans by half the world distance moved since the last event, in the opposite
// direction, and then moves the anchor. For example, a move of 0.2 world units to the right pans
// by -0.1. Other drags go to the crop whenever a crop move is under way or no widget takes them,
// and Shift is passed on to the crop.
void VideoPostProcessRenderView::mouseDraggedAt(const QPointF& point, const QPointF&, Qt::MouseButtons buttons,
                                                Qt::KeyboardModifiers modifiers) {
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    const glm::vec2 at = flipped(point);
    if (buttons.testFlag(Qt::RightButton)) {
        const glm::vec2 size = pixelSize();
        const glm::vec2 world = process_module->viewToWorldPoint(glm::vec2(at.x, size.y - at.y), size.x, size.y);
        process_module->panCamera((world - win_mouse_pos) * -0.5f);
        win_mouse_pos = world;
        return;
    }
    nanogui::ScreenX* screen = process_module->getScreen();
    screen->cursorPosCallbackEvent(at.x, at.y);
    if (!process_module->movingCrop && screen->mouseButtonCallbackEvent(0, 1, 0)) {
        return;
    }
    process_module->cropMouseDragged(static_cast<int>(at.x), static_cast<int>(at.y), true,
                                     modifiers.testFlag(Qt::ShiftModifier));
}

void VideoPostProcessRenderView::mouseUpAt(const QPointF& point, Qt::MouseButton button,
                                           Qt::KeyboardModifiers modifiers) {
    std::lock_guard<std::timed_mutex> held(*drawLock());
    // Right releases return early, because panning needs nothing beyond the anchor that
    // mouseDownAt set.
    if (!moduleReady() || button == Qt::RightButton) {
        return;
    }
    const glm::vec2 at = flipped(point);
    nanogui::ScreenX* screen = process_module->getScreen();
    screen->cursorPosCallbackEvent(at.x, at.y);
    // A release that a widget takes ends there unless a crop move is under way. Otherwise the crop
    // gets its final position, and movingCrop is cleared on both paths.
    if (!process_module->movingCrop && screen->mouseButtonCallbackEvent(0, 0, 0)) {
        process_module->movingCrop = false;
        return;
    }
    process_module->cropMouseDragged(static_cast<int>(at.x), static_cast<int>(at.y), false,
                                     modifiers.testFlag(Qt::ShiftModifier));
    process_module->movingCrop = false;
}

void VideoPostProcessRenderView::wheelEvent(QWheelEvent* event) {
    // The event is accepted before the checks, so even a dropped wheel event does not reach the
    // parent widget.
    event->accept();
    // Only the vertical delta counts; one notch of 120 gives 3 lines.
    const double delta = event->angleDelta().y() * kLinesPerNotch;
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady() || delta == 0.0) {
        return;
    }
    // Widgets such as sliders get the scroll first, and the camera zooms only when none of them
    // takes it.
    if (!process_module->getScreen()->scrollCallbackEvent(0.0, delta)) {
        process_module->zoom(wheelZoomFactor(delta));
    }
}

void VideoPostProcessRenderView::keyPressEvent(QKeyEvent* event) {
    // Shifted letters reach no widget.
    if (event->modifiers().testFlag(Qt::ShiftModifier)) {
        return;
    }
    std::lock_guard<std::timed_mutex> held(*drawLock());
    if (!moduleReady()) {
        return;
    }
    // Keys that map to neither a key code nor a character are dropped.
    const BaseOpenGLRenderView::ScreenKey key = BaseOpenGLRenderView::mapKey(event->key(), event->text());
    if (key.kind == BaseOpenGLRenderView::ScreenKey::Key) {
        process_module->getScreen()->keyCallbackEvent(static_cast<int>(key.code), 0, 1, 0);
    } else if (key.kind == BaseOpenGLRenderView::ScreenKey::Character) {
        process_module->getScreen()->charCallbackEvent(key.code);
    }
}

void VideoPostProcessRenderView::showFileDialog(int mode) {
    // Modes outside 0 to 2 are ignored.
    if (mode < 0 || mode > 2) {
        return;
    }
    // Queued: the button that asked runs under the draw lock.
    MainQueue::async(this, [this, mode] {
        FilePanelRequest request;
        request.sheetParent = window();
        QString chosen;
        // Mode 0 opens a folder panel and keeps the first folder chosen. Modes 1 and 2 open a save
        // panel limited to gif or mov.
        if (mode == 0) {
            request.title = "Choose the output folder";
            request.canChooseFiles = false;
            request.canChooseDirectories = true;
            const QStringList folders = alertService().runOpenPanel(request);
            chosen = folders.isEmpty() ? QString() : folders.front();
        } else {
            request.allowedTypes = QStringList{mode == 1 ? "gif" : "mov"};
            chosen = alertService().runSavePanel(request);
        }
        // A cancelled panel leaves the module's path unchanged. The module is checked only after
        // the panel closes, and the draw lock is taken only to store the path.
        if (chosen.isEmpty() || !process_module) {
            return;
        }
        std::lock_guard<std::timed_mutex> held(*drawLock());
        process_module->setOutputPath(chosen.toStdString());
    });
}

void VideoPostProcessRenderView::showRefFileDialog() {
    // The reference image is limited to png and follows the same pattern: the panel runs queued,
    // and a cancel changes nothing.
    MainQueue::async(this, [this] {
        FilePanelRequest request;
        request.sheetParent = window();
        request.allowedTypes = QStringList{"png"};
        const QStringList files = alertService().runOpenPanel(request);
        if (files.isEmpty() || !process_module) {
            return;
        }
        std::lock_guard<std::timed_mutex> held(*drawLock());
        process_module->setReferenceImagePath(files.front().toStdString());
    });
}

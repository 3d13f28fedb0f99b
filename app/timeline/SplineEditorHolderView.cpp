/*
 * Builds and lays out the curve pane: a NanoVG view the controls module draws into, plus
 * scrollers, sliders, a button bar and the mode and filter combos. The integer positions of the
 * scrollers and sliders are turned into fractions or scales for the module. The constructor wires
 * each control's signal to a handler and registers notification observers for frame changes, motor
 * value changes, and clear and resync requests; the destructor removes them. Rows appear after
 * addInterpolateManager calls followed by createEditorViews. Changes that affect the picture end
 * in refreshEditorViews, which queues a repaint. redraw renders only when it can take draw_lock
 * without waiting.
 */
#include "app/timeline/SplineEditorHolderView.h"
#include "app/timeline/timelineModes.h"

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "app/timeline/KnotEditorView.h"
#include "app/timeline/WinSplineControlsModule.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <nanovg.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QSurfaceFormat>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The scrollers map 0..1 onto this many steps.
constexpr int kScrollSteps = 10000;
// Thickness in pixels of both scroll bars; refreshUI also uses it as the vertical bar's bottom
// offset.
constexpr int kScrollerWidth = 15;

// The toolbar images are not shipped: each button shows a short text instead.
QString buttonGlyph(const char* image) {
    // Linear search of a small table; an image name that is not listed yields an empty string, so
    // its button shows no text.
    static const std::vector<std::pair<QString, QString>> glyphs{
        {"ui-toolbar-remove.png", "Clr"},     {"ui-toolbar-delete-button.png", "Del"},
        {"ui-toolbar-linear.png", "Lin"},     {"ui-toolbar-scurve.png", "S"},
        {"ui-toolbar-key-button.png", "K"},   {"ui-toolbar-calculator.png", "f"},
        {"ui-toolbar-question-button.png", "?"}, {"ui-toolbar-magnify-up.png", "+"},
        {"ui-toolbar-magnify-down.png", "-"}, {"ui-toolbar-size-down.png", "v"},
        {"ui-toolbar-size-up.png", "^"}};
    for (const auto& [name, glyph] : glyphs) {
        if (name == image) {
            return glyph;
        }
    }
    return {};
}

// Non-clickable labels beside the sliders. The image name is kept in the same "imageName" dynamic
// property that makeButton sets.
QLabel* makeIcon(QWidget* parent, const char* fieldName, const char* image) {
    auto* icon = new QLabel(buttonGlyph(image), parent);
    icon->setObjectName(fieldName);
    icon->setProperty("imageName", image);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

} // namespace

// Read-only, so the value cannot be typed in; new values go through the prompt in keyClick.
customSplineClickTextField::customSplineClickTextField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
}

// The base handler runs first so the usual press behaviour (focus, cursor) still happens. clicked
// is then emitted for every press, whatever the button.
void customSplineClickTextField::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    emit clicked();
}

// controls_module is created in the initializer list because the notification lambdas and the
// refreshUI call at the end of the body use it.
SplineEditorHolderView::SplineEditorHolderView(AnimateViewInterface* animateView, QWidget* parent)
    : QWidget(parent), animateView_(animateView), controls_module(std::make_unique<WinSplineControlsModule>()) {
    setObjectName("SplineEditorHolderView");
    gl_view = new NanoVGView(this);
    gl_view->setObjectName("gl_view");
    // Registers this pane as the view's NanoVGRenderSource, so its setupData and redraw overrides
    // are the ones used; the destructor resets it to null.
    gl_view->setRenderSource(this);
    gl_view->setup();
    // NanoVG antialiases its own paths: multisampling would only cost fill rate.
    QSurfaceFormat format = gl_view->format();
    format.setSamples(0);
    gl_view->setFormat(format);
    // The filter sends gl_view's mouse and wheel events to eventFilter in the editing file.
    gl_view->installEventFilter(this);

    horizontal_scroller = new QScrollBar(Qt::Horizontal, this);
    horizontal_scroller->setObjectName("horizontal_scroller");
    // Handlers divide the value by kScrollSteps, so a value of 2500 becomes a scroll fraction of
    // 0.25.
    horizontal_scroller->setRange(0, kScrollSteps);
    connect(horizontal_scroller, &QScrollBar::valueChanged, this, [this] { trackKnob(); });
    vertical_scroller = new QScrollBar(Qt::Vertical, this);
    vertical_scroller->setObjectName("vertical_scroller");
    // The scroller's 1 is the top; Qt's vertical bar grows downward.
    vertical_scroller->setRange(0, kScrollSteps);
    vertical_scroller->setInvertedAppearance(true);
    // Starting at the maximum puts the view at its top; updateVertScroll maps that to 1000.
    vertical_scroller->setValue(kScrollSteps);
    connect(vertical_scroller, &QScrollBar::valueChanged, this, [this] { updateVertScroll(); });

    zoom_slider = new QSlider(Qt::Horizontal, this);
    zoom_slider->setObjectName("zoom_slider");
    // The range 0..100 becomes a real zoom of 15..90 in getRealZoomValue, so the start value of
    // 100 means the widest cells (90).
    zoom_slider->setRange(0, 100);
    zoom_slider->setValue(100);
    zoom_slider->setToolTip("Zoom in/Zoom Out");
    connect(zoom_slider, &QSlider::valueChanged, this, [this] { zoomChange(); });
    zoom_up_icon = makeIcon(this, "zoom_up_icon", "ui-toolbar-magnify-up.png");
    zoom_down_icon = makeIcon(this, "zoom_down_icon", "ui-toolbar-magnify-down.png");
    size_slider = new QSlider(Qt::Horizontal, this);
    size_slider->setObjectName("size_slider");
    // Divided by 100 in sizeChange and createEditorViews, this gives a height factor of 0..3,
    // starting at 0.
    size_slider->setRange(0, 300);
    size_slider->setValue(0);
    size_slider->setToolTip("Size in/Size Out");
    connect(size_slider, &QSlider::valueChanged, this, [this] { sizeChange(); });
    size_down_icon = makeIcon(this, "size_down_icon", "ui-toolbar-size-down.png");
    size_up_icon = makeIcon(this, "size_up_icon", "ui-toolbar-size-up.png");

    clear_btn = makeButton("clear_btn", "ui-toolbar-remove.png", "Hide Motors in editing sheet.",
                           &SplineEditorHolderView::clearClick);
    remove_btn = makeButton("remove_btn", "ui-toolbar-delete-button.png", "Delete Key Knot.",
                            &SplineEditorHolderView::removeClick);
    linearBtn = makeButton("linearBtn", "ui-toolbar-linear.png",
                           "Sets the curve either on the left or right of the knot to Linear",
                           &SplineEditorHolderView::linearClick);
    scurveBtn = makeButton("scurveBtn", "ui-toolbar-scurve.png",
                           "Sets the curve either on the left or right of the knot to a S-Curve",
                           &SplineEditorHolderView::scurveClick);

    valueLabel = new QLabel("Value: ", this);
    valueLabel->setObjectName("valueLabel");
    valueTextField = new customSplineClickTextField(this);
    valueTextField->setObjectName("valueTextField");
    connect(valueTextField, &customSplineClickTextField::clicked, this, [this] { keyClick(); });
    keyBtn = makeButton("keyBtn", "ui-toolbar-key-button.png", "Set a Key Knot/Value for this motor.",
                        &SplineEditorHolderView::keyClick);
    calcBtn = makeButton("calcBtn", "ui-toolbar-calculator.png", "Run a mathematical expression on this property",
                         &SplineEditorHolderView::calcClick);
    // The help page of a value is not written yet: the button does nothing.
    valueTipsBtn = makeButton("valueTipsBtn", "ui-toolbar-question-button.png",
                              "Information on what this value does for the motor.", nullptr);

    viewModeLabel = new QLabel("Mode:", this);
    viewModeLabel->setObjectName("viewModeLabel");
    viewModeCombo = new QComboBox(this);
    viewModeCombo->setObjectName("viewModeCombo");
    viewModeCombo->addItems({"Focus", "All"});
    viewModeCombo->setCurrentIndex(0);
    // activated is emitted only for a user's choice, not for setCurrentIndex or addItem, so
    // refilling the combos never calls these handlers.
    connect(viewModeCombo, QOverload<int>::of(&QComboBox::activated), this, [this] { OnViewComboClick(); });
    focusPropLabel = new QLabel("Filter:", this);
    focusPropLabel->setObjectName("focusPropLabel");
    focusPropertyCombo = new QComboBox(this);
    focusPropertyCombo->setObjectName("focusPropertyCombo");
    connect(focusPropertyCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this] { OnFocusPropertyComboClick(); });

    frame_line_view = new FrameLineView(this);
    frame_line_view->setGeometry(0, 0, 20, height());
    // The curve view draws its own current-frame marker.
    frame_line_view->hide();

    // Not started here. mouseDownAt starts it at 50 ms for curve presses or 100 ms on the frame
    // strip, and endSelectionTimer stops it.
    selection_timer = new QTimer(this);
    connect(selection_timer, &QTimer::timeout, this, [this] { processMouseSelection(); });

    // Everything starts hidden: the value row appears when processValueDisplay finds one selected
    // cell, and the rest appears once createEditorViews has built rows.
    showValueControls(false);
    setControlsVisible(false);

    // Frame changes repaint only when rows exist, so an empty pane queues no repaints on every
    // frame step.
    auto refreshWithRows = [this](const NotificationCenter::Notification&) {
        if (!controls_module->getEditors().empty()) {
            refreshEditorViews();
        }
    };
    NotificationCenter::addObserver(this, MAIN_NOTIFY_FRAME_CHANGE, refreshWithRows);
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_FRAME_CHANGE, refreshWithRows);
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE,
                                    [this](const NotificationCenter::Notification&) { didUpdateValues(); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_CLEAR_INTERPS,
                                    [this](const NotificationCenter::Notification&) { clearClick(); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_RESYNC_INTERPS,
                                    [this](const NotificationCenter::Notification&) { resyncEditorViews(); });
    // First layout uses the widget's initial size; resizeEvent lays it out again on every resize.
    refreshUI();
}

// The observer lambdas capture this, so they are removed before any member is destroyed.
SplineEditorHolderView::~SplineEditorHolderView() {
    NotificationCenter::removeObservers(this);
    gl_view->setRenderSource(nullptr);
}

// action is a member-function pointer. When it is null, the button gets no clicked connection, as
// with valueTipsBtn.
QToolButton* SplineEditorHolderView::makeButton(const char* fieldName, const char* image, const char* tooltip,
                                                void (SplineEditorHolderView::*action)()) {
    auto* button = new QToolButton(this);
    button->setObjectName(fieldName);
    button->setProperty("imageName", image);
    button->setText(buttonGlyph(image));
    button->setToolTip(tooltip);
    if (action != nullptr) {
        connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
    }
    return button;
}

// Looks the button up by the object name set in makeButton; returns null for an unknown name.
QToolButton* SplineEditorHolderView::button(const char* fieldName) const {
    return findChild<QToolButton*>(fieldName);
}

// Prompts and sheets are parented to the top-level window, not to the pane itself.
QWidget* SplineEditorHolderView::sheetParent() {
    return window();
}

// The value row, the combos and their labels are not in this list: showValueControls handles the
// value row, and the combos stay visible.
void SplineEditorHolderView::setControlsVisible(bool visible) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             horizontal_scroller, vertical_scroller, zoom_slider, size_slider, zoom_up_icon, zoom_down_icon,
             size_down_icon, size_up_icon, clear_btn, remove_btn, linearBtn, scurveBtn}) {
        control->setVisible(visible);
    }
}

// ---- CurvePaneInterface --------------------------------------------------------------

bool SplineEditorHolderView::addInterpolateManager(interpolatorManager* motor) {
    // Only registers the motor and returns the module's answer; rows are not built until
    // createEditorViews runs.
    return controls_module->addInterpolateManager(motor);
}

// Builds the rows, applies the current size factor and refills the filter combo. With no managers
// it stops there and leaves the controls as they were. Otherwise it shows the controls when rows
// exist, lays out, and pushes zoom, horizontal scroll and vertical scroll to the module.
void SplineEditorHolderView::createEditorViews() {
    controls_module->buildEditors();
    controls_module->updateScaleHeight(static_cast<float>(size_slider->value()) / 100.f);
    reloadFocusCombo();
    if (controls_module->getManagers().empty()) {
        return;
    }
    if (!controls_module->getEditors().empty()) {
        setControlsVisible(true);
    }
    refreshUI();
    setEditorsWithZoomAndScroll();
    updateVertScroll();
}

// Picks the first filter entry and applies it by hand, because setCurrentIndex does not emit the
// activated signal the handler is connected to.
void SplineEditorHolderView::highlightSelectedMotor(const std::string& motorName) {
    controls_module->highlightMotor(motorName);
    reloadFocusCombo();
    if (focusPropertyCombo->count() > 0) {
        focusPropertyCombo->setCurrentIndex(0);
        OnFocusPropertyComboClick();
    }
}

// Only schedules the repaint on the main queue, so it can be called from handlers and from other
// threads. Both the GL view and the pane itself are updated.
void SplineEditorHolderView::refreshEditorViews() {
    MainQueue::async(this, [this] {
        gl_view->update();
        update();
    });
}

// Unlike clearClick, this keeps the selection indices, hides the controls through
// removeEditorViews and queues no repaint.
void SplineEditorHolderView::clearInterpolateManagers() {
    controls_module->clearInterpolateManagers();
    reloadFocusCombo();
    removeEditorViews();
}

// disable_view also makes mouseDownAt, mouseUpAt and processMouseSelection return early, and
// suppresses the right-press menu.
void SplineEditorHolderView::disableView(bool disable) {
    disable_view = disable;
    for (QToolButton* control : {clear_btn, valueTipsBtn, keyBtn, calcBtn, linearBtn, scurveBtn}) {
        control->setEnabled(!disable);
    }
    // Delete is usable again once the view is: leaving it as it was kept it
    // disabled after the first playback or bake.
    remove_btn->setEnabled(!disable);
}

// ---- Drawing ---------------------------------------------------------------------------

void SplineEditorHolderView::setupData() {
    // The view's font handles go to the module first. If either handle is negative, the module
    // loads its own fonts into the NanoVG context.
    controls_module->setFonts(gl_view->swapfontNormal, gl_view->swapfontBold);
    if (gl_view->swapfontNormal < 0 || gl_view->swapfontBold < 0) {
        controls_module->loadFonts(gl_view->nanoCtx());
    }
}

void SplineEditorHolderView::redraw() {
    // try_to_lock: while an edit or drag holds draw_lock, this frame is skipped instead of
    // blocking the GUI thread; the next refresh draws it.
    std::unique_lock<std::mutex> held(draw_lock, std::try_to_lock);
    if (!held.owns_lock()) {
        return;
    }
    NVGcontext* vg = gl_view->nanoCtx();
    // Layout is in widget pixels; the framebuffer may have more of them.
    const float ratio = static_cast<float>(gl_view->devicePixelRatioF());
    const float w = static_cast<float>(gl_view->width());
    const float h = static_cast<float>(gl_view->height());
    // Example: a 400×300 view at ratio 2 gives an 800×600 framebuffer, while the NanoVG frames
    // take the 400×300 size plus the ratio.
    const int fbWidth = static_cast<int>(w * ratio);
    const int fbHeight = static_cast<int>(h * ratio);
    // The ratio is handed to the module on every frame, before drawEditors runs.
    controls_module->pixelRatio = ratio;
    glViewport(0, 0, fbWidth, fbHeight);
    glClearColor(0.25f, 0.25f, 0.25f, 1.f);
    // The clear happens before the mode check, so outside the animate mode the view shows only the
    // grey background.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Outside the animate mode the curves are not drawn (nor followed).
    if (EngineAppUtilities::getMainMode() != kAnimateMainMode || vg == nullptr) {
        return;
    }
    // drawEditors runs outside the two frames begun below. The viewport is set again before each
    // of those frames. The frame-number strip gets the raw zoom slider value, and the time marker
    // and message are drawn last, over everything else.
    controls_module->drawEditors(vg, w, h);
    glViewport(0, 0, fbWidth, fbHeight);
    nvgBeginFrame(vg, w, h, ratio);
    controls_module->drawFramesUI(vg, w, static_cast<float>(zoom_slider->value()));
    nvgEndFrame(vg);
    glViewport(0, 0, fbWidth, fbHeight);
    nvgBeginFrame(vg, w, h, ratio);
    controls_module->drawTimeMarker(vg, h);
    controls_module->drawMessage(vg, w, h);
    nvgEndFrame(vg);
}

// ---- Rows and focus ----------------------------------------------------------------------

void SplineEditorHolderView::removeEditorViews() {
    setControlsVisible(false);
    showValueControls(false);
}

// Also runs for the clear-interpolators notification. Resetting the indices to -1 makes
// hasSelectedKnot false, so the tangent buttons alert until a key is selected again.
void SplineEditorHolderView::clearClick() {
    controls_module->clearInterpolateManagers();
    single_editor_index = single_val_index = single_knot_index = -1;
    reloadFocusCombo();
    refreshEditorViews();
}

// Rebuilds the rows from live motors. It records each row's holder, type name and scroll, clears
// everything, looks each motor up again by type and holder, and rebuilds. Motors that are no
// longer found are skipped. Scrolls are then restored by list position, up to the shorter of the
// two lists.
void SplineEditorHolderView::resyncEditorViews() {
    if (EngineAppUtilities::getMainMode() != kAnimateMainMode) {
        return;
    }
    struct Remembered {
        std::string holder;
        std::string typeName;
        float scroll;
    };
    std::vector<Remembered> remembered;
    for (const auto& row : controls_module->getEditors()) {
        remembered.push_back({row->getHolderName(), row->getTypeName(), row->getScroll()});
    }
    clearClick();
    for (const Remembered& entry : remembered) {
        if (interpolatorManager* motor = WinSplineControlsModule::findMotor(entry.typeName, entry.holder)) {
            addInterpolateManager(motor);
        }
    }
    createEditorViews();
    const auto& rows = controls_module->getEditors();
    for (size_t i = 0; i < rows.size() && i < remembered.size(); ++i) {
        rows[i]->setScroll(remembered[i].scroll);
    }
    refreshEditorViews();
}

// The list is emptied in both modes but refilled only in focus mode, with the names of the focused
// holder's rows. Signals are blocked during the fill; the clear above still emits.
void SplineEditorHolderView::reloadFocusCombo() {
    focusPropertyCombo->clear();
    focusPropertyCombo->setEditText(QString());
    controls_module->refreshFocusedRow();
    if (controls_module->getViewMode() == WinSplineControlsModule::kModeFocus) {
        const QSignalBlocker blocker(focusPropertyCombo);
        for (WinSplineKnots* row : controls_module->getFocusHolderEditors()) {
            focusPropertyCombo->addItem(QString::fromStdString(row->getName()));
        }
    }
}

// Index 1 selects All and any other index selects Focus; an empty name is passed with the mode.
void SplineEditorHolderView::OnViewComboClick() {
    controls_module->setViewMode(viewModeCombo->currentIndex() == 1 ? WinSplineControlsModule::kModeAll
                                                                     : WinSplineControlsModule::kModeFocus,
                                 std::string());
    reloadFocusCombo();
    refreshEditorViews();
}

// currentIndex is -1 when the combo is empty, and then only a repaint happens.
void SplineEditorHolderView::OnFocusPropertyComboClick() {
    if (focusPropertyCombo->currentIndex() >= 0) {
        controls_module->setFocusProperty(focusPropertyCombo->currentText().toStdString());
    }
    refreshEditorViews();
}

// ---- Zoom, size and scrolling ------------------------------------------------------------

float SplineEditorHolderView::getRealZoomValue() const {
    // Linear map of 0..100 onto 15..90: 100 gives 90, 50 gives 52.5, 0 gives 15.
    return static_cast<float>(zoom_slider->value()) / 100.f * 75.f + 15.f;
}

void SplineEditorHolderView::setEditorsWithZoomAndScroll() {
    // Pushes the horizontal fraction (0..1) and the real zoom to every row through the module.
    controls_module->setEditorsZoomAndScroll(static_cast<float>(horizontal_scroller->value()) / kScrollSteps,
                                             getRealZoomValue());
}

// Each row gets the new cell scale and rebuilds its cells; scroll positions are left as they are.
void SplineEditorHolderView::zoomChange() {
    for (const auto& row : controls_module->getEditors()) {
        row->setScale(getRealZoomValue());
        row->rebuildCells();
    }
    refreshEditorViews();
}

void SplineEditorHolderView::sizeChange() {
    // Example: a slider value of 150 gives a height factor of 1.5.
    controls_module->updateScaleHeight(static_cast<float>(size_slider->value()) / 100.f);
    refreshEditorViews();
}

// Every row gets the same fraction, overwriting the per-row scrolls that resyncEditorViews
// restores.
void SplineEditorHolderView::trackKnob() {
    for (const auto& row : controls_module->getEditors()) {
        row->setScroll(static_cast<float>(horizontal_scroller->value()) / kScrollSteps);
    }
    refreshEditorViews();
}

void SplineEditorHolderView::updateVertScroll() {
    // The fraction is scaled by 1000: the top (10000) gives 1000 and the bottom gives 0.
    controls_module->setVerticalScroll(static_cast<float>(vertical_scroller->value()) / kScrollSteps * 1000.f);
    refreshEditorViews();
}

// should_resync is cleared by finishCurveEdit after a changed curve. The first value notification
// after that only sets it back to true, so the rows edited by the user are not rebuilt; later
// notifications resync. The value range of each row is then refitted.
void SplineEditorHolderView::didUpdateValues() {
    // Rows are the GUI thread's: a notification from the bake worker is
    // handled there, never next to a draw or a drag on this thread.
    if (QThread::currentThread() != thread()) {
        MainQueue::async(this, [this] { didUpdateValues(); });
        return;
    }
    if (should_resync) {
        resyncEditorViews();
    } else {
        should_resync = true;
    }
    controls_module->updateScaleHeight(static_cast<float>(size_slider->value()) / 100.f);
    for (const auto& row : controls_module->getEditors()) {
        row->fitValueRange();
    }
    refreshEditorViews();
    // The value row is recomputed in a later main-queue turn, after any resync above has rebuilt
    // the rows.
    MainQueue::async(this, [this] { processValueDisplay(); });
}

// ---- Layout ----------------------------------------------------------------------------------

void SplineEditorHolderView::refreshUI() {
    // z is the left margin of the toolbar row of sliders and buttons.
    const int W = width();
    const int H = height();
    const int z = 35;
    // Frames are given as AppKit's (x, y from the bottom, w, h).
    auto place = [H](QWidget* control, int x, int y, int w, int h) { control->setGeometry(x, H - y - h, w, h); };
    // std::max(1, …) keeps sizes positive when the pane is very small. The GL view spans Qt y 65
    // to H − 25, between the toolbar and the value row.
    place(gl_view, 0, 25, std::max(1, W - 30), std::max(1, H - 90));
    place(zoom_slider, z, H - 20, 102, 20);
    place(zoom_up_icon, z - 20, H - 20, 20, 20);
    place(zoom_down_icon, z + 102, H - 20, 20, 20);
    place(size_slider, z + 152, H - 20, 102, 20);
    place(size_down_icon, z + 132, H - 20, 20, 20);
    place(size_up_icon, z + 254, H - 20, 20, 20);
    // The horizontal bar starts at x = 210, to the right of the value row's last button (which
    // ends at 195).
    place(horizontal_scroller, 210, 0, std::max(1, W - 210), kScrollerWidth);
    place(vertical_scroller, W - 15, kScrollerWidth, kScrollerWidth, std::max(1, H - 20));
    place(clear_btn, z - 20, H - 55, 32, 32);
    place(remove_btn, z + 15, H - 55, 32, 32);
    place(linearBtn, z + 55, H - 55, 32, 32);
    place(scurveBtn, z + 95, H - 55, 32, 32);
    place(viewModeLabel, z + 135, H - 65, 45, 32);
    place(viewModeCombo, z + 180, H - 55, 115, 25);
    place(focusPropLabel, z + 305, H - 65, 45, 32);
    place(focusPropertyCombo, z + 350, H - 55, 135, 25);
    place(valueLabel, 10, -2, 60, 20);
    place(valueTextField, 55, 0, 60, 20);
    place(keyBtn, 120, 0, 20, 20);
    place(calcBtn, 145, 0, 20, 20);
    place(valueTipsBtn, 175, 0, 20, 20);
}

// Lays out at the new size and then queues a repaint.
void SplineEditorHolderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshUI();
    refreshEditorViews();
}

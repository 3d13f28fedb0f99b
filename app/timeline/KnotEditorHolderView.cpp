/*
 * Shows the animation keys of chosen motors as one KnotEditorView row per interpolator, stacked in
 * a scroll area under a shared horizontal scroller, zoom slider, toolbar and current-frame marker.
 * Motors are held by pointer together with the kind name they had when added, so each can be
 * checked against the current clip's managers before use. When a motor or interpolator is gone,
 * the rows are rebuilt by kind and name, keeping each row's scroll and the vertical position. Zoom
 * and scroll are pushed into every row, and the first row's frame cells place the marker and the
 * frame number labels; notifications from the engine trigger redraws, resyncs or clearing.
 */
#include "app/timeline/KnotEditorHolderView.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "app/timeline/WinSplineControlsModule.h"

#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/deform/meshDeformMotorManager.h"
#include "EngineCore/motors/deform/meshOpacityMotor.h"
#include "EngineCore/motors/deform/meshUVMotorManager.h"
#include "EngineCore/motors/deform/meshUVSwapMotor.h"
#include "app/timeline/KnotEditorView.h"
#include "platform/ui/appKitGeometry.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The horizontal scroller maps 0..1 onto this many steps.
constexpr int kKnotScrollSteps = 10000;
// The marker and the frame labels stay clear of the title panels.
constexpr double kFrameMarkerMinX = 210.0;
// Labels are allowed slightly further left than the marker, 200 against 210.
constexpr double kFrameLabelMinX = 200.0;

// A row's motor as both panes name it (kind label, name, class name).
using RowIdentity = WinSplineControlsModule::MotorIdentity;

// The identity is shared with WinSplineControlsModule, so both panes name a motor the same way.
RowIdentity identityOf(interpolatorManager* motor) { return WinSplineControlsModule::identityOf(motor); }

// The first motor of the current clip's manager of the kind that matches;
// null without such a manager or motor.
template <class Match>
interpolatorManager* findInDocument(const std::string& typeName, const Match& match) {
    // Generic over the manager types, so one search serves all six kinds; it returns the first
    // motor in getMotors order that matches, or null for a null manager.
    auto search = [&match](const auto* manager) -> interpolatorManager* {
        if (manager != nullptr) {
            for (const auto& candidate : manager->getMotors()) {
                if (match(candidate.get())) {
                    return candidate.get();
                }
            }
        }
        return nullptr;
    };
    // The kind names are compared exactly; a name not listed here finds nothing.
    if (typeName == "BonesMotor") {
        return search(EngineAppUtilities::getBonesMotorManager());
    }
    if (typeName == "DeformMotor") {
        return search(EngineAppUtilities::getDeformMotorManager());
    }
    if (typeName == "UVMotor") {
        return search(EngineAppUtilities::getUVMotorManager());
    }
    if (typeName == "OpacityMotor") {
        return search(EngineAppUtilities::getOpacityMotorManager());
    }
    if (typeName == "ForceFieldMotor") {
        return search(EngineAppUtilities::getForceFieldMotorManager());
    }
    if (typeName == "WarpMotor") {
        return search(EngineAppUtilities::getWarpMotorManager());
    }
    return nullptr;
}

// With several motors of one name in a manager, the first one in manager order is taken.
interpolatorManager* findMotorByName(const std::string& typeName, const std::string& name) {
    return findInDocument(typeName, [&name](const auto* motor) { return motor->getName() == name; });
}

// Whether the current clip still holds the motor of that kind at that address.
bool motorIsInDocument(const std::string& typeName, const interpolatorManager* motor) {
    // Matches by address only; the cast lets a candidate of any manager's motor type be compared
    // with the base pointer.
    return findInDocument(typeName, [motor](const auto* candidate) {
               return static_cast<const interpolatorManager*>(candidate) == motor;
           }) != nullptr;
}

// The toolbar images are not shipped: each button shows a short text instead.
QString buttonGlyph(const QString& image) {
    // Built once; keys are the exact image names passed to makeButton.
    static const std::map<QString, QString> glyphs{
        {"ui-toolbar-remove.png", "Clr"},         {"ui-toolbar-delete-button.png", "Del"},
        {"ui-toolbar-copy-button.png", "Cpy"},    {"ui-toolbar-cut-button.png", "Cut"},
        {"ui-toolbar-paste-button.png", "Pst"},   {"ui-toolbar-shift-button.png", "Sft"},
        {"ui-toolbar-retime-button.png", "Rtm"},  {"ui-toolbar-focus.png", "Fcs"},
        {"ui-toolbar-breakdown.png", "Brk"},      {"ui-toolbar-key-button.png", "K"},
        {"ui-toolbar-calculator.png", "f"},       {"ui-toolbar-question-button.png", "?"}};
    // An image missing from the map gives an empty text, so the button shows no label.
    const auto found = glyphs.find(image);
    return found != glyphs.end() ? found->second : QString();
}

} // namespace

// Read-only, so a click only emits clicked, which the holder connects to keyClick.
customKnotClickTextField::customKnotClickTextField(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
}

// The base class runs first so the field still gets focus and cursor handling; only a left press
// emits.
void customKnotClickTextField::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}

// Every control must exist before setControlsVisible and setClipboardButtonsEnable near the end,
// which touch them all.
KnotEditorHolderView::KnotEditorHolderView(AnimateViewInterface* animateView, QWidget* parent)
    : QWidget(parent), animateView_(animateView) {
    setObjectName("KnotEditorHolderView");
    setAutoFillBackground(true);
    setMinimumSize(400, 150);

    scroll_view = new QScrollArea(this);
    scroll_view->setObjectName("scroll_view");
    scroll_view->setFrameShape(QFrame::NoFrame);
    scroll_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Clicks on the rows reach the pane, which selects across rows.
    scroll_view->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    document_view = new QWidget;
    // The document view is transparent to the mouse as well, so clicks on rows reach the holder
    // instead of being stopped here.
    document_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    scroll_view->setWidget(document_view);
    // Not resizable: refreshUI sizes the document view itself to the number of rows.
    scroll_view->setWidgetResizable(false);
    scroll_view->hide();

    horizontal_scroller = new QScrollBar(Qt::Horizontal, this);
    horizontal_scroller->setObjectName("horizontal_scroller");
    // With 10000 steps an arrow click moves by 100 (1% of the timeline) and a page click by 1000
    // (10%).
    horizontal_scroller->setRange(0, kKnotScrollSteps);
    horizontal_scroller->setSingleStep(kKnotScrollSteps / 100);
    horizontal_scroller->setPageStep(kKnotScrollSteps / 10);
    connect(horizontal_scroller, &QScrollBar::valueChanged, this, [this] { trackKnob(); });

    zoom_slider = new QSlider(Qt::Horizontal, this);
    zoom_slider->setObjectName("zoom_slider");
    // Starts fully zoomed in: slider value 100 gives a real zoom of 105 through getRealZoomValue.
    zoom_slider->setRange(0, 100);
    zoom_slider->setValue(100);
    zoom_slider->setToolTip("Zoom in/Zoom Out");
    connect(zoom_slider, &QSlider::valueChanged, this, [this] { zoomChange(); });
    zoom_up_icon = new QLabel("+", this);
    zoom_up_icon->setObjectName("ui-toolbar-magnify-up.png");
    zoom_down_icon = new QLabel("-", this);
    zoom_down_icon->setObjectName("ui-toolbar-magnify-down.png");

    clear_btn = makeButton("clear_btn", "ui-toolbar-remove.png", "Hide Motors in editing sheet.",
                           &KnotEditorHolderView::clearClick);
    remove_btn = makeButton("remove_btn", "ui-toolbar-delete-button.png", "Delete Key Knot.",
                            &KnotEditorHolderView::removeClick);
    copyBtn = makeButton("copyBtn", "ui-toolbar-copy-button.png", "Copy Selected Key Knots.",
                         &KnotEditorHolderView::copyClick);
    cutBtn = makeButton("cutBtn", "ui-toolbar-cut-button.png", "Cut Selected Key Knots.",
                        &KnotEditorHolderView::cutClick);
    pasteBtn = makeButton("pasteBtn", "ui-toolbar-paste-button.png", "Paste Selected Key Knots.",
                          &KnotEditorHolderView::pasteClick);
    shiftBtn = makeButton("shiftBtn", "ui-toolbar-shift-button.png", "Shift Selected Key Knots.",
                          &KnotEditorHolderView::shiftClick);
    retimeBtn = makeButton("retimeBtn", "ui-toolbar-retime-button.png", "Retime Selected Key Knots.",
                           &KnotEditorHolderView::retimeClick);
    focusBtn = makeButton("focusBtn", "ui-toolbar-focus.png", "Scroll to current time.",
                          &KnotEditorHolderView::focusClick);
    breakdownBtn = makeButton("breakdownBtn", "ui-toolbar-breakdown.png",
                              "Writes the value(s) of the selected motor at the current frame",
                              &KnotEditorHolderView::breakDownClick);

    valueLabel = new QLabel("Value: ", this);
    valueLabel->setObjectName("valueLabel");
    valueTextField = new customKnotClickTextField(this);
    valueTextField->setObjectName("valueTextField");
    connect(valueTextField, &customKnotClickTextField::clicked, this, [this] { keyClick(); });
    keyBtn = makeButton("keyBtn", "ui-toolbar-key-button.png", "Set a Key Knot/Value for this motor.",
                        &KnotEditorHolderView::keyClick);
    calcBtn = makeButton("calcBtn", "ui-toolbar-calculator.png", "Run a mathematical expression on this property",
                         &KnotEditorHolderView::calcClick);
    valueTipsBtn = makeButton("valueTipsBtn", "ui-toolbar-question-button.png",
                              "Information on what this value does for the motor.",
                              &KnotEditorHolderView::valueTipsClick);
    showValueControls(false);

    frame_line_view = new FrameLineView(this);
    // The marker gets its real place and height from updateFrameLineView once rows exist.
    frame_line_view->setGeometry(0, 0, 20, height());
    frame_line_view->hide();

    clear_menu = new QMenu("Clear Animation Timeline", this);
    clear_menu->setObjectName("clearMenu");
    clear_menu->addAction("Clear the Animation Editor Sheet", this, [this] { clearAllInterps(); });
    clear_menu->addAction("Remove selected motor timeline from Animation Editor Sheet", this,
                          [this] { clearSelectInterps(); });

    setControlsVisible(false);
    setClipboardButtonsEnable();

    // Wraps a handler so it runs only while at least one row exists; with the pane empty frame
    // changes cost nothing.
    auto whenRows = [this](void (KnotEditorHolderView::*handler)()) {
        return [this, handler](const NotificationCenter::Notification&) {
            if (!editor_views.empty()) {
                (this->*handler)();
            }
        };
    };
    // Posted from another thread these arrive queued on the GUI thread, so a
    // playing animation never waits for the pane.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_FRAME_CHANGE, whenRows(&KnotEditorHolderView::refreshEditorViews));
    NotificationCenter::addObserver(this, MAIN_NOTIFY_USER_FRAME_CHANGE,
                                    whenRows(&KnotEditorHolderView::refreshEditorViews));
    // Unlike the frame notifications this one is not wrapped, so the value display is refreshed
    // even with no rows.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        refreshEditorViews();
                                        processValueDisplay();
                                    });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_CLEAR_INTERPS,
                                    [this](const NotificationCenter::Notification&) { clearAll(); });
    NotificationCenter::addObserver(this, MAIN_NOTIFY_ANIM_RESYNC_INTERPS,
                                    [this](const NotificationCenter::Notification&) { resyncEditorViews(); });
}

// Removing the observers here keeps the notification lambdas, which capture this, from running
// after destruction.
KnotEditorHolderView::~KnotEditorHolderView() {
    NotificationCenter::removeObservers(this);
}

// The object name is the field name, which is what button() looks up; the image name is kept only
// as a property, and the visible text comes from buttonGlyph.
QToolButton* KnotEditorHolderView::makeButton(const char* fieldName, const char* image, const char* tooltip,
                                              void (KnotEditorHolderView::*action)()) {
    auto* button = new QToolButton(this);
    button->setObjectName(fieldName);
    button->setProperty("toolbarImage", QString(image));
    button->setToolTip(tooltip);
    button->setText(buttonGlyph(image));
    button->setAutoRaise(false);
    connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
    return button;
}

// Searches direct children only, by the object name makeButton gave the button.
QToolButton* KnotEditorHolderView::button(const char* fieldName) const {
    return findChild<QToolButton*>(fieldName, Qt::FindDirectChildrenOnly);
}

// The value label, field and its buttons are not in this list; showValueControls handles them
// apart.
void KnotEditorHolderView::setControlsVisible(bool visible) {
    for (QWidget* control : std::initializer_list<QWidget*>{horizontal_scroller, zoom_slider, zoom_up_icon,
                                                             zoom_down_icon, clear_btn, remove_btn, copyBtn, cutBtn,
                                                             pasteBtn, shiftBtn, retimeBtn, focusBtn, breakdownBtn}) {
        control->setVisible(visible);
    }
}

// Rejects null and a motor already held, returning false; the kind recorded here is what later
// liveness checks search under.
bool KnotEditorHolderView::addInterpolateManager(interpolatorManager* motor) {
    if (motor == nullptr ||
        std::find(interpolate_managers.begin(), interpolate_managers.end(), motor) != interpolate_managers.end()) {
        return false;
    }
    interpolate_managers.push_back(motor);
    motorKinds_[motor] = identityOf(motor).typeName;
    return true;
}

// An unknown motor or one with an empty kind counts as live; otherwise the motor's address must
// still be in the current clip's manager of its recorded kind.
bool KnotEditorHolderView::isMotorLive(const interpolatorManager* motor) const {
    const auto found = motorKinds_.find(motor);
    // A holder of no motor kind (a test's own channels) is its owner's to keep alive.
    if (found == motorKinds_.end() || found->second.empty()) {
        return true;
    }
    return motorIsInDocument(found->second, motor);
}

bool KnotEditorHolderView::isRowLive(const KnotEditorView* row) const {
    interpolatorManager* motor = row->getInterpolateManager();
    // Because of the short-circuit the row's interpolator is looked up only once the motor passes;
    // it must still be the same object under the row's name.
    return isMotorLive(motor) && motor->getInterpolator(row->getName()) == row->getInterpolator();
}

// Checks motors first and rows only if all motors pass; on either failure it rebuilds by name and
// returns true.
bool KnotEditorHolderView::resyncIfStale() {
    bool stale = std::any_of(interpolate_managers.begin(), interpolate_managers.end(),
                             [this](const interpolatorManager* motor) { return !isMotorLive(motor); });
    stale = stale || std::any_of(editor_views.begin(), editor_views.end(),
                                 [this](const KnotEditorView* row) { return !isRowLive(row); });
    if (stale) {
        resyncEditorViews();
    }
    return stale;
}

// Dead motors are dropped from both the list and the kind map before any row is built, so no row
// points at a vanished motor.
void KnotEditorHolderView::createEditorViews() {
    // Motors the document dropped without telling the pane are not read.
    std::vector<interpolatorManager*> live;
    for (interpolatorManager* motor : interpolate_managers) {
        if (isMotorLive(motor)) {
            live.push_back(motor);
        } else {
            motorKinds_.erase(motor);
        }
    }
    interpolate_managers = live;
    // Old rows go first; with nothing left to show the pane stays in the hidden state
    // removeEditorViews leaves it in.
    removeEditorViews();
    if (interpolate_managers.empty()) {
        return;
    }
    scroll_view->show();
    for (size_t i = 0; i < interpolate_managers.size(); ++i) {
        interpolatorManager* motor = interpolate_managers[i];
        std::vector<std::string> names = motor->getInterpolatorNames();
        // Byte order: upper-case names before lower-case ones.
        std::sort(names.begin(), names.end());
        // Shades alternate per motor, not per row: the first motor's rows use 50/255 (about 0.196)
        // grey, the second's 30/255 (about 0.118), and so on.
        const float shade = (i % 2 == 0 ? 50.f : 30.f) / 255.f;
        const RowIdentity identity = identityOf(motor);
        for (const std::string& name : names) {
            basicInterpolator* interp = motor->getInterpolator(name);
            // A name whose interpolator lookup gives null gets no row.
            if (interp == nullptr) {
                continue;
            }
            auto* row = new KnotEditorView(document_view);
            row->resize(width(), KnotEditorView::kRowHeight);
            row->setName(name);
            row->setHolderName(identity.holderName);
            row->setTypeName(identity.typeName);
            row->setSpecificTypeName(identity.specificTypeName);
            row->setHolderId(motor);
            row->setInterpolateManager(motor);
            row->setInterpolator(interp);
            row->setBackgroundColors(shade, shade, shade);
            row->setParentController(this);
            // The row asks this during its own drawing. On failure one rebuild is queued through
            // MainQueue::async, and resyncPending_ keeps several failing rows from queuing more
            // than one; deferring means no row is deleted while it is painting.
            row->setLiveCheck([this](const KnotEditorView* drawn) {
                if (isRowLive(drawn)) {
                    return true;
                }
                // Rebuilt by name once the paint is over.
                if (!resyncPending_) {
                    resyncPending_ = true;
                    MainQueue::async(this, [this] {
                        resyncPending_ = false;
                        resyncEditorViews();
                    });
                }
                return false;
            });
            row->genFrameCellData();
            editor_views.push_back(row);
        }
    }
    // Order matters: controls shown, rows laid out by refreshUI, rows shown, then the marker
    // raised above them and the current zoom and scroll applied to every row.
    setControlsVisible(true);
    refreshUI();
    for (KnotEditorView* row : editor_views) {
        row->show();
    }
    frame_line_view->raise();
    setEditorsWithZoomAndScroll();
}

// Deletes every row and resets the pane's selection state, but leaves interpolate_managers
// untouched so the rows can be rebuilt.
void KnotEditorHolderView::removeEditorViews() {
    for (KnotEditorView* row : editor_views) {
        delete row;
    }
    editor_views.clear();
    setControlsVisible(false);
    scroll_view->hide();
    showValueControls(false);
    frame_line_view->hide();
    // -1 means no row, value or knot is selected.
    single_editor_index = single_val_index = single_knot_index = -1;
    selected_knot_copy_data.clear();
    setClipboardButtonsEnable();
}

// An empty name clears every highlight; otherwise all rows whose holder name matches are
// highlighted, which is every row of that motor.
void KnotEditorHolderView::highlightSelectedMotor(const std::string& motorName) {
    for (KnotEditorView* row : editor_views) {
        row->setIsHighlighted(!motorName.empty() && row->getHolderName() == motorName);
    }
    refreshEditorViews();
}

// Drops the motors and their kinds along with the rows, so a later createEditorViews builds
// nothing.
void KnotEditorHolderView::clearInterpolateManagers() {
    interpolate_managers.clear();
    motorKinds_.clear();
    removeEditorViews();
}

void KnotEditorHolderView::refreshEditorViews() {
    for (KnotEditorView* row : editor_views) {
        row->update();
    }
    updateFrameLineView();
    update();
}

// Remembers each row's kind, holder name and horizontal scroll, clears everything, and re-adds
// motors found by name; a motor with several rows appears several times, but addInterpolateManager
// keeps only the first.
void KnotEditorHolderView::resyncEditorViews() {
    struct Remembered {
        std::string typeName;
        std::string holderName;
        float scrollX;
    };
    std::vector<Remembered> remembered;
    for (KnotEditorView* row : editor_views) {
        remembered.push_back({row->getTypeName(), row->getHolderName(), row->getScrollX()});
    }
    // Read before clearAll, which hides the scroll view, so the vertical position can be put back
    // afterwards.
    const int verticalScroll = scroll_view->verticalScrollBar()->value();
    clearAll();
    // By name only: the document may have put a different motor at an old
    // motor's address, and a remembered pointer would then show the wrong one.
    for (const Remembered& row : remembered) {
        if (interpolatorManager* motor = findMotorByName(row.typeName, row.holderName)) {
            addInterpolateManager(motor);
        }
    }
    createEditorViews();
    // Scroll offsets are restored by position: new row i gets old row i's offset, stopping at
    // whichever list is shorter.
    for (size_t i = 0; i < editor_views.size() && i < remembered.size(); ++i) {
        editor_views[i]->setScrollX(remembered[i].scrollX);
    }
    scroll_view->verticalScrollBar()->setValue(verticalScroll);
    refreshEditorViews();
}

// Also clears the engine's copied knots, so paste has nothing to paste after a clear.
void KnotEditorHolderView::clearAll() {
    clearInterpolateManagers();
    EngineAppUtilities::clearCopiedKnots();
    setClipboardButtonsEnable();
    updateFrameLineView();
    update();
}

void KnotEditorHolderView::clearClick() {
    // Opens the menu 40 pixels below the button's top-left corner.
    clear_menu->popup(clear_btn->mapToGlobal(QPoint(0, 40)));
}

void KnotEditorHolderView::clearAllInterps() {
    clearAll();
}

// A motor is kept when at least one of its rows is not highlighted, so motors with no rows drop
// out too. Example: three motors with one highlighted keeps two; if none is highlighted the counts
// match and nothing changes.
void KnotEditorHolderView::clearSelectInterps() {
    std::vector<interpolatorManager*> kept;
    for (KnotEditorView* row : editor_views) {
        if (!row->getIsHighlighted() && std::find(kept.begin(), kept.end(), row->getInterpolateManager()) == kept.end()) {
            kept.push_back(row->getInterpolateManager());
        }
    }
    if (kept.size() == interpolate_managers.size()) {
        return;
    }
    interpolate_managers = kept;
    // Kinds of the dropped motors are erased so the map holds only motors still in the list.
    for (auto it = motorKinds_.begin(); it != motorKinds_.end();) {
        it = std::find(kept.begin(), kept.end(), it->first) == kept.end() ? motorKinds_.erase(it) : std::next(it);
    }
    EngineAppUtilities::clearCopiedKnots();
    createEditorViews();
    refreshEditorViews();
}

// Disabling turns off the knot editing buttons outright; enabling hands them back to
// setClipboardButtonsEnable. Clear and the value buttons just follow the flag, while the focus and
// breakdown buttons are never touched.
void KnotEditorHolderView::disableView(bool disable) {
    disable_view = disable;
    if (disable) {
        for (QToolButton* control : {remove_btn, copyBtn, cutBtn, pasteBtn, shiftBtn, retimeBtn}) {
            control->setEnabled(false);
        }
    } else {
        setClipboardButtonsEnable();
    }
    for (QToolButton* control : {clear_btn, valueTipsBtn, keyBtn, calcBtn}) {
        control->setEnabled(!disable);
    }
}

// Maps slider 0..100 to 5..105; the labels treat this as the width of one frame cell, so it never
// reaches zero.
float KnotEditorHolderView::getRealZoomValue() const {
    return static_cast<float>(zoom_slider->value()) + 5.f;
}

void KnotEditorHolderView::setEditorsWithZoomAndScroll() {
    // Scroller value over 10000 gives a 0..1 fraction, for example 2500 gives 0.25; cells are
    // regenerated because offset and scale both changed.
    const float scroll = static_cast<float>(horizontal_scroller->value()) / kKnotScrollSteps;
    for (KnotEditorView* row : editor_views) {
        row->setScrollX(scroll);
        row->setScale(getRealZoomValue());
        row->genFrameCellData();
    }
    refreshEditorViews();
}

// Only the scale changes, so every row rebuilds its frame cells before the redraw.
void KnotEditorHolderView::zoomChange() {
    for (KnotEditorView* row : editor_views) {
        row->setScale(getRealZoomValue());
        row->genFrameCellData();
    }
    refreshEditorViews();
}

// Only the offset changes, so cells are not regenerated.
void KnotEditorHolderView::trackKnob() {
    const float scroll = static_cast<float>(horizontal_scroller->value()) / kKnotScrollSteps;
    for (KnotEditorView* row : editor_views) {
        row->setScrollX(scroll);
    }
    refreshEditorViews();
}

void KnotEditorHolderView::focusClick() {
    scrollToCurrentTime();
}

void KnotEditorHolderView::scrollToCurrentTime() {
    // An empty or inverted playback range leaves the scroll and the view as they are.
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    if (end <= start) {
        return;
    }
    // Example: range 0..100 at frame 25 gives 0.25; with the scroller at 2000 (0.2) the gap 0.05
    // exceeds 0.01, so the scroller moves to 2500. The blocker stops trackKnob from also firing,
    // so rows are given the fraction here directly.
    const float fraction = static_cast<float>(EngineAppUtilities::getCurrentFrame() - start) /
                           static_cast<float>(end - start);
    const float current = static_cast<float>(horizontal_scroller->value()) / kKnotScrollSteps;
    if (std::fabs(fraction - current) > 0.01f) {
        const QSignalBlocker blocker(horizontal_scroller);
        horizontal_scroller->setValue(static_cast<int>(std::lround(fraction * kKnotScrollSteps)));
        for (KnotEditorView* row : editor_views) {
            row->setScrollX(fraction);
        }
    }
    refreshEditorViews();
}

// place passes each rectangle with the pane height to AppKitGeometry::toQtRect, so the y values
// below are in that helper's frame rather than Qt's.
void KnotEditorHolderView::refreshUI() {
    const double w = width();
    const double h = height();
    auto place = [h](QWidget* widget, double x, double y, double width, double height) {
        widget->setGeometry(AppKitGeometry::toQtRect({x, y, width, height}, h).toRect());
    };
    // The scroll area leaves 90 pixels for the toolbar and slider; the document is at least as
    // tall as the scroll area, so a few rows still fill it.
    place(scroll_view, 0, 0, w, std::max(0.0, h - 90));
    const int rows = static_cast<int>(editor_views.size());
    const int documentHeight = std::max(scroll_view->height(), KnotEditorView::kRowHeight * rows);
    document_view->resize(scroll_view->viewport()->width(), documentHeight);
    const double sliderX = 35;
    const double sliderY = h - 20;
    place(zoom_slider, sliderX, sliderY, 142, 20);
    place(zoom_up_icon, sliderX - 20, sliderY, 20, 20);
    place(zoom_down_icon, sliderX + 142, sliderY, 20, 20);
    const int scrollerHeight = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    place(horizontal_scroller, 210, 10, std::max(0.0, w - 210), scrollerHeight);
    const std::vector<QToolButton*> bar{clear_btn, remove_btn, copyBtn, cutBtn, pasteBtn,
                                        shiftBtn, retimeBtn, focusBtn, breakdownBtn};
    for (size_t k = 0; k < bar.size(); ++k) {
        // Toolbar buttons sit 35 pixels apart from x 15: the first at 15, the ninth at 295.
        place(bar[k], sliderX - 20 + 35.0 * static_cast<double>(k), h - 55, 32, 32);
    }
    place(valueLabel, 10, -2, 60, 20);
    place(valueTextField, 55, 0, 60, 20);
    place(keyBtn, 120, 0, 20, 20);
    place(calcBtn, 145, 0, 20, 20);
    place(valueTipsBtn, 175, 0, 20, 20);
    // Rows from the top of the document down; Qt's y already runs that way.
    for (int i = 0; i < rows; ++i) {
        // Rows are placed inside the document view, each the pane's width and kRowHeight tall.
        editor_views[static_cast<size_t>(i)]->setGeometry(0, KnotEditorView::kRowHeight * i, static_cast<int>(w), KnotEditorView::kRowHeight);
    }
    updateFrameLineView();
}

// The marker follows the first row's frame cells: the current frame minus the playback start
// indexes the cells, and a frame outside them hides it.
void KnotEditorHolderView::updateFrameLineView() {
    if (editor_views.empty()) {
        frame_line_view->hide();
        return;
    }
    const KnotEditorView* first = editor_views.front();
    const std::vector<std::pair<int, float>> cells = first->getFrameCellData();
    const int index = EngineAppUtilities::getCurrentFrame() - EngineAppUtilities::getPlaybackRange().first;
    if (index < 0 || index >= static_cast<int>(cells.size())) {
        frame_line_view->hide();
        return;
    }
    // Cell position plus the row's scroll and the scroll area's x gives the cell's left edge in
    // the pane; half the scale moves it to the cell's centre.
    const double centre = cells[static_cast<size_t>(index)].second + first->getRealScroll() + scroll_view->x() +
                          first->getScale() * 0.5;
    if (centre < kFrameMarkerMinX) {
        frame_line_view->hide();
        return;
    }
    const double markerHeight = scroll_view->height() + 42;
    // A 10-pixel-wide marker centred on that x, 42 pixels taller than the scroll area.
    frame_line_view->setGeometry(
        AppKitGeometry::toQtRect({centre - 5, 33, 10, markerHeight}, height()).toRect());
    frame_line_view->show();
    frame_line_view->raise();
    frame_line_view->update();
}

// Below zoom 50 only every fifth cell gets a 10-pixel number; from 50 every cell gets a 15-pixel
// one. For example zoom 20 labels frames at cells 0, 5, 10 and so on.
std::vector<KnotEditorHolderView::FrameLabel> KnotEditorHolderView::frameLabels() const {
    std::vector<FrameLabel> labels;
    if (editor_views.empty()) {
        return labels;
    }
    const float zoom = getRealZoomValue();
    const int pointSize = zoom >= 50.f ? 15 : 10;
    QFont font = this->font();
    font.setPixelSize(pointSize);
    const QFontMetricsF metrics(font);
    const KnotEditorView* first = editor_views.front();
    const std::vector<std::pair<int, float>> cells = first->getFrameCellData();
    const float scroll = first->getRealScroll();
    for (size_t i = 0; i < cells.size(); ++i) {
        if (zoom < 50.f && i % 5 != 0) {
            continue;
        }
        const double x = cells[i].second + scroll;
        // Cells left of the title area are skipped; the loop stops at the first cell past the
        // pane's right edge.
        if (x < kFrameLabelMinX) {
            continue;
        }
        if (x > width()) {
            break;
        }
        // A number is shown only if its text fits inside one cell width, so wide numbers vanish at
        // small zooms.
        if (metrics.horizontalAdvance(QString::number(cells[i].first)) <= zoom) {
            labels.push_back({cells[i].first, x + scroll_view->x(), pointSize});
        }
    }
    return labels;
}

// The background is filled before the early return, so an empty pane still paints. All labels
// share one size, so the first label's size sets the font.
void KnotEditorHolderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const std::vector<FrameLabel> labels = frameLabels();
    if (labels.empty()) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(labels.front().pointSize);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const double cellWidth = getRealZoomValue();
    const double textHeight = QFontMetricsF(font).height();
    for (const FrameLabel& label : labels) {
        // Each number is centred in a box one cell wide, 15 pixels from the bottom in the helper's
        // frame.
        const QRectF box = AppKitGeometry::toQtRect({label.x, height() - 15.0, cellWidth, textHeight}, height());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(label.frame));
    }
}

// Every resize lays out all controls and rows again and repaints the labels.
void KnotEditorHolderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshUI();
    update();
}

/*
 * Shows and edits the keyframe curves of one motor at the current frame. The motor comes either
 * from the selection that setMode follows or from setInterpolateManager. resyncUI tears the rows
 * down and builds one row per Bezier curve, while updateValues refreshes texts and buttons in
 * place. Frame notifications and motor notifications are each merged into one deferred call per
 * event-loop pass. Edits go through a pending curve and frame: addKeyBtnClick, valueEntered and
 * removeKeyBtnClick set them, setActualValue reads them, and removeUI clears them, so a prompt
 * still open across a rebuild writes nothing.
 */
#include "app/panels/PropertyInspectorView.h"

#include "app/panels/MotorPanelWindows.h"
#include "app/panels/PanelAnimateView.h"

#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/interpolatorManager.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/motors/bone/dataExchangeNode.h"
#include "EngineCore/motors/bone/meshBonesMotor.h"
#include "EngineCore/motors/deform/meshDeformMotor.h"
#include "EngineCore/motors/bone/propertyHelpRegistry.h"
#include "platform/ui/alertService.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The motor's class name (bone, deform and force-field motors are all
// exchange nodes); empty for anything else.
std::string typeNameOf(interpolatorManager* manager) {
    // A cross-cast from the manager interface: a manager that is not an exchange node gives an
    // empty name rather than failing.
    const auto* node = dynamic_cast<const dataExchangeNode*>(manager);
    return node == nullptr ? std::string() : node->getTypeName();
}

// The point index of the key at the frame, or -1.
int keyAtFrame(const bezierPathSplineInterpolator& curve, float frame) {
    // Every point is scanned, but only key points count. A key matches when its frame lies within
    // 0.0001 of the frame asked: frame 12 finds a key stored at 12.00005 but not one at 12.5. The
    // first match wins.
    const std::vector<glm::vec2>& points = curve.getPoints();
    for (int j = 0; j < static_cast<int>(points.size()); ++j) {
        if (bezierPathSplineInterpolator::isKeyPointIndex(j) &&
            std::fabs(points[static_cast<size_t>(j)].x - frame) < 0.0001f) {
            return j;
        }
    }
    return -1;
}

// Returned as a float so it compares directly with point x values.
float currentFrame() { return static_cast<float>(EngineAppUtilities::getCurrentFrame()); }

struct ButtonLook {
    const char* glyph;
    const char* toolTip;
};

// Indexed by the Button enum, not by screen column, so the entries must stay in enum order:
// NextKey, PrevKey, AddKey, ClosestKey, RemoveKey.
constexpr ButtonLook kButtons[PropertyInspectorView::ButtonCount] = {
    {"\u25B6", "Jumps to the next frame with a key value."},
    {"\u25C0", "Jumps to the previous frame with a key value."},
    {"\u25C6", "Adds a key value at this frame."},
    {"\u25B2", "Jumps to the closest key in the scene"},
    {"\u2715", "Removes the key value at this frame."},
};

} // namespace

PropertyInspectorView::PropertyInspectorView(PanelAnimateView* animateView, std::function<void(int)> moveTransport,
                                             QWidget* parent)
    : QWidget(parent), animateView_(animateView), moveTransport_(std::move(moveTransport)) {
    setObjectName("PropertyInspectorView");
    // The scroll area stays hidden until updateUI finds a motor. Rows go into the grid on
    // document_view, which the scroll area takes over.
    scroll_view = new QScrollArea(this);
    scroll_view->setFrameShape(QFrame::NoFrame);
    scroll_view->setWidgetResizable(true);
    scroll_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    document_view = new QWidget;
    grid_ = new QGridLayout(document_view);
    grid_->setContentsMargins(4, 4, 4, 4);
    grid_->setVerticalSpacing(6);
    scroll_view->setWidget(document_view);
    scroll_view->hide();

    using NotificationCenter::Notification;
    // Playback and scrubbing only change values, so they take the cheap deferred refresh. Several
    // frame notifications in one event-loop pass give a single updateValues.
    for (const char* name : {MAIN_NOTIFY_FRAME_CHANGE, MAIN_NOTIFY_USER_FRAME_CHANGE}) {
        NotificationCenter::addObserver(this, name, [this](const Notification&) { queueUpdateValues(); });
    }
    // A clip change can delete the motor shown: the plain pointer goes with the rows.
    for (const char* name : {MAIN_NOTIFY_REMOVE_PROPERTY_VIEW_DATA, MAIN_NOTIFY_ANIM_CLIP_CHANGE}) {
        NotificationCenter::addObserver(this, name, [this](const Notification&) {
            removeUI();
            interpolate_manager = nullptr;
            updateUI();
        });
    }
}

// Drops every observer added here and in setMode, since their lambdas capture this.
PropertyInspectorView::~PropertyInspectorView() { NotificationCenter::removeObservers(this); }

void PropertyInspectorView::setMode(int mode) {
    mode_ = mode;
    using NotificationCenter::Notification;
    // Each call adds observers for its mode. Mode 0 refetches the selected bone motor on both
    // selection and value changes; a mode other than 0 or 1 adds none.
    if (mode == 0) {
        NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_SELECTION_CHANGE,
                                        [this](const Notification&) { dataChangeNotify(true); });
        NotificationCenter::addObserver(this, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE,
                                        [this](const Notification&) { dataChangeNotify(true); });
    } else if (mode == 1) {
        NotificationCenter::addObserver(this, MAIN_NOTIFY_REGION_MOTOR_SELECTION_CHANGE,
                                        [this](const Notification&) { dataChangeNotify(true); });
        // A finished re-bake brings new values, not a new motor: the motor an
        // owner set (a force field) stays.
        for (const char* name : {MAIN_NOTIFY_REGION_MOTOR_VALUE_CHANGE, MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE}) {
            NotificationCenter::addObserver(this, name, [this](const Notification&) { dataChangeNotify(false); });
        }
    }
}

void PropertyInspectorView::dataChangeNotify(bool selectionChanged) {
    // The selected motor is fetched only on a selection change and only in modes 0 and 1.
    // Otherwise the current motor stays, whether an owner set it or it was fetched earlier.
    if (selectionChanged) {
        if (mode_ == 1) {
            interpolate_manager = EngineAppUtilities::getSelectedRegionDeformMotor();
        } else if (mode_ == 0) {
            interpolate_manager = EngineAppUtilities::getSelectedBoneMotor();
        }
    }
    // A selection change and a value change posted in the same pass give one rebuild, which runs
    // once control returns to the event loop.
    if (!resyncQueued_) {
        resyncQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            resyncQueued_ = false;
            resyncUI();
        });
    }
}

void PropertyInspectorView::queueUpdateValues() {
    if (valuesQueued_) {
        return;
    }
    valuesQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        valuesQueued_ = false;
        updateValues();
    });
}

void PropertyInspectorView::resyncUI() {
    // A full rebuild: removeUI also drops any pending edit, and updateUI then shows or hides the
    // view.
    removeUI();
    if (interpolate_manager != nullptr) {
        createUI();
    }
    updateUI();
}

void PropertyInspectorView::createUI() {
    if (interpolate_manager == nullptr) {
        return;
    }
    std::vector<std::string> names = interpolate_manager->getInterpolatorNames();
    std::sort(names.begin(), names.end()); // byte order: every upper-case initial first
    for (const std::string& name : names) {
        // Only Bezier curves get rows; the motor's other interpolators are left out, so a row
        // index is not an interpolator index.
        if (dynamic_cast<bezierPathSplineInterpolator*>(interpolate_manager->getInterpolator(name)) == nullptr) {
            continue;
        }
        // The row index is captured by value in the lambdas below. Rows are removed only all
        // together in removeUI, and deleting a widget drops its connections.
        const int row = rowCount();
        propertyViews views;
        views.name = name;
        views.label = new QLabel(QString::fromStdString(name));
        views.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        views.label->setAutoFillBackground(true);
        views.label->setStyleSheet("background-color: rgb(217, 217, 217);");
        grid_->addWidget(views.label, row, 0);
        views.value = new QLineEdit;
        views.value->setToolTip(getShortDescrip(name));
        views.value->setFixedWidth(120);
        grid_->addWidget(views.value, row, 1);
        connect(views.value, &QLineEdit::editingFinished, this, [this, row] {
            // Only a real edit keys: focus leaving an untouched field does not.
            if (row < rowCount() && valueField(row)->isModified()) {
                // Cleared before keying, so a second editingFinished for the same edit does
                // nothing.
                valueField(row)->setModified(false);
                valueEntered(row);
            }
        });
        // Shown left to right: previous, next, add, closest, remove.
        const Button order[] = {PrevKey, NextKey, AddKey, ClosestKey, RemoveKey};
        // column is the screen position (grid columns 2 to 6, after the label and the field),
        // while which indexes kButtons and views.buttons.
        for (int column = 0; column < ButtonCount; ++column) {
            const Button which = order[column];
            auto* button = new QToolButton;
            button->setText(QString::fromUtf8(kButtons[which].glyph));
            button->setToolTip(kButtons[which].toolTip);
            button->setAutoRaise(true);
            views.buttons[which] = button;
            grid_->addWidget(button, row, 2 + column);
            connect(button, &QToolButton::clicked, this, [this, which, row] {
                switch (which) {
                case NextKey: nextKeyBtnClick(row); break;
                case PrevKey: prevKeyBtnClick(row); break;
                case AddKey: addKeyBtnClick(row); break;
                case ClosestKey: jumpKeyBtnClick(row); break;
                case RemoveKey: removeKeyBtnClick(row); break;
                case ButtonCount: break;
                }
            });
        }
        property_views.push_back(views);
    }
    // A stretch row below the last row pushes the rows to the top of the scroll area.
    grid_->setRowStretch(rowCount(), 1);
}

void PropertyInspectorView::removeUI() {
    // Each row's widgets are deleted directly rather than through the layout. Clearing
    // pendingCurve_ afterwards is what makes a value prompt that is still open give up.
    for (propertyViews& views : property_views) {
        delete views.label;
        delete views.value;
        for (QToolButton* button : views.buttons) {
            delete button;
        }
    }
    property_views.clear();
    pendingCurve_ = nullptr;
}

void PropertyInspectorView::updateUI() {
    if (interpolate_manager == nullptr) {
        scroll_view->hide();
        return;
    }
    // Sized to the whole widget each time it is shown.
    scroll_view->setGeometry(rect());
    scroll_view->show();
    updateValues();
}

bezierPathSplineInterpolator* PropertyInspectorView::curveOf(int row) const {
    // The curve is looked up by row name on every call, so a row whose interpolator is gone, or is
    // no longer a Bezier curve, gives null rather than a stale pointer.
    if (interpolate_manager == nullptr || row < 0 || row >= rowCount()) {
        return nullptr;
    }
    return dynamic_cast<bezierPathSplineInterpolator*>(interpolate_manager->getInterpolator(rowName(row)));
}

void PropertyInspectorView::updateValues() {
    const float frame = currentFrame();
    // Each row takes one of two looks. A key at this frame shows its value to three decimals (0.5
    // shows as 0.500). Otherwise the field shows NO KEY, with only add and closest offered, and
    // those only if the curve has a point at all.
    for (int row = 0; row < rowCount(); ++row) {
        propertyViews& views = property_views[static_cast<size_t>(row)];
        const bezierPathSplineInterpolator* curve = curveOf(row);
        const int key = curve == nullptr ? -1 : keyAtFrame(*curve, frame);
        if (key >= 0) {
            const int pointCount = static_cast<int>(curve->getPoints().size());
            views.value->setText(QString::asprintf("%1.3f", curve->getPoints()[static_cast<size_t>(key)].y));
            // shownKeyed makes the style sheet change only when the look flips.
            if (views.shownKeyed != 1) {
                views.value->setStyleSheet("background-color: white;");
                views.shownKeyed = 1;
            }
            views.buttons[NextKey]->setVisible(true);
            views.buttons[PrevKey]->setVisible(true);
            // Enabling works on point indices: next is off when the key is the last point, and
            // previous is off when it is point 0.
            views.buttons[NextKey]->setEnabled(key < pointCount - 1);
            views.buttons[PrevKey]->setEnabled(key > 0);
            views.buttons[AddKey]->setVisible(true);
            // Remove shows only while the curve has at least two points, the same guard
            // removeKeyBtnClick applies.
            views.buttons[RemoveKey]->setVisible(pointCount >= 2);
            views.buttons[ClosestKey]->setVisible(false);
        } else {
            views.value->setText("NO KEY");
            if (views.shownKeyed != 0) {
                views.value->setStyleSheet("background-color: rgb(211, 211, 211);");
                views.shownKeyed = 0;
            }
            for (Button which : {NextKey, PrevKey, RemoveKey}) {
                views.buttons[which]->setVisible(false);
            }
            views.buttons[NextKey]->setEnabled(false);
            views.buttons[PrevKey]->setEnabled(false);
            const bool hasKey = getClosestKnot(row).first >= 0;
            views.buttons[AddKey]->setVisible(hasKey);
            views.buttons[ClosestKey]->setVisible(hasKey);
        }
        // Cleared so text written here never counts as a user edit in the editingFinished handler.
        views.value->setModified(false);
    }
}

QString PropertyInspectorView::getShortDescrip(const std::string& name) const {
    // Empty when there is no motor or no interpolator of that name. Otherwise it is the registered
    // description for the motor's type name and this property.
    if (interpolate_manager == nullptr || interpolate_manager->getInterpolator(name) == nullptr) {
        return {};
    }
    return QString::fromStdString(getPropertyDescription(typeNameOf(interpolate_manager), name));
}

std::pair<int, float> PropertyInspectorView::getClosestKnot(int row) const {
    const bezierPathSplineInterpolator* curve = curveOf(row);
    if (curve == nullptr || curve->getPoints().empty()) {
        return {-1, 0.f};
    }
    const std::vector<glm::vec2>& points = curve->getPoints();
    const float frame = currentFrame();
    // Point 0 is the first candidate, and only a key point strictly nearer replaces it, so ties
    // keep the earlier point. The kept frame is truncated: at frame 10 with points at 4 and 13.6,
    // distances 6 and 3.6 pick 13.6, which later comparisons treat as 13.
    int best = 0;
    float bestFrame = std::trunc(points[0].x);
    for (int j = 1; j < static_cast<int>(points.size()); ++j) {
        if (bezierPathSplineInterpolator::isKeyPointIndex(j) &&
            std::fabs(points[static_cast<size_t>(j)].x - frame) < std::fabs(bestFrame - frame)) {
            best = j;
            bestFrame = std::trunc(points[static_cast<size_t>(j)].x);
        }
    }
    // The result is the point's value, not its frame; callers read the frame back through
    // getPoint.
    return {best, points[static_cast<size_t>(best)].y};
}

bool PropertyInspectorView::changeCurve(const std::function<void()>& change) {
    // When editUnderDrawLock reports failure, nothing else runs. On success the recompute flag
    // asks the animate view to re-bake.
    if (!editUnderDrawLock(animateView_, true, change)) {
        return false;
    }
    if (animateView_ != nullptr) {
        animateView_->setRecomputeCache(true);
    }
    // The re-bake rebuilds the rows; the key shows at once.
    updateValues();
    return true;
}

void PropertyInspectorView::setActualValue(float value) {
    // Uses the pending frame, not the current one, so the key lands where the edit began even if
    // the frame moved while a prompt was open.
    bezierPathSplineInterpolator* curve = pendingCurve_;
    if (curve == nullptr) {
        return;
    }
    const float frame = pendingFrame_;
    // An unchanged key needs nothing; a frame without a key always gets one,
    // even when the value equals what the curve reads there (0 included).
    const int key = curve->getKeyPointIndexAtFrame(frame);
    // Exact float comparison: typing 0.5 over a key holding 0.5 does nothing, while 0.50001
    // rekeys.
    if (key >= 0 && curve->getPoints()[static_cast<size_t>(key)].y == value) {
        return;
    }
    changeCurve([curve, frame, value] {
        curve->setKeyValue(frame, value);
        curve->rebuildFrameTable();
    });
}

void PropertyInspectorView::nextKeyBtnClick(int row) {
    // Acts only when the current frame is on a key. Keys are walked in key order, and the
    // transport moves to the first later frame, truncated to an int: with keys at 0, 10.5 and 20,
    // frame 0 moves to 10. With no later key the transport stays.
    const bezierPathSplineInterpolator* curve = curveOf(row);
    const int key = curve == nullptr ? -1 : keyAtFrame(*curve, currentFrame());
    if (key < 0) {
        return;
    }
    const float keyFrame = curve->getPoints()[static_cast<size_t>(key)].x;
    for (int k = 0; k < curve->getKeyCount(); ++k) {
        const float frame = curve->getPoint(bezierPathSplineInterpolator::keyToPointIndex(k)).x;
        if (frame > keyFrame) {
            if (moveTransport_) {
                moveTransport_(static_cast<int>(frame));
            }
            return;
        }
    }
}

void PropertyInspectorView::prevKeyBtnClick(int row) {
    // Walks the keys from the last one down and moves to the first frame earlier than the current
    // key's frame.
    const bezierPathSplineInterpolator* curve = curveOf(row);
    const int key = curve == nullptr ? -1 : keyAtFrame(*curve, currentFrame());
    if (key < 0) {
        return;
    }
    const float keyFrame = curve->getPoints()[static_cast<size_t>(key)].x;
    for (int k = curve->getKeyCount() - 1; k >= 0; --k) {
        const float frame = curve->getPoint(bezierPathSplineInterpolator::keyToPointIndex(k)).x;
        if (frame < keyFrame) {
            if (moveTransport_) {
                moveTransport_(static_cast<int>(frame));
            }
            return;
        }
    }
}

void PropertyInspectorView::jumpKeyBtnClick(int row) {
    const std::pair<int, float> closest = getClosestKnot(row);
    // A non-negative index means getClosestKnot found the curve, so curveOf(row) returns it again
    // below.
    if (closest.first < 0 || !moveTransport_) {
        return;
    }
    moveTransport_(static_cast<int>(curveOf(row)->getPoint(closest.first).x));
}

void PropertyInspectorView::addKeyBtnClick(int row) {
    bezierPathSplineInterpolator* curve = curveOf(row);
    if (curve == nullptr) {
        return;
    }
    pendingCurve_ = curve;
    pendingFrame_ = currentFrame();
    const int key = keyAtFrame(*curve, pendingFrame_);
    // The proposed value is the key's value when the frame is on a key. Otherwise it is the
    // closest knot's value, or 0 for a curve with no points.
    const float start =
        key >= 0 ? curve->getPoints()[static_cast<size_t>(key)].y : getClosestKnot(row).second;
    const std::string helpPage = getPropertyHelpPage(typeNameOf(interpolate_manager), rowName(row));
    // The value window is used only when a help page is registered for this motor type and
    // property and a window is found. Otherwise a plain prompt runs.
    DataInputWindowInterface* input = helpPage.empty() ? nullptr : PanelWindows::findValueInput();
    if (input != nullptr) {
        input->initStartWithValue(helpPage, start);
        input->beginSheet(window(), [this, input, curve] {
            // The rows may have been rebuilt while the sheet was up.
            if (input->valueWasEntered() && pendingCurve_ == curve) {
                setActualValue(input->getValue());
            }
        });
        return;
    }
    ValuePromptRequest request;
    request.messageText = "Enter Key Value:";
    // Without the value window the help page is shown above the value.
    request.informativeText = QString::fromStdString(helpPage);
    request.proposedValue = QString::asprintf("%.2f", start);
    request.sheetParent = window();
    const ValuePromptResult result = alertService().runValuePrompt(request);
    bool ok = false;
    const float value = result.value.trimmed().toFloat(&ok);
    // The prompt ran a nested event loop: the rows may have been rebuilt.
    if (result.button == 0 && ok && pendingCurve_ == curve) {
        setActualValue(value);
    }
}

void PropertyInspectorView::valueEntered(int row) {
    bezierPathSplineInterpolator* curve = curveOf(row);
    if (curve == nullptr) {
        return;
    }
    bool ok = false;
    const float value = valueField(row)->text().trimmed().toFloat(&ok);
    // Text that does not parse, such as abc, is overwritten by updateValues instead of keying.
    if (!ok) {
        updateValues();
        return;
    }
    pendingCurve_ = curve;
    pendingFrame_ = currentFrame();
    setActualValue(value);
}

void PropertyInspectorView::removeKeyBtnClick(int row) {
    // Removes the key at the current frame by point index. A curve with fewer than two points
    // keeps its key, although the pending curve and frame are still set.
    bezierPathSplineInterpolator* curve = curveOf(row);
    const int key = curve == nullptr ? -1 : keyAtFrame(*curve, currentFrame());
    if (key < 0) {
        return;
    }
    pendingCurve_ = curve;
    pendingFrame_ = currentFrame();
    if (curve->getPoints().size() < 2) {
        return;
    }
    changeCurve([curve, key] {
        curve->removeKey(key, false);
        curve->rebuildFrameTable();
    });
}

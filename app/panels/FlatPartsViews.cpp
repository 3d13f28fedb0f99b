/*
 * Builds the Path, Guide, Warp and Force Field list tabs from one list class. Each kind is a
 * FlatPartKind of lambdas, and FlatPartSource uses them to list, find, rename and select that
 * kind's parts. A chosen row becomes the document's selection under the draw lock, and the kind's
 * selectionFollowUp then tells the animate view or other panels. Rows are rebuilt when the kind's
 * change notification arrives. Warp and force lists clear the selection across a rebuild. The
 * guide list clears the document's selected guide before a rebuild and reads user selections back
 * afterwards.
 */
#include "app/panels/FlatPartsViews.h"

#include "app/panels/PanelAnimateView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/game/meshGuideMotor.h"
#include "EngineCore/motors/bone/forceFieldMotor.h"
#include "EngineCore/motors/bone/forceFieldMotorManager.h"
#include "EngineCore/motors/bone/meshPathMotor.h"
#include "EngineCore/motors/deform/meshWarpMotor.h"
#include "EngineCore/motors/deform/meshWarpMotorManager.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <QTimer>

namespace {

// Adapts a FlatPartKind to the part list: one row per part, with only visibility and name columns.
class FlatPartSource : public PartListSource {
public:
    FlatPartSource(const FlatPartKind& kind, PanelAnimateView* animateView) : kind_(kind), animateView_(animateView) {}

    std::vector<PartRow> buildRows() override {
        std::vector<PartRow> rows;
        for (auto& [name, part] : kind_.parts()) {
            // Each row keeps the name and the part pointer as they were at build time; later
            // lookups go by name.
            rows.push_back(PartRow{name, part, -1, {}});
        }
        return rows;
    }
    std::vector<std::pair<PartColumn, QString>> columns() const override {
        return {{PartColumn::Visible, "Visible"}, {PartColumn::MainName, kind_.title}};
    }
    std::string visibilityGroup() const override { return kind_.visibilityGroup; }

    bool renamePart(const PartRow& row, const std::string& typed) override {
        // Found again by name: a document replaced since the last rebuild
        // leaves the row's pointer behind.
        void* part = kind_.find(row.name);
        if (part == nullptr) {
            return false;
        }
        std::optional<std::string> name =
            acceptedRename(typed, row.name, [this](const std::string& text) { return kind_.find(text) != nullptr; });
        // False when acceptedRename rejects the text or the draw lock cannot be had; the name is
        // then unchanged.
        return name && editUnderDrawLock(animateView_, true, [&] { kind_.setName(part, *name); });
    }
    void visibilityChanged() override {
        // Empty until FlatPartsView's constructor sets it, so a visibility edit before then only
        // updates the rows.
        if (onVisibility) {
            onVisibility();
        }
    }

    std::function<void()> onVisibility;

private:
    FlatPartKind kind_;
    PanelAnimateView* animateView_;
};

// The parts of a manager's list of owned or plain pointers.
template <class List>
std::vector<std::pair<std::string, void*>> namedParts(const List& list) {
    std::vector<std::pair<std::string, void*>> parts;
    for (const auto& part : list) {
        // &*part gives a raw address for both owned and plain pointers, so one helper serves every
        // manager's list.
        parts.emplace_back(part->getName(), &*part);
    }
    return parts;
}

FlatPartKind pathKind() {
    // Fields in FlatPartKind order: class name, column title, visibility group, then the list,
    // find, rename and select callbacks.
    return {"PathPartsView",
            "Path",
            "animatePaths",
            [] { return namedParts(EngineAppUtilities::getPathMotorManager()->getMotors()); },
            [](const std::string& name) -> void* { return EngineAppUtilities::getPathMotorManager()->findMotor(name); },
            [](void* part, const std::string& name) { static_cast<meshPathMotor*>(part)->setName(name); },
            [](void* part) { EngineAppUtilities::setSelectedPathMotor(static_cast<meshPathMotor*>(part)); }};
}

FlatPartKind guideKind() {
    return {"GuidePartsView",
            "Guide",
            "animateGuide",
            [] { return namedParts(EngineAppUtilities::getGuideMotorManager()->getGuides()); },
            [](const std::string& name) -> void* {
                return EngineAppUtilities::getGuideMotorManager()->getGuideByName(name);
            },
            [](void* part, const std::string& name) { static_cast<meshGuideMotor*>(part)->setName(name); },
            [](void* part) { EngineAppUtilities::setSelectedGuideMotor(static_cast<meshGuideMotor*>(part)); }};
}

FlatPartKind warpKind() {
    return {"WarpPartsView",
            "Warp",
            "animateWarps",
            [] { return namedParts(EngineAppUtilities::getWarpMotorManager()->getMotors()); },
            [](const std::string& name) -> void* {
                return EngineAppUtilities::getWarpMotorManager()->getMotorByName(name);
            },
            [](void* part, const std::string& name) { static_cast<meshWarpMotor*>(part)->setName(name); },
            [](void* part) { EngineAppUtilities::setSelectedWarpMotor(static_cast<meshWarpMotor*>(part)); }};
}

FlatPartKind forceKind() {
    return {"ForcePartsView",
            "Field",
            "animateFields",
            [] {
                // The force-field manager may be absent; the list is then empty and any lookup
                // answers null.
                forceFieldMotorManager* manager = EngineAppUtilities::getForceFieldMotorManager();
                return manager == nullptr ? std::vector<std::pair<std::string, void*>>()
                                          : namedParts(manager->getMotors());
            },
            [](const std::string& name) -> void* {
                forceFieldMotorManager* manager = EngineAppUtilities::getForceFieldMotorManager();
                return manager == nullptr ? nullptr : manager->findMotor(name);
            },
            [](void* part, const std::string& name) { static_cast<forceFieldMotor*>(part)->setName(name); },
            [](void* part) { EngineAppUtilities::setSelectedForceFieldMotor(static_cast<forceFieldMotor*>(part)); }};
}

// Lets the constructor build the source inside the base initializer, before kind_ is set.
std::unique_ptr<PartListSource> sourceOf(const FlatPartKind& kind, PanelAnimateView* animateView) {
    return std::make_unique<FlatPartSource>(kind, animateView);
}

} // namespace

FlatPartsView::FlatPartsView(const FlatPartKind& kind, PanelAnimateView* animateView, QWidget* parent)
    : PartListView(sourceOf(kind, animateView), false, parent), kind_(kind), animateView_(animateView) {
    setObjectName(kind.className);
    setRootIsDecorated(false);
    // The source is the FlatPartSource that sourceOf made, so the cast holds. The lambda calls the
    // virtual follow-up at event time, when the subclass is fully built.
    static_cast<FlatPartSource*>(partModel()->source())->onVisibility = [this] { visibilityFollowUp(); };
}

// Drops the observers added by rebuildOn, followEditMode and the subclass constructors, so no
// notification reaches a destroyed view.
FlatPartsView::~FlatPartsView() { NotificationCenter::removeObservers(this); }

void FlatPartsView::rowsSelected(const std::vector<const PartRow*>& rows) {
    {
        PanelDrawLock lock(animateView_);
        if (!lock.owns()) {
            return;
        }
        // Only the first row counts. A name no longer in the manager leaves the selection as it
        // was, but the follow-up still runs.
        if (rows.empty()) {
            kind_.setSelected(nullptr);
        } else if (void* part = kind_.find(rows.front()->name)) {
            // Found again by name: the row may be older than the manager's list.
            kind_.setSelected(part);
        }
    }
    selectionFollowUp();
}

void FlatPartsView::afterResetDeselecting() {
    selectNames({});
    // hadSelection_ is set by beforeReset. A selection lost in the rebuild sends one empty
    // selection, so the document's part is cleared too, and only once.
    if (hadSelection_) {
        hadSelection_ = false;
        rowsSelected({});
    }
}

void FlatPartsView::followEditMode(const char* editModeSwitch) {
    // The list is usable in plain rig mode and locked while its own part editor is active.
    NotificationCenter::addObserver(this, MAIN_NOTIFY_RIG_MODE_SWITCH,
                                    [this](const NotificationCenter::Notification&) { setEnabled(true); });
    NotificationCenter::addObserver(this, editModeSwitch,
                                    [this](const NotificationCenter::Notification&) { setEnabled(false); });
}

void FlatPartsView::rebuildOn(const char* notification) {
    // queueReload batches the rebuild rather than redoing the rows inside the notification.
    NotificationCenter::addObserver(this, notification,
                                    [this](const NotificationCenter::Notification&) { partModel()->queueReload(); });
}

PathPartsView::PathPartsView(PanelAnimateView* animateView, QWidget* parent)
    : FlatPartsView(pathKind(), animateView, parent) {
    rebuildOn(MAIN_NOTIFY_PATH_CHANGE);
    followEditMode(MAIN_NOTIFY_RIG_PATH_MODE_SWITCH);
}

void PathPartsView::selectionFollowUp() {
    if (animateView_ != nullptr) {
        // The animate view's highlight is updated before the selection notification goes out.
        animateView_->showPathRenderSelected();
    }
    NotificationCenter::post(MAIN_NOTIFY_PATH_SELECTION_CHANGE, this);
}

void PathPartsView::visibilityFollowUp() {
    PanelDrawLock lock(animateView_);
    // Path renders are shown only if the draw lock can be taken; otherwise the visibility edit
    // stays in the list alone.
    if (lock.owns() && animateView_ != nullptr) {
        animateView_->showPathRenders(true);
    }
}

GuidePartsView::GuidePartsView(PanelAnimateView* animateView, QWidget* parent)
    : FlatPartsView(guideKind(), animateView, parent) {
    rebuildOn(MAIN_NOTIFY_GUIDE_CHANGE);
    NotificationCenter::addObserver(this, MAIN_NOTIFY_GUIDE_USER_SELECTION_CHANGE,
                                    [this](const NotificationCenter::Notification&) {
                                        // Deferred to a later event-loop turn, so the rows are
                                        // read after the sender finishes changing the selection.
                                        QTimer::singleShot(0, this, [this] { updateGuidesSelection(); });
                                    });
}

void GuidePartsView::updateGuidesSelection() {
    // No selected guide leaves the rows as they are; it does not clear them.
    if (meshGuideMotor* guide = EngineAppUtilities::getSelectedGuideMotor()) {
        selectNames({guide->getName()});
    }
}

void GuidePartsView::selectionFollowUp() {
    NotificationCenter::post(MAIN_NOTIFY_GUIDE_SELECTION_CHANGE, this);
    if (animateView_ != nullptr) {
        animateView_->updateGuideSelectionChange();
    }
}

void GuidePartsView::visibilityFollowUp() {
    if (animateView_ != nullptr) {
        animateView_->updateGuideRendersVis();
    }
}

void GuidePartsView::beforeReset() {
    // Without the draw lock the document keeps its selected guide, even though afterReset still
    // clears the rows.
    PanelDrawLock lock(animateView_);
    if (lock.owns()) {
        EngineAppUtilities::setSelectedGuideMotor(nullptr);
    }
}

void GuidePartsView::afterReset() {
    // The document has no selected guide now: no row shows one.
    selectNames({});
}

WarpPartsView::WarpPartsView(PanelAnimateView* animateView, QWidget* parent)
    : FlatPartsView(warpKind(), animateView, parent) {
    rebuildOn(MAIN_NOTIFY_WARP_CHANGE);
    followEditMode(MAIN_NOTIFY_RIG_WARP_MODE_SWITCH);
}

void WarpPartsView::selectionFollowUp() { NotificationCenter::post(MAIN_NOTIFY_WARP_SELECTION_CHANGE, this); }

ForcePartsView::ForcePartsView(PanelAnimateView* animateView, TimelineAccess timeline, QWidget* parent)
    : FlatPartsView(forceKind(), animateView, parent), timeline_(std::move(timeline)) {
    // This list rebuilds on selection change, not on a field-change notification.
    rebuildOn(MAIN_NOTIFY_FORCE_FIELD_SELECTION_CHANGE);
}

void ForcePartsView::doMotorSelection() {
    // The selected field is shown alone in the key and curve panes under its name; with none, the
    // panes are emptied. Field-change listeners are told either way.
    MotorPanes panes(timeline_);
    if (forceFieldMotor* field = EngineAppUtilities::getSelectedForceFieldMotor()) {
        panes.show({field}, field->getName());
    } else {
        panes.show({}, std::string());
    }
    NotificationCenter::post(MAIN_NOTIFY_FORCE_FIELD_CHANGE, this);
}

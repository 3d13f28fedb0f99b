/*
 * Builds the shared test document and the fakes the panels talk to. fillRigDocument resets the
 * global document state and installs a 4x4 mesh grid, a rig made by makeNamedBones, and a motor
 * manager named after the current clip, with one FK motor if asked. FakePanelAnimateView and
 * FakeMotorPane implement the panel-facing interfaces by counting or recording calls instead of
 * drawing. FakeTimeline hands out its two FakeMotorPane members through a TimelineAccess callback.
 * NotificationLog counts posts of chosen notification names while it lives.
 */
#pragma once
// A tiny document for the part-list tests (a rig of named bones, a bone-motor
// manager) and a fake animate view that records what the panels ask of it.

#include "app/panels/MotorPanes.h"
#include "app/panels/PanelAnimateView.h"
#include "app/shell/ShellPanels.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/mesh/meshBone.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/motors/bone/meshBoneUtil_motors.h"
#include "EngineCore/motors/bone/meshBonesMotorManager.h"
#include "platform/ui/notificationCenter.h"

#include <QWidget>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FakePanelAnimateView : public PanelAnimateView {
public:
    void setRigMode(int mode) override { rigMode = mode; }
    void renameBone(meshBone* bone, const std::string& newName) override { bone->setName(newName); }
    void renameRegion(meshRenderRegion*, const std::string& newName) override { renamedRegions.push_back(newName); }
    // Only true counts, so a test sees how many recomputes were asked for, not how many flag
    // changes occurred.
    void setRecomputeCache(bool flag) override { recomputeRequests += flag ? 1 : 0; }
    std::timed_mutex* getDrawLock() override { return &drawLock; }
    // Counted apart from plain recompute requests, so a test can tell which of the two kinds a
    // panel asked for.
    void setRunBlockRecomputeCache(bool flag) override { blockingRecomputeRequests += flag ? 1 : 0; }
    void showPathRenders(bool) override { calls.push_back("showPathRenders"); }
    void showPathRenderSelected() override { calls.push_back("showPathRenderSelected"); }
    void updateGuideRendersVis() override { calls.push_back("updateGuideRendersVis"); }
    void updateGuideSelectionChange() override { calls.push_back("updateGuideSelectionChange"); }

    int rigMode = 100;
    int recomputeRequests = 0;
    int blockingRecomputeRequests = 0;
    // What the lists asked of the view, in order.
    std::vector<std::string> calls;
    std::vector<std::string> renamedRegions;
    // Handed out by getDrawLock, so a panel that locks it gets a real mutex.
    std::timed_mutex drawLock;
};

// A key or curve pane that records the motors it is handed.
class FakeMotorPane : public CurvePaneView {
public:
    FakeMotorPane() : CurvePaneView("FakeMotorPane", "Motors") {}
    // Refuses a motor it already holds and returns false, so the list never holds duplicates.
    bool addInterpolateManager(interpolatorManager* motor) override {
        if (std::find(motors.begin(), motors.end(), motor) != motors.end()) {
            return false;
        }
        motors.push_back(motor);
        return true;
    }
    void createEditorViews() override { ++editorBuilds; }
    void highlightSelectedMotor(const std::string& name) override { highlighted = name; }
    // The base class is cleared first, then the recorded list, so tests see an empty pane after a
    // clear.
    void clearInterpolateManagers() override {
        CurvePaneView::clearInterpolateManagers();
        motors.clear();
    }

    std::vector<interpolatorManager*> motors;
    std::string highlighted = "<never>";
    int editorBuilds = 0;
};

class FakeTimeline : public QWidget, public TimelineViewInterface {
public:
    FakeTimeline() { setObjectName("TimelineView"); }
    QWidget* viewWidget() override { return this; }
    void initUI() override {}
    void refreshUI() override {}
    KeyPaneInterface* getKnotHolderView() override { return &keys; }
    CurvePaneInterface* getSplineHolderView() override { return &curves; }
    // The callback captures this, so the FakeTimeline must outlive any panel given the callback.
    TimelineAccess access() {
        return [this] { return static_cast<TimelineViewInterface*>(this); };
    }

    FakeMotorPane keys;
    FakeMotorPane curves;
};

// Counts the posts of the named notifications while alive.
class NotificationLog {
public:
    explicit NotificationLog(std::vector<std::string> names) {
        for (const std::string& name : names) {
            // Each observer is registered under this object, which lets the destructor remove all
            // of them at once before the lambdas' captured this becomes invalid.
            NotificationCenter::addObserver(this, name,
                                            [this](const NotificationCenter::Notification& n) { ++counts[n.name]; });
        }
    }
    ~NotificationLog() { NotificationCenter::removeObservers(this); }
    // A name that was never posted counts as 0 rather than being added to the map.
    int count(const std::string& name) const {
        auto found = counts.find(name);
        return found == counts.end() ? 0 : found->second;
    }

private:
    std::map<std::string, int> counts;
};

// Bones given as (name, parent index; -1 for the root, which comes first).
inline meshBone* makeNamedBones(const std::vector<std::pair<std::string, int>>& bones) {
    std::vector<meshBone*> made;
    // A parent index must point to an earlier entry, since made holds only bones already built;
    // for {"root",-1},{"arm",0},{"hand",1}, hand at i=2 attaches to made[1], which is arm.
    for (size_t i = 0; i < bones.size(); ++i) {
        // Bone i gets two points at x = i that differ by 1 in y, so bones made in one call never
        // share a position.
        auto* bone = new meshBone(bones[i].first, glm::vec4(float(i), 0.f, 0.f, 1.f),
                                  glm::vec4(float(i), 1.f, 0.f, 1.f));
        // Tag ids run from 1 in table order.
        bone->setTagId(static_cast<int>(i) + 1);
        if (bones[i].second >= 0) {
            made[static_cast<size_t>(bones[i].second)]->addChild(bone);
        }
        made.push_back(bone);
    }
    // Rest transforms are computed from the root only after the whole tree is linked.
    made.front()->computeRestParentTransforms();
    return made.front();
}

// A fresh document with the rig; an FK motor "motor_1" drives each bone named in motorBones.
inline meshBoneComposition* fillRigDocument(const std::vector<std::pair<std::string, int>>& bones,
                                            const std::vector<std::string>& motorBones = {}) {
    using namespace EngineAppUtilities;
    // Reset comes first, so earlier tests' rigs, motors and selections cannot leak into this
    // document.
    resetDocumentState();
    setTextureMeshGrid(new meshGrid(4, 4));
    auto* rig = new meshBoneComposition();
    rig->setRootBone(makeNamedBones(bones));
    // The tag counter is initialised after the root is set, so it sees the tags makeNamedBones
    // assigned.
    rig->initBoneTagIdCnter();
    setBoneComposition(rig);
    auto* manager = new meshBonesMotorManager();
    manager->setName(getCurrentClipName());
    if (!motorBones.empty()) {
        std::unique_ptr<meshBonesMotor> motor = meshBoneUtil::createBoneMotorByType("meshFKMotor");
        std::vector<meshBone*> driven;
        for (const std::string& name : motorBones) {
            // Each driven bone is looked up by name from the root.
            driven.push_back(rig->getRootBone()->getChildByName(name));
        }
        motor->addBones(driven);
        motor->setName("motor_1");
        manager->addMotor(std::move(motor));
    }
    // The manager is installed only after its optional motor is added.
    setBonesMotorManager(manager);
    return rig;
}

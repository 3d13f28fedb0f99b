// Commands the main window's Animate menu sends to the animate view.

#include "app/glviews/RigRenderView.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/render/MeshBoneCurvePose_motors.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <mutex>
#include <string>

// The draw lock covers both building the chain group and changing the pose, so a frame is never
// drawn from a half-edited pose. The checkpoint is taken only when a render composition exists.
void RigRenderView::fixBoneChainToCurve() {
    {
        std::lock_guard<std::timed_mutex> lock(*drawLock());
        MeshBoneCurvePose::boneChainGroup group;
        if (!selectedBoneChains(group)) {
            return;
        }
        const std::pair<int, int> range = EngineAppUtilities::getPlaybackRange();
        EngineAppUtilities::addUndoCheckpoint(2, true, true);
        MeshBoneCurvePose::fixBoneChainToCurve(group, render_anim_pose, range.first, static_cast<float>(range.second),
                                               EngineAppUtilities::getCurrentFrame());
    }
    // This runs after the inner scope has closed, so the draw lock is already released when the
    // cache is marked for recomputation.
    setRecomputeCache(true);
}

void RigRenderView::setGuideCanvasActive(bool active) {
    std::lock_guard<std::timed_mutex> lock(*drawLock());
    guide_canvas_active = active;
}

// The animate view's re-bakes: whole and blocking requests run on a worker
// thread that holds the draw lock; the single-frame request runs inside the
// drawn frame.
#include "app/glviews/RigRenderView.h"

#include "app/glviews/AppSideUtil.h"

#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "EngineCore/mesh/meshBoneCacheManager.h"
#include "EngineCore/mesh/meshDisplacementCacheManager.h"
#include "EngineCore/mesh/meshOpacityCacheManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshUVWarpCacheManager.h"
#include "EngineCore/motors/bone/soundMotor.h"
#include "EngineCore/render/renderPoseMeshEntity.h"
#include "platform/ui/mainQueue.h"
#include "platform/ui/notificationCenter.h"
#include "platform/ui/notificationNames.h"

#include <chrono>

namespace {

// The four caches of a character, copied so that a stopped bake can put the
// last complete one back.
struct cacheSnapshot {
    meshBoneCacheManager bones;
    meshDisplacementCacheManager displacements;
    meshUVWarpCacheManager uvWarps;
    meshOpacityCacheManager opacities;

    explicit cacheSnapshot(const renderPoseMeshEntity& entity)
        : bones(*entity.getBoneCacheManager()), displacements(*entity.getDisplacementCacheManager()),
          uvWarps(*entity.getUVWarpCacheManager()), opacities(*entity.getOpacityCacheManager()) {}

    void restoreInto(renderPoseMeshEntity& entity) const {
        *entity.getBoneCacheManager() = bones;
        *entity.getDisplacementCacheManager() = displacements;
        *entity.getUVWarpCacheManager() = uvWarps;
        *entity.getOpacityCacheManager() = opacities;
    }
};

// Progress reaches the GUI at most this often.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

} // namespace

void RigRenderView::stopCacheCompute() {
    if (!baking_.load()) {
        return;
    }
    bakeStop_.store(true);
    meshBoneUtil::stopCacheCompute();
}

void RigRenderView::waitForBake() {
    if (bakeThread_.joinable()) {
        bakeThread_.join();
    }
}

void RigRenderView::joinFinishedBake() {
    if (!baking_.load() && bakeThread_.joinable()) {
        bakeThread_.join();
        // The bake may follow motors that gained or lost bones.
        AppSideUtil::markIncompleteMotorBones(bone_renders);
    }
}

void RigRenderView::processRecomputeCache() {
    const bool whole = recompute_cache.load();
    const bool blocked = run_blocked_recompute_cache.load();
    if ((whole || blocked) && !baking_.load()) {
        if (render_anim_pose == nullptr) {
            // Nothing to bake: the request is dropped rather than reported done.
            recompute_cache = false;
            run_blocked_recompute_cache = false;
        } else {
            joinFinishedBake();
            bakeStop_.store(false);
            baking_.store(true);
            // It waits for this frame to give the draw lock back.
            bakeThread_ = std::thread([this] { bakeWorker(); });
        }
    }
    processSingleNonHistoryCompute();
    processCullBackface();
}

void RigRenderView::processSingleNonHistoryCompute() {
    if (!run_single_non_history_compute.exchange(false) || render_anim_pose == nullptr ||
        render_anim_pose->getRenderCompositions().empty()) {
        return;
    }
    // The selected motors of the bone and deform edit modes come with the
    // selection gizmos; without a selected motor there is nothing to preview.
    render_anim_pose->update(getRenderManager());
}

void RigRenderView::bakeWorker() {
    {
        // The frame that started the worker, or a handler, may hold the lock;
        // a stop asked meanwhile abandons the bake before it starts.
        std::unique_lock<std::timed_mutex> lock(*drawLock(), std::defer_lock);
        while (!lock.try_lock_for(std::chrono::milliseconds(5))) {
            if (bakeStop_.load()) {
                recompute_cache = false;
                run_blocked_recompute_cache = false;
                baking_.store(false);
                return;
            }
        }
        for (std::atomic<bool>* request : {&recompute_cache, &run_blocked_recompute_cache}) {
            if (bakeStop_.load() || render_anim_pose == nullptr) {
                break;
            }
            // Cleared before the bake: a request made while it runs bakes again.
            if (!request->exchange(false)) {
                continue;
            }
            NotificationCenter::post(MAIN_NOTIFY_ANIM_START_PLAYING, this);
            const bool complete = bakeRange(render_anim_pose);
            motor_selection_change = true;
            updateToTime(static_cast<float>(EngineAppUtilities::getCurrentFrame()));
            render_anim_pose->checkUVSwapUsage();
            if (soundMotorManager* sounds = EngineAppUtilities::getSoundMotorManager()) {
                sounds->resetToTime(static_cast<float>(EngineAppUtilities::getPlaybackRange().first));
            }
            NotificationCenter::post(MAIN_NOTIFY_BONE_MOTOR_VALUE_CHANGE, this);
            NotificationCenter::post(MAIN_NOTIFY_ANIM_END_PLAYING, this);
            if (!complete) {
                break;
            }
        }
        // Stop means stop: a request still pending does not start the bake again.
        if (bakeStop_.load()) {
            recompute_cache = false;
            run_blocked_recompute_cache = false;
        }
    }
    baking_.store(false);
}

bool RigRenderView::bakeRange(renderPoseMeshEntity* entity) {
    const std::pair<int, int> range = EngineAppUtilities::getPlaybackRange();
    meshRenderBoneComposition* composition =
        entity->getRenderCompositions().empty() ? nullptr : entity->getRenderCompositions().front();
    if (composition == nullptr) {
        return true;
    }
    const cacheSnapshot lastGood(*entity);
    BakeProgress progress;
    progress.framesToBake = std::max(0, range.second - range.first + 1);
    reportBake(progress);
    auto lastReport = std::chrono::steady_clock::now();
    const bakeProgressCallback onFrame = [&](int32_t done, int32_t total) {
        progress.framesDone = done;
        progress.framesToBake = total;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastReport >= kProgressInterval) {
            lastReport = now;
            reportBake(progress);
        }
        return !bakeStop_.load();
    };
    const bool baked = bakeAnimationCaches(range.first, range.second, entity->getBoneCacheManager(), entity->getBonesMotorManager(),
                        entity->getDisplacementCacheManager(), entity->getUVWarpCacheManager(),
                        entity->getOpacityCacheManager(), entity->getDeformMotorManager(),
                        entity->getUVMotorManager(), entity->getWarpMotorManager(), entity->getOpacityMotorManager(),
                        entity->getForceFieldMotorManager(), composition->getRootBone(), composition->getBonesMap(),
                        composition->getRegionsMap(), true, onFrame);
    // Stopped before its last frame, or failed (the caches are then empty):
    // the partial caches would pose nothing past the stop, so the last
    // complete bake goes back on screen.
    const bool complete = baked && progress.framesDone >= progress.framesToBake;
    lastBakeStopped_.store(!complete);
    if (!complete) {
        lastGood.restoreInto(*entity);
    }
    if (!baked) {
        progress.state = BakeProgress::State::Failed;
        progress.failure = meshBoneUtil::getBakeError();
    } else {
        progress.state = complete ? BakeProgress::State::Finished : BakeProgress::State::Stopped;
    }
    reportBake(progress);
    return complete;
}

void RigRenderView::reportBake(const BakeProgress& progress) {
    MainQueue::async(this, [this, progress] {
        if (bakeProgressHandler_) {
            bakeProgressHandler_(progress);
        }
    });
}

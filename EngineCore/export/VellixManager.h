#pragma once
// The runtime player: owns the clips of one runtime character by name, keeps
// the active clip and its run time (a fractional frame number), advances it
// by a time scale with looping or clamping, cross-fades between two clips,
// and poses the character by reading the clip's caches at the run time and
// skinning every region into the character's render points.
//
// A player and its character are used from one thread at a time.

#include "EngineCore/export/Vellix.h"
#include "EngineCore/export/VellixAnimation.h"
#include "EngineCore/export/VellixClipBinding.h"
#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/mesh/meshSkinning.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace VellixModule {

// Posing a clip the player does not hold; what() is
// "VellixManager::PoseVellix() - Invalid animation name!".
class invalidAnimationName : public std::runtime_error {
public:
    invalidAnimationName();
};

class VellixManager {
public:
    explicit VellixManager(std::shared_ptr<Vellix> character);
    virtual ~VellixManager();

    VellixManager(const VellixManager&) = delete;
    VellixManager& operator=(const VellixManager&) = delete;

    // Stores the clip under its name (replacing one of that name), starts
    // its own run time at its first frame and binds its caches to the
    // character (add it again after changing its cache tables). A clip that
    // failed to load, or whose frames with those of the other clips held
    // would pass kMaxPlayerFrames, is not taken (false).
    bool addAnimation(std::shared_ptr<VellixAnimation> clip);
    // Loads the clip with what the clips held leave of kMaxPlayerFrames (so
    // a clip past it is refused before its caches are allocated) and adds it.
    std::shared_ptr<VellixAnimation> createAnimation(const JsonDataHolder& holder, const std::string& name);
    // Null when the player holds no clip of that name.
    std::shared_ptr<VellixAnimation> getAnimation(const std::string& name) const;
    std::unordered_map<std::string, std::shared_ptr<VellixAnimation>>& getAllAnimations() { return clips; }
    std::shared_ptr<Vellix> getVellix() const { return character; }

    // A name the player does not hold changes nothing.
    void setActiveAnimationName(const std::string& name, bool skipSameName = false);
    const std::string& getActiveAnimationName() const { return activeName; }

    // Advances and poses the active clip; nothing while not playing or
    // without an active clip the player holds.
    void update(float delta);
    // Poses the clip at frame `time` into target (3 floats per character
    // point). Throws invalidAnimationName, after a line on standard error,
    // for a clip the player does not hold.
    void PoseVellix(const std::string& name, float* target, float time);
    // Time corrected into the clip's (or the custom) range: past one end it
    // jumps to the other end when looping, else it stops at that end.
    float correctRunTime(const std::string& name, float time) const;
    void advanceRunTime(float delta);

    // Turning blending on allocates the two blend buffers.
    void setBlending(bool flag);
    void setBlendingAnimations(const std::string& firstName, const std::string& secondName);
    // 0 shows the first blend clip, 1 the second.
    void setBlendingFactor(float factor) { blendFactor = factor; }
    void setAutoBlending(bool flag);
    // Starts a cross-fade from the active clip to `name`, which becomes the
    // active clip; nothing when already fading to it.
    void autoBlendTo(const std::string& name, float step);
    void stepAutoBlendFactor();
    void resetBlendTime(const std::string& name);
    void resetToStartTimes();

    void setIsPlaying(bool flag) { isPlaying = flag; }
    bool getIsPlaying() const { return isPlaying; }
    void setShouldLoop(bool flag) { shouldLoop = flag; }
    // Frames of run time per unit of update delta (30: delta in seconds at 30 fps).
    void setTimeScale(float scale) { timeScale = scale; }
    void setRunTime(float time) { runTime = time; }
    float getRunTime() const { return runTime; }
    float getActualRunTime() const;
    void setMirrorX(bool flag) { mirrorX = flag; }
    void setUseCustomTimeRange(bool flag) { useCustomTimeRange = flag; }
    void setCustomTimeRange(int32_t first, int32_t last);
    void setUseCachedPoints(bool flag) { useCachedPoints = flag; }
    bool getUseCachedPoints() const { return useCachedPoints; }
    // Called with the bone map after the bones are read from the clip and
    // before skinning; it may move bones.
    void setBonesOverrideCallback(std::function<void(meshBoneMap&)> callback) { bonesCallback = std::move(callback); }

    // Pre-posed frames: one buffer per frame of the clip, posed every `step`
    // frames and blended linearly between.
    void makePointCache(const std::string& name, int step);
    void clearPointCache(const std::string& name);
    void interpolateCachedPoints(VellixAnimation& clip, float* target, int32_t pointCount, float time);
    // Bones, anchor points, callback, opacities and UV warps at `time`, with
    // the points left to the pre-posed frames.
    void poseWithCachedPoints(const std::string& name, float time);
    void runUvWarps(const std::string& name, float time);
    // second * t + first * (1 - t) per element.
    static std::vector<float> blendPointBuffers(const float* first, const float* second, size_t count, float t);

    void runUvSwapItems();
    // Each region's displacement and UV-warp flags from the clip's first frame.
    void applyRegionFlags(const std::string& name);
    void applyAnchorPoints(meshBoneMap& bonesMap, const std::string& name);
    void advanceAutoBlendRunTimes(float delta);

    // Name of the first bone (depth first from the root) within `radius` of
    // the point across its posed segment; empty when none is.
    std::string getBoneNameAtPoint(const glm::vec2& point, const glm::mat4& transform, float radius) const;

private:
    VellixAnimation* findClip(const std::string& name) const;
    // The clip's binding to the character; the clip must be one the player holds.
    const VellixClipBinding& bindingOf(const std::string& name) const;
    // The clip, or the not-found line and invalidAnimationName.
    VellixAnimation& clipToPose(const std::string& name) const;
    // Bones from the clip at `time`, then anchor points and the callback.
    void poseBones(VellixAnimation& clip, const std::string& name, float time);
    void poseClipInto(const std::string& name, float* target, float time);
    // Bones, displacements, UV warps and opacities of the clip at `time`,
    // then the bones' transforms: everything of PoseVellix but the skinning.
    void poseClipState(VellixAnimation& clip, const std::string& name, float time);
    // Whether a blended update poses the clip from its bones (not from
    // pre-posed frames).
    bool posesLive(const std::string& name) const;
    void crossFadeLive(float* target);
    size_t floatCount() const;
    // Frames of the clips held, but for the one named (which a new clip of
    // that name replaces).
    int64_t framesHeldBesides(const std::string& name) const;

    std::unordered_map<std::string, std::shared_ptr<VellixAnimation>> clips;
    std::unordered_map<std::string, VellixClipBinding> bindings;
    std::shared_ptr<Vellix> character;
    std::string activeName;
    bool isPlaying = false;
    float runTime = 0.f;
    float timeScale = 30.f;
    std::vector<float> blendBufferFirst, blendBufferSecond;
    // Per region of the character, while cross-fading: the first clip's bone
    // transforms, and whether its pose already sits in blendBufferFirst.
    std::vector<meshSkinning::boneFrame> fadeFrames;
    std::vector<uint8_t> fadeFirstPosed;
    bool blending = false;
    float blendFactor = 0.f;
    std::string blendFirstName, blendSecondName;
    std::unordered_map<std::string, float> clipRunTimes;
    bool mirrorX = false;
    bool useCustomTimeRange = false;
    int32_t customFirstFrame = 0;
    int32_t customLastFrame = 0;
    bool shouldLoop = true;
    bool autoBlending = false;
    std::string autoBlendFirstName, autoBlendSecondName;
    float autoBlendStep = 0.1f;
    bool useCachedPoints = false;
    std::function<void(meshBoneMap&)> bonesCallback;
};

} // namespace VellixModule

#include "EngineCore/export/runtimeExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "EngineCore/export/textureAtlasExport.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <iostream>
#include <memory>

namespace {

void failWith(const char* caller, const std::string& reason, std::string* errorText)
{
    std::cout << caller << " - ERROR! " << reason << std::endl;
    if (errorText)
        *errorText = reason;
}

// Switches the clip in and binds its motors to the entity's character.
bool switchToClip(renderPoseMeshEntity& entity, const std::string& clipName)
{
    if (!EngineAppUtilities::switchAnimClip(clipName, true))
        return false;
    EngineAppUtilities::setCurrentClip(clipName);
    entity.bindMotorManagers();
    return true;
}

// Puts the clip that was current back when the export ends, however it ends.
class currentClipKeeper {
public:
    explicit currentClipKeeper(renderPoseMeshEntity& entityIn)
        : entity(entityIn), clipName(EngineAppUtilities::getCurrentClipName())
    {
    }
    ~currentClipKeeper()
    {
        if (switched && !clipName.empty())
            switchToClip(entity, clipName);
    }
    void markSwitched() { switched = true; }

private:
    renderPoseMeshEntity& entity;
    std::string clipName;
    bool switched = false;
};

meshRenderBoneComposition* firstComposition(renderPoseMeshEntity& entity)
{
    const auto& compositions = entity.getRenderCompositions();
    return compositions.empty() ? nullptr : compositions.front();
}

} // namespace

bool bakeDocumentExportPackets(renderPoseMeshEntity& entity, const exportFrameRangeMap& frameRanges,
                               std::vector<meshBoneExportPacket>& packets, bool& usesSpriteSwap,
                               const exportProgressCallback& progress, std::string* errorText)
{
    static const char* const caller = "bakeDocumentExportPackets()";
    packets.clear();
    meshRenderBoneComposition* composition = firstComposition(entity);
    if (!composition) {
        failWith(caller, "The character has no render composition.", errorText);
        return false;
    }
    entity.checkUVSwapUsage();
    usesSpriteSwap = entity.getUVSwapUsage();

    // a copy: switching clips rewrites the document's list
    const std::vector<meshAnimClip> clips = EngineAppUtilities::getAnimClips();
    currentClipKeeper keeper(entity);
    for (size_t k = 0; k < clips.size(); ++k) {
        const meshAnimClip& clip = clips[k];
        keeper.markSwitched();
        if (!switchToClip(entity, clip.name)) {
            failWith(caller, "The clip \"" + clip.name + "\" cannot be read from the document.", errorText);
            return false;
        }
        bool keepGoing = true;
        const bakeProgressCallback bakeProgress = [&](int32_t done, int32_t total) {
            if (progress && total > 0)
                keepGoing = progress((float(k) + float(done) / float(total)) / float(clips.size()));
            return keepGoing;
        };
        bakeAnimationCaches(clip.start_time, clip.end_time, entity.getBoneCacheManager(),
                            entity.getBonesMotorManager(), entity.getDisplacementCacheManager(),
                            entity.getUVWarpCacheManager(), entity.getOpacityCacheManager(),
                            entity.getDeformMotorManager(), entity.getUVMotorManager(), entity.getWarpMotorManager(),
                            entity.getOpacityMotorManager(), entity.getForceFieldMotorManager(),
                            composition->getRootBone(), composition->getBonesMap(), composition->getRegionsMap(),
                            true, progress ? bakeProgress : nullptr);
        if (!keepGoing) {
            failWith(caller, "Export cancelled.", errorText);
            return false;
        }
        entity.checkUVSwapUsage();
        usesSpriteSwap = usesSpriteSwap || entity.getUVSwapUsage();

        std::pair<int32_t, int32_t> range(clip.start_time, clip.end_time);
        const auto chosen = frameRanges.find(clip.name);
        if (chosen != frameRanges.end())
            range = chosen->second;
        packets.emplace_back(*entity.getBoneCacheManager(), *entity.getDisplacementCacheManager(),
                             *entity.getUVWarpCacheManager(), *entity.getOpacityCacheManager(), clip.name,
                             range.first, range.second);
    }
    return true;
}

bool writeDocumentRuntimeJSON(const std::string& jsonPath, const runtimeExportSettings& settings,
                              const exportProgressCallback& progress, std::string* errorText)
{
    static const char* const caller = "writeDocumentRuntimeJSON()";
    renderPoseMeshEntity* entity = EngineAppUtilities::getCharacterRenderEntity();
    meshRenderBoneComposition* composition = entity ? firstComposition(*entity) : nullptr;
    if (!composition) {
        failWith(caller, "There is no character to export.", errorText);
        return false;
    }
    const int32_t pointCount = entity->getNumPoints();
    // The bake and the atlas road share the entity's UV buffer; the file
    // gets the UVs as they are now unless the atlas remaps them.
    const std::unique_ptr<float[]> savedUvs = entity->copyUVs();
    std::vector<float> uvs(savedUvs.get(), savedUvs.get() + (savedUvs ? 2 * size_t(pointCount) : 0));

    // Baking takes most of the time: 90 % of the fraction, writing the rest.
    const auto part = [&progress](float from, float span) -> exportProgressCallback {
        if (!progress)
            return nullptr;
        return [&progress, from, span](float fraction) { return progress(from + span * fraction); };
    };

    std::vector<meshBoneExportPacket> packets;
    bool usesSpriteSwap = false;
    if (!bakeDocumentExportPackets(*entity, settings.frameRanges, packets, usesSpriteSwap, part(0.f, 0.9f),
                                   errorText))
        return false;

    meshUVSwapItemTable swapItems;
    std::string imageFailure;
    if (!settings.outputImagePath.empty()) {
        if (usesSpriteSwap) {
            currentClipKeeper keeper(*entity);
            for (meshBoneExportPacket& packet : packets) {
                keeper.markSwitched();
                switchToClip(*entity, packet.clipName);
                const std::shared_ptr<meshUVAtlasPacket> atlas = buildExportTextureAtlas(
                    settings.atlasJsonPath, settings.atlasImagePath, settings.characterImagePath,
                    settings.outputImagePath, packet.startFrame, float(settings.textureResolution), packet.endFrame,
                    composition->getRegionsMap(), entity->getUVMotorManager(), entity->getUVs(), pointCount,
                    swapItems);
                if (!atlas->ready) {
                    imageFailure = "Could not fit all images into the texture atlas of " +
                                   std::to_string(settings.textureResolution) + " pixels.";
                    uvs.assign(savedUvs.get(), savedUvs.get() + (savedUvs ? 2 * size_t(pointCount) : 0));
                    swapItems.clear();
                    break;
                }
                packet.uvWarpCache = atlas->uvWarpCache;
                uvs = atlas->atlasUvs;
            }
        } else if (!fileCopy(settings.characterImagePath, settings.outputImagePath)) {
            imageFailure = "Could not copy the character image to " + settings.outputImagePath + ".";
        }
        for (const auto& region : composition->getRegions())
            region->restoreRefUvs();
    }

    if (uvs.size() < 2 * size_t(pointCount))
        uvs.resize(2 * size_t(pointCount), 0.f);
    // The file is written even when the image failed, as the export window
    // always did; the failure is still reported.
    const bool written = writeCharacterExportJSON(
        packets, *composition, entity->getNumIndices(), pointCount, entity->getIndices(), entity->getRestPoints(),
        settings.scale, uvs.data(), jsonPath, settings.fullPrecision, swapItems,
        EngineAppUtilities::getAnchorPointHolder(), settings.counterClockwise, part(0.9f, 0.1f), errorText);
    if (!written)
        return false;
    if (!imageFailure.empty()) {
        failWith(caller, imageFailure, errorText);
        return false;
    }
    return true;
}

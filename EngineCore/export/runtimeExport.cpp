/*
 * Bakes every animation clip of the open document and writes the runtime character JSON along with
 * its image. documentExportBake switches clips in one at a time and builds a posed character for
 * each, either through the caller's builder or on its own from the rig and the document's motor
 * managers. It bakes the caches and copies them into a packet; its destructor switches back to the
 * starting clip. writeDocumentRuntimeJSON drives the bake, then either re-switches each clip to
 * build atlas UVs when sprite swaps are used or copies the character image. Finally it passes the
 * packets and the mesh to writeCharacterExportJSON.
 */
#include "EngineCore/export/runtimeExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"
#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneUtil_animationBake.h"
#include "EngineCore/export/textureAtlasExport.h"
#include "EngineCore/mesh/meshBoneRenderManager.h"
#include "EngineCore/mesh/meshRenderBoneComposition.h"
#include "EngineCore/mesh/meshRenderRegion.h"
#include "EngineCore/render/renderPoseMeshEntity.h"

#include <iostream>

using namespace EngineAppUtilities;

namespace {

// Always prints; fills errorText only when the caller passed one.
void failWith(const char* caller, const std::string& reason, std::string* errorText)
{
    std::cout << caller << " - ERROR! " << reason << std::endl;
    if (errorText)
        *errorText = reason;
}

// Only the first composition is used; returns null when there is no entity or the entity has no
// compositions.
meshRenderBoneComposition* firstComposition(renderPoseMeshEntity* entity)
{
    if (!entity || entity->getRenderCompositions().empty())
        return nullptr;
    return entity->getRenderCompositions().front();
}

} // namespace

// Records the clip that is current now, so the destructor can return to it.
documentExportBake::documentExportBake(exportCharacterBuilder builderIn)
    : builder(std::move(builderIn)), startClip(getCurrentClipName())
{
}

documentExportBake::~documentExportBake()
{
    // The private character points into the rig the switch below deletes.
    character = nullptr;
    ownCharacter.reset();
    // There is nothing to restore when no clip was ever switched in, or when no clip was current
    // at the start.
    if (!switched || startClip.empty())
        return;
    if (switchAnimClip(startClip, true)) {
        setCurrentClip(startClip);
        // After switching back, the builder runs again for the restored clip, and its result is
        // discarded.
        if (builder)
            builder();
    }
}

renderPoseMeshEntity* documentExportBake::switchToClip(const std::string& clipName)
{
    // Set before the switch, so the destructor restores the starting clip even when this switch
    // fails.
    switched = true;
    // The old character is dropped before the switch because it points into the rig being
    // replaced.
    character = nullptr;
    ownCharacter.reset();
    if (!switchAnimClip(clipName, true))
        return nullptr;
    setCurrentClip(clipName);
    return buildCharacter();
}

renderPoseMeshEntity* documentExportBake::buildCharacter()
{
    character = nullptr;
    ownCharacter.reset();
    // Whatever the caller's builder returns stays with the caller, and ownCharacter stays empty in
    // that case.
    if (builder) {
        character = builder();
        return character;
    }
    meshBoneComposition* rig = getBoneComposition();
    if (!rig)
        return nullptr;
    // Built and owned here only when no builder was given, filled from a render manager that holds
    // just the document's rig.
    ownCharacter = std::make_unique<renderPoseMeshEntity>(nullptr, nullptr);
    meshBoneRenderManager renderData;
    renderData.addComposition(rig);
    ownCharacter->initFromBoneComposition(&renderData, false, true);
    ownCharacter->setBonesMotorManager(getBonesMotorManager());
    ownCharacter->setDeformMotorManager(getDeformMotorManager());
    ownCharacter->setUVMotorManager(getUVMotorManager());
    ownCharacter->setWarpMotorManager(getWarpMotorManager());
    ownCharacter->setOpacityMotorManager(getOpacityMotorManager());
    ownCharacter->setForceFieldMotorManager(getForceFieldMotorManager());
    ownCharacter->setLayerMotorManager(getLayerMotorManager());
    ownCharacter->bindMotorManagers();
    character = ownCharacter.get();
    return character;
}

bool documentExportBake::bakeClips(const exportFrameRangeMap& frameRanges, const exportProgressCallback& progress,
                                   std::string* errorText)
{
    static const char* const caller = "documentExportBake::bakeClips()";
    packets.clear();
    spriteSwap = false;
    // a copy: switching clips reads the list afresh
    const std::vector<meshAnimClip> clips = getAnimClips();
    for (size_t k = 0; k < clips.size(); ++k) {
        const meshAnimClip& clip = clips[k];
        renderPoseMeshEntity* entity = switchToClip(clip.name);
        meshRenderBoneComposition* composition = firstComposition(entity);
        if (!composition) {
            failWith(caller, "The clip \"" + clip.name + "\" cannot be switched in and posed.", errorText);
            return false;
        }
        bool keepGoing = true;
        // Maps a clip's done/total into the overall fraction, so clip k of n covers k/n up to
        // (k+1)/n. For example, clip 1 of 4 at 50 of 100 gives (1 + 0.5) / 4 = 0.375. A false from
        // progress stays in keepGoing and is returned to the bake.
        const bakeProgressCallback bakeProgress = [&](int32_t done, int32_t total) {
            if (total > 0)
                keepGoing = progress((float(k) + float(done) / float(total)) / float(clips.size()));
            return keepGoing;
        };
        // Bakes into the entity's live caches; when the caller gave no progress callback, null is
        // passed and keepGoing stays true.
        const bool baked = bakeAnimationCaches(
            clip.start_time, clip.end_time, entity->getBoneCacheManager(), entity->getBonesMotorManager(),
            entity->getDisplacementCacheManager(), entity->getUVWarpCacheManager(), entity->getOpacityCacheManager(),
            entity->getDeformMotorManager(), entity->getUVMotorManager(), entity->getWarpMotorManager(),
            entity->getOpacityMotorManager(), entity->getForceFieldMotorManager(), composition->getRootBone(),
            composition->getBonesMap(), composition->getRegionsMap(), true, progress ? bakeProgress : nullptr);
        if (!baked) {
            failWith(caller, "The clip \"" + clip.name + "\" cannot be baked: " + meshBoneUtil::getBakeError() + ".",
                     errorText);
            return false;
        }
        // A cancel seen by the callback stops the export even when the bake itself returned true.
        if (!keepGoing) {
            failWith(caller, "Export cancelled.", errorText);
            return false;
        }
        entity->checkUVSwapUsage();
        // Stays set across clips: a single clip using UV swaps sends the whole export down the
        // atlas path.
        spriteSwap = spriteSwap || entity->getUVSwapUsage();

        // The written range defaults to the clip's own start and end; frameRanges can override it
        // by clip name, which changes only the packet's range and not what was baked.
        std::pair<int32_t, int32_t> range(clip.start_time, clip.end_time);
        const auto chosen = frameRanges.find(clip.name);
        if (chosen != frameRanges.end())
            range = chosen->second;
        // The caches are copied now, because the next clip's bake overwrites the live ones.
        packets.emplace_back(*entity->getBoneCacheManager(), *entity->getDisplacementCacheManager(),
                             *entity->getUVWarpCacheManager(), *entity->getOpacityCacheManager(), clip.name,
                             range.first, range.second);
    }
    return true;
}

bool writeDocumentRuntimeJSON(const std::string& jsonPath, const runtimeExportSettings& settings,
                              const exportCharacterBuilder& builder, const exportProgressCallback& progress,
                              std::string* errorText)
{
    static const char* const caller = "writeDocumentRuntimeJSON()";
    // Checked before baking, so an empty document fails before any clip is switched.
    if (!getBoneComposition()) {
        failWith(caller, "There is no rig to export.", errorText);
        return false;
    }
    // Baking takes most of the time: 90 % of the fraction, writing the rest.
    const auto part = [&progress](float from, float span) -> exportProgressCallback {
        if (!progress)
            return nullptr;
        return [&progress, from, span](float fraction) { return progress(from + span * fraction); };
    };

    documentExportBake bake(builder);
    if (!bake.bakeClips(settings.frameRanges, part(0.f, 0.9f), errorText))
        return false;
    std::vector<meshBoneExportPacket>& packets = bake.getPackets();

    // Without clips nothing was switched in: the character as it stands.
    renderPoseMeshEntity* entity = bake.getCharacter();
    if (!entity)
        entity = bake.buildCharacter();
    meshRenderBoneComposition* composition = firstComposition(entity);
    if (!composition) {
        failWith(caller, "The character cannot be posed.", errorText);
        return false;
    }
    const int32_t pointCount = entity->getNumPoints();
    const float* ownUvs = entity->getUVs();
    // Copies two floats per point, or nothing when the entity has no UVs; the padding to full
    // length happens before the write.
    std::vector<float> uvs(ownUvs, ownUvs + (ownUvs ? 2 * size_t(pointCount) : 0));

    meshUVSwapItemTable swapItems;
    std::string imageFailure;
    // The atlas path poses each clip again, since each atlas is built from that clip's frame range
    // and its live UV motor manager.
    if (!settings.outputImagePath.empty() && bake.usesSpriteSwap()) {
        for (meshBoneExportPacket& packet : packets) {
            entity = bake.switchToClip(packet.clipName);
            composition = firstComposition(entity);
            if (!composition) {
                failWith(caller, "The clip \"" + packet.clipName + "\" cannot be switched in and posed.",
                         errorText);
                return false;
            }
            const std::shared_ptr<meshUVAtlasPacket> atlas = buildExportTextureAtlas(
                settings.atlasJsonPath, settings.atlasImagePath, settings.characterImagePath,
                settings.outputImagePath, packet.startFrame, float(settings.textureResolution), packet.endFrame,
                composition->getRegionsMap(), entity->getUVMotorManager(), entity->getUVs(), pointCount, swapItems);
            // At the first clip that does not fit, the swap items are cleared and the loop stops;
            // packets updated before then keep their atlas UV-warp caches.
            if (!atlas->ready) {
                imageFailure = "Could not fit all images into the texture atlas of " +
                               std::to_string(settings.textureResolution) + " pixels.";
                swapItems.clear();
                break;
            }
            packet.uvWarpCache = atlas->uvWarpCache;
            // When every clip fits, uvs ends as the last clip's atlas UVs.
            uvs = atlas->atlasUvs;
        }
        // After a failed atlas, uvs falls back to the UVs of the last entity that was switched in.
        if (!imageFailure.empty())
            uvs.assign(entity->getUVs(), entity->getUVs() + 2 * size_t(pointCount));
        // The regions of the last posed composition get their reference UVs back once the atlas
        // work is done.
        for (const auto& region : composition->getRegions())
            region->restoreRefUvs();
    } else if (!settings.outputImagePath.empty() &&
               !fileCopy(settings.characterImagePath, settings.outputImagePath)) {
        imageFailure = "Could not copy the character image to " + settings.outputImagePath + ".";
    }

    // Pads or trims uvs to exactly two floats per point, with missing entries set to 0, so the
    // writer always gets the full length.
    uvs.resize(2 * size_t(pointCount), 0.f);
    const bool written = writeCharacterExportJSON(
        packets, *composition, entity->getNumIndices(), pointCount, entity->getIndices(), entity->getRestPoints(),
        settings.scale, uvs.data(), jsonPath, settings.fullPrecision, swapItems, getAnchorPointHolder(),
        settings.counterClockwise, part(0.9f, 0.1f), errorText);
    if (!written)
        return false;
    // The image failure is reported only after the JSON has been written, so the JSON file exists
    // even when this function returns false.
    if (!imageFailure.empty()) {
        failWith(caller, imageFailure, errorText);
        return false;
    }
    return true;
}

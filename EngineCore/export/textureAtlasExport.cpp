/*
 * Builds and edits sprite atlases with the guillotine packer and uses them for the runtime
 * texture. Images are decoded into buffers owned by decodedImage. loadTextureAtlas cuts an atlas
 * out of its layout file and image, and addImageToTextureAtlas adds a member and repacks, undoing
 * the add when packing fails. findMinTextureExportRes tries growing sizes on throwaway copies of
 * one loaded atlas. buildExportTextureAtlas resizes the loaded atlas to the export resolution,
 * packs the character image in, remaps UVs through buildUVAtlasPacket and writes the result as a
 * PNG.
 */
#include "EngineCore/export/textureAtlasExport.h"

#include "EngineCore/Utilities/BinPacker.h"
#include "EngineCore/animation/engineUtil.h"
#include "platform/image/appleImage.h"

#include <cstdlib>
#include <iostream>

namespace {

// The decoder's buffer is released with std::free, so it is held by a unique_ptr with this deleter
// rather than the default delete.
struct freeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using decodedPixels = std::unique_ptr<unsigned char, freeDeleter>;

struct decodedImage {
    decodedPixels pixels;
    int width = 0;
    int height = 0;
};

// Callers test pixels for failure, never the width and height.
decodedImage decode(const std::string& path)
{
    decodedImage image;
    image.pixels.reset(loadAppleImage(path, image.width, image.height));
    return image;
}

// Shared by loadTextureAtlas and findMinTextureExportRes so that one decoded image can serve
// several atlases. The packer is set before loading, and any load failure yields null.
std::shared_ptr<TextureAtlas::Container> atlasFromPixels(const std::string& atlasJsonPath,
                                                         const decodedImage& image)
{
    auto atlas = std::make_shared<TextureAtlas::Container>();
    atlas->setPacker(binPackRects);
    if (!atlas->loadFromFile(atlasJsonPath, image.pixels.get(), image.width, image.height))
        return nullptr;
    return atlas;
}

// A copy whose members can be moved without moving the original's; member
// images are shared (packing never changes them) and the atlas image is
// replaced by resize.
TextureAtlas::Container trialCopy(const TextureAtlas::Container& atlas)
{
    TextureAtlas::Container copy = atlas;
    // Replacing each member pointer with a fresh copy keeps a trial pack from writing positions
    // into the base atlas's members, which every later trial starts from.
    for (auto& member : copy.members)
        member = std::make_shared<TextureAtlas::Member>(*member);
    return copy;
}

} // namespace

std::shared_ptr<TextureAtlas::Container> loadTextureAtlas(const std::string& atlasJsonPath,
                                                          const std::string& atlasImagePath)
{
    const decodedImage image = decode(atlasImagePath);
    if (!image.pixels)
        return nullptr;
    return atlasFromPixels(atlasJsonPath, image);
}

std::shared_ptr<TextureAtlas::Container> createTextureAtlas(int32_t size)
{
    auto atlas = std::make_shared<TextureAtlas::Container>(size);
    atlas->setPacker(binPackRects);
    return atlas;
}

std::shared_ptr<TextureAtlas::Member> addImageToTextureAtlas(TextureAtlas::Container& atlas,
                                                             const unsigned char* pixels, int32_t width,
                                                             int32_t height, bool pack)
{
    // Null or empty pixels, as from a failed decode, are refused before the atlas is touched, so
    // the image-id counter is not advanced for them.
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<TextureAtlas::Member> member = atlas.addMember(width, height, pixels);
    if (!member)
        return nullptr;
    // The pack covers every member together with the new one; only a successful pack keeps the new
    // member.
    if (atlas.packMembers(pack))
        return member;
    // a failed pack moved nothing
    atlas.removeMember(member->getImgId());
    return nullptr;
}

std::shared_ptr<TextureAtlas::Member> addImageToTextureAtlas(TextureAtlas::Container& atlas,
                                                             const std::string& imagePath, bool pack)
{
    const decodedImage image = decode(imagePath);
    return addImageToTextureAtlas(atlas, image.pixels.get(), image.width, image.height, pack);
}

bool writeTextureAtlasImage(const TextureAtlas::Container& atlas, const std::string& atlasJsonPath,
                            const std::string& atlasImagePath)
{
    if (!atlas.writeJSON(atlasJsonPath))
        return false;
    // The layout file is written before the image is checked, so a call that returns false on the
    // image may still have written the JSON.
    if (!atlas.image)
        return false;
    return writeApplePNG(atlasImagePath, atlas.image->getData(), atlas.width, atlas.height);
}

int32_t findMinTextureExportRes(const std::string& atlasJsonPath, const std::string& atlasImagePath,
                                const std::string& characterImagePath, int32_t maxSize, int32_t steps)
{
    // Every early exit returns maxSize, the size used when nothing smaller is shown to fit.
    if (steps <= 0 || !fileExists(atlasJsonPath))
        return maxSize;
    const decodedImage atlasImage = decode(atlasImagePath);
    const decodedImage character = decode(characterImagePath);
    if (!atlasImage.pixels || !character.pixels)
        return maxSize;
    const std::shared_ptr<TextureAtlas::Container> base = atlasFromPixels(atlasJsonPath, atlasImage);
    if (!base)
        return maxSize;
    // Candidates start at M/2 and climb in equal steps that stay below M. For M = 2048 and steps =
    // 4, half is 1024 and the sizes tried are 1024, 1280, 1536 and 1792; the first that packs is
    // returned.
    const float half = static_cast<float>(maxSize) * 0.5f;
    for (int32_t i = 0; i < steps; ++i) {
        const int32_t size =
            static_cast<int32_t>(static_cast<float>(i) / static_cast<float>(steps) * half + half);
        // Each trial resizes and packs its own copy, so a size that fails leaves base unchanged
        // for the next one.
        TextureAtlas::Container trial = trialCopy(*base);
        trial.resize(size);
        if (addImageToTextureAtlas(trial, character.pixels.get(), character.width, character.height, true))
            return size;
    }
    return maxSize;
}

std::shared_ptr<meshUVAtlasPacket> buildExportTextureAtlas(
    const std::string& atlasJsonPath, const std::string& atlasImagePath, const std::string& characterImagePath,
    const std::string& outputImagePath, int32_t startFrame, float textureResolution, int32_t endFrame,
    const meshRegionMap& regions, meshUVMotorManager* uvMotors, float* uvBuffer, int32_t pointCount,
    meshUVSwapItemTable& swapItems)
{
    auto packet = std::make_shared<meshUVAtlasPacket>();
    const std::shared_ptr<TextureAtlas::Container> atlas = loadTextureAtlas(atlasJsonPath, atlasImagePath);
    // On failure an empty packet is returned with its ready flag as constructed, and no image is
    // written.
    if (!atlas)
        return packet;
    // The cast truncates, so 2048.7 gives 2048. The atlas size is read after the resize but before
    // the character is packed in; both sizes and the member's position go to buildUVAtlasPacket to
    // map character UVs into atlas space.
    atlas->resize(static_cast<int32_t>(textureResolution));
    const float atlasWidth = static_cast<float>(atlas->getWidth());
    const float atlasHeight = static_cast<float>(atlas->getHeight());
    const std::shared_ptr<TextureAtlas::Member> member = addImageToTextureAtlas(*atlas, characterImagePath, true);
    if (!member)
        return packet;
    buildUVAtlasPacket(*packet, startFrame, endFrame, regions, uvMotors,
                       glm::vec2(static_cast<float>(member->width), static_cast<float>(member->height)),
                       glm::vec2(atlasWidth, atlasHeight), *atlas, uvBuffer, pointCount,
                       glm::vec2(static_cast<float>(member->x), static_cast<float>(member->y)), swapItems);
    // Written through a temporary file, so an earlier image stays whole
    // until the new one is complete.
    if (packet->ready && !writeApplePNG(outputImagePath, atlas->image->getData(), atlas->width, atlas->height))
        packet->ready = false;
    return packet;
}

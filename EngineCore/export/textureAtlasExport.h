#pragma once
// The texture of a runtime export when sprites are swapped: the character's
// sprite atlas (the project's "atlas.json" and "atlas.png"), resized to the
// export resolution, with the character image packed into it as one more
// member; the character UVs and every swap image are remapped into it and
// the swap motors re-baked against it. Also the small atlas file operations
// of the sprite-swap window and the search for the smallest export
// resolution that still holds the character image.
//
// Every atlas made here packs with the guillotine packer (binPackRects).
// Members are packed at their own pixel sizes, with no border between them.

#include "EngineCore/mesh/TextureAtlas.h"
#include "EngineCore/mesh/meshMaps.h"
#include "EngineCore/motors/deform/meshUVAtlasPacket.h"

#include <cstdint>
#include <memory>
#include <string>

class meshUVMotorManager;

// The atlas of the layout file with its members cut out of the decoded atlas
// image. Null, with the reason printed, when the image cannot be decoded or
// the layout cannot be read or does not match the image.
std::shared_ptr<TextureAtlas::Container> loadTextureAtlas(const std::string& atlasJsonPath,
                                                          const std::string& atlasImagePath);
// An empty size x size atlas.
std::shared_ptr<TextureAtlas::Container> createTextureAtlas(int32_t size);
// Decodes the image, adds it as a member (with the next image id) and repacks
// every member (packMembers with pack, which asks that at least two members
// land in the atlas). Null when the image cannot be decoded or the members
// no longer fit; the atlas is then as before, except that its image-id
// counter stays advanced.
std::shared_ptr<TextureAtlas::Member> addImageToTextureAtlas(TextureAtlas::Container& atlas,
                                                             const std::string& imagePath, bool pack);
// The same with pixels already decoded (premultiplied RGBA8, width x height).
std::shared_ptr<TextureAtlas::Member> addImageToTextureAtlas(TextureAtlas::Container& atlas,
                                                             const unsigned char* pixels, int32_t width,
                                                             int32_t height, bool pack);
// Writes the layout file and the atlas image as a PNG of the atlas's size.
// False when either cannot be written.
bool writeTextureAtlasImage(const TextureAtlas::Container& atlas, const std::string& atlasJsonPath,
                            const std::string& atlasImagePath);

// The smallest candidate side S = trunc(i / steps * M / 2 + M / 2), i = 0 to
// steps - 1, at which the atlas plus the character image still packs; M
// (never tried itself) when none does, when there is no atlas layout file,
// or when steps <= 0. Each image is decoded once.
int32_t findMinTextureExportRes(const std::string& atlasJsonPath, const std::string& atlasImagePath,
                                const std::string& characterImagePath, int32_t maxSize, int32_t steps);

// One clip's atlas export: the atlas loaded and resized to the texture
// resolution (truncated to whole pixels) with the character image packed in,
// then buildUVAtlasPacket over startFrame to endFrame, and the atlas image
// written at outputImagePath. The packet's ready flag stays false (nothing
// written) when the atlas cannot be loaded, the character image does not
// fit, or the image cannot be written. The character's UVs, swap images and
// swap motors are as before when this returns.
std::shared_ptr<meshUVAtlasPacket> buildExportTextureAtlas(
    const std::string& atlasJsonPath, const std::string& atlasImagePath, const std::string& characterImagePath,
    const std::string& outputImagePath, int32_t startFrame, float textureResolution, int32_t endFrame,
    const meshRegionMap& regions, meshUVMotorManager* uvMotors, float* uvBuffer, int32_t pointCount,
    meshUVSwapItemTable& swapItems);

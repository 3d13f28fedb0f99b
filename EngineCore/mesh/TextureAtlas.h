#pragma once
// A texture atlas: one square RGBA image holding member images side by side,
// each with its place, size and texture-coordinate rectangle. Members are added,
// packed, drawn into the atlas and removed again; the layout is saved as a small
// JSON file beside the atlas PNG, and on loading the members are cut back out of
// the PNG's pixels (which the caller decodes).
//
// Layout file: one compact JSON object: "img_id_cnter", "width", "height",
// "MemberList" (one object per member, in list order: "img_id", "width",
// "height", "x", "y", "tag_id"), all integers.
//
// Packing goes through a rectangle packer handed in with setPacker (the
// guillotine packer of EngineCore/Utilities, binPackRects, in every caller):
// this folder comes before the utilities and cannot call them itself.

#include "EngineCore/animation/json/rapidjsonConfig.h"
#include "EngineCore/mesh/bitmap_image.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TextureAtlas {

// (width, height) pairs in, one vector per square out with (index, x, y,
// rotated 1/0) per placed rectangle; false when some rectangle cannot be placed.
using PackFunction = std::function<bool(const std::vector<int32_t>& rects,
                                        std::vector<std::vector<int32_t>>& squares, int32_t size,
                                        bool allowRotation)>;

// Atlas and member sides above this are refused when a layout is read: a
// corrupt file must not make us allocate gigabytes.
constexpr int32_t maxAtlasSide = 16384;

class Member {
public:
    // img_id -1, everything else 0, no image.
    Member() = default;
    // Position, uv rectangle and tag_id 0, an image of that size.
    Member(int32_t widthIn, int32_t heightIn, int32_t imgIdIn);
    virtual ~Member() = default;

    // Copies width * height RGBA pixels into the member's image; nothing when
    // width * height <= 0 or bytes is null.
    void setImageData(const unsigned char* bytes);
    // Sets "img_id", "width", "height", "x", "y", "tag_id", in this order.
    void writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const;
    // Reads the six values (0 when absent) and gives the member a new image of
    // its size. False, changing nothing, when a value is not an integer or the
    // size is negative or above maxAtlasSide.
    bool readJSON(const rapidjson::Value& obj);

    int32_t getImgId() const { return img_id; }
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    // (u start, u end, v start, v end)
    const glm::vec4& getUVs() const { return uvs; }
    int32_t getTagId() const { return tag_id; }
    void setTagId(int32_t tag) { tag_id = tag; }
    std::shared_ptr<bitmap_image> getImage() const { return image; }

    int32_t img_id = -1;
    // column and row of the member's first pixel in the atlas
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // u start, u end, v start, v end; set by Container::computeMemberUvs
    glm::vec4 uvs{0.f};
    int32_t tag_id = 0;
    std::shared_ptr<bitmap_image> image;
};

class Container {
public:
    // Everything 0 and empty, no image.
    Container() = default;
    // An atlas of size x size with a new image and no members.
    explicit Container(int32_t size);
    virtual ~Container() = default;

    void setPacker(PackFunction packerIn) { packer = std::move(packerIn); }

    // width = height = size and a new image; members keep their positions.
    void resize(int32_t size);
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    std::shared_ptr<bitmap_image> getImage() const { return image; }
    std::vector<std::shared_ptr<Member>>& getMembers() { return members; }
    void setImgIdCounter(int32_t value) { img_id_cnter = value; }
    int32_t getImgIdCounter() const { return img_id_cnter; }

    // Copies width * height pixels into the atlas image; the caller guarantees
    // the buffer is that large.
    void setImageData(const unsigned char* bytes);
    // The same, checked: false, changing nothing, unless the buffer is
    // pixelWidth x pixelHeight = the atlas size.
    bool setImageData(const unsigned char* bytes, int32_t pixelWidth, int32_t pixelHeight);

    // A new member at (0, 0) with the next image id, its pixels copied when
    // given; appended, not packed. Null for a negative size.
    std::shared_ptr<Member> addMember(int32_t memberWidth, int32_t memberHeight, const unsigned char* bytes);
    // Removes every member with the id; the id counter is not changed.
    void removeMember(int32_t imgId);
    // The last member with the id, or null.
    std::shared_ptr<Member> getMember(int32_t imgId) const;
    bool memberFits(const Member& member) const;
    int32_t getUsedWidth() const;
    int32_t getUsedHeight() const;

    void computeMemberUvs();
    // Clears the atlas and draws every member that lies inside it; false when
    // some member does not.
    bool composeImage();
    // Copies each fitting member's rectangle of the atlas into its own image.
    void extractMemberImages();

    // Packs every member into the one atlas square, then computes the uvs and
    // redraws the atlas. Fails, printing "Container::packMembers() - ERROR!
    // Packing failed!" and moving no member, when the members do not all fit in
    // the one square, or when needsTwo is set and fewer than two land in it.
    bool packMembers(bool needsTwo);
    // Removes the member and repacks; on a failed pack the member list is put
    // back as it was and the result is false.
    bool removeMemberAndRepack(int32_t imgId, bool needsTwo);

    // Writes the layout file through a temporary file; false when it fails.
    bool writeJSON(const std::string& path) const;
    // Reads a layout file: the counter, the size (with a new image) and the
    // members, appended to those already held. False, with an error line and the
    // container unchanged, for a missing file, text that is not a JSON object, a
    // "MemberList" that is not an array of member objects, values that are not
    // integers, or sizes out of range.
    bool readJSON(const std::string& path);
    // readJSON, then, with pixels, copies them in as the atlas image and cuts the
    // members out of it; the uvs are computed either way. The pixels must be
    // exactly the layout's width x height: a mismatch is refused with an error
    // line before anything changes.
    bool loadFromFile(const std::string& path, const unsigned char* pixels = nullptr, int32_t pixelWidth = 0,
                      int32_t pixelHeight = 0);

    int32_t img_id_cnter = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::shared_ptr<Member>> members;
    std::shared_ptr<bitmap_image> image;

private:
    struct layout {
        int32_t counter = 0;
        int32_t width = 0;
        int32_t height = 0;
        std::vector<std::shared_ptr<Member>> members;
    };
    bool parseLayout(const std::string& path, layout& out) const;
    void applyLayout(layout& in);

    PackFunction packer;
};

} // namespace TextureAtlas

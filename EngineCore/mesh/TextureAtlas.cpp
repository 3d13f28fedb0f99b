/*
 * Keeps a texture atlas: a Container holds one RGBA image and a list of Members, each a sub-image
 * with an id, a size, a position in the atlas and UVs. Members are placed by an external packer
 * callback, then their pixels are copied into the atlas image; in the other direction, atlas
 * pixels can be cut back into member images. The layout (counter, atlas size and members) is saved
 * to and loaded from JSON. Loading parses the whole file before changing anything. packMembers
 * checks every placement before it moves any member. After placing or loading, UVs are recomputed
 * from the new positions.
 */
#include "EngineCore/mesh/TextureAtlas.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/json/jsonParse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TextureAtlas {

namespace {

// readJSON reads these back by index, so entries 1 and 2 must stay the width and height that it
// range-checks.
const char* const kMemberKeys[] = {"img_id", "width", "height", "x", "y", "tag_id"};

// The integer at key, 0 when absent; false when present but not an int32.
bool readIntMember(const rapidjson::Value& obj, const char* key, int32_t& out)
{
    auto it = obj.FindMember(key);
    // An absent key is not an error: a member without "x" is placed at 0.
    if (it == obj.MemberEnd()) {
        out = 0;
        return true;
    }
    // Strings, fractions and numbers beyond int32 range are rejected rather than truncated.
    if (!it->value.IsInt()) {
        return false;
    }
    out = it->value.GetInt();
    return true;
}

bool sideInRange(int32_t side)
{
    // Inclusive at both ends, so a 0 side is accepted.
    return side >= 0 && side <= maxAtlasSide;
}

} // namespace

// ---- Member -------------------------------------------------------------------

Member::Member(int32_t widthIn, int32_t heightIn, int32_t imgIdIn)
    : img_id(imgIdIn), width(widthIn), height(heightIn), image(std::make_shared<bitmap_image>(widthIn, heightIn))
{
}

void Member::setImageData(const unsigned char* bytes)
{
    // Returns silently on null bytes or an empty size, keeping the current image.
    if (!bytes || width <= 0 || height <= 0) {
        return;
    }
    // The copy below reads the image's getByteSize() bytes, so the image is first made to match
    // the member's size.
    if (!image || image->getWidth() != width || image->getHeight() != height) {
        image = std::make_shared<bitmap_image>(width, height);
    }
    std::memcpy(image->getData(), bytes, image->getByteSize());
}

void Member::writeJSON(rapidjson::Document& doc, rapidjson::Value& obj) const
{
    // Writes the same six keys that readJSON expects.
    dataExSerialize::writeInt(doc, obj, "img_id", img_id);
    dataExSerialize::writeInt(doc, obj, "width", width);
    dataExSerialize::writeInt(doc, obj, "height", height);
    dataExSerialize::writeInt(doc, obj, "x", x);
    dataExSerialize::writeInt(doc, obj, "y", y);
    dataExSerialize::writeInt(doc, obj, "tag_id", tag_id);
}

bool Member::readJSON(const rapidjson::Value& obj)
{
    if (!obj.IsObject()) {
        std::printf("Member::readJSON() - ERROR! A member is not a JSON object!\n");
        return false;
    }
    // Values are gathered here and assigned only after every check passes, so a failed read leaves
    // the member unchanged.
    int32_t values[6];
    for (int k = 0; k < 6; ++k) {
        if (!readIntMember(obj, kMemberKeys[k], values[k])) {
            std::printf("Member::readJSON() - ERROR! %s is not an integer!\n", kMemberKeys[k]);
            return false;
        }
    }
    // Only the sides are bounded here; x and y are tested against the atlas later, by memberFits.
    if (!sideInRange(values[1]) || !sideInRange(values[2])) {
        std::printf("Member::readJSON() - ERROR! Member size %d x %d is out of range!\n", values[1], values[2]);
        return false;
    }
    img_id = values[0];
    width = values[1];
    height = values[2];
    x = values[3];
    y = values[4];
    tag_id = values[5];
    // The new image is blank; its pixels come from extractMemberImages once atlas pixels are
    // loaded.
    image = std::make_shared<bitmap_image>(width, height);
    return true;
}

// ---- Container ------------------------------------------------------------------

Container::Container(int32_t size) : width(size), height(size), image(std::make_shared<bitmap_image>(size, size)) {}

// Drops the old pixels and leaves members where they are; composeImage redraws the ones that still
// fit.
void Container::resize(int32_t size)
{
    width = size;
    height = size;
    image = std::make_shared<bitmap_image>(size, size);
}

void Container::setImageData(const unsigned char* bytes)
{
    // Unlike the overload below, this one takes the image's own byte size as the size of the
    // input.
    if (!bytes || !image) {
        return;
    }
    std::memcpy(image->getData(), bytes, image->getByteSize());
}

bool Container::setImageData(const unsigned char* bytes, int32_t pixelWidth, int32_t pixelHeight)
{
    // A null buffer also lands here, reporting the given size.
    if (!bytes || pixelWidth != width || pixelHeight != height) {
        std::printf("Container::setImageData() - ERROR! The pixels are %d x %d but the atlas is %d x %d!\n", pixelWidth,
                    pixelHeight, width, height);
        return false;
    }
    if (!image || image->getWidth() != width || image->getHeight() != height) {
        image = std::make_shared<bitmap_image>(width, height);
    }
    std::memcpy(image->getData(), bytes, image->getByteSize());
    return true;
}

std::shared_ptr<Member> Container::addMember(int32_t memberWidth, int32_t memberHeight, const unsigned char* bytes)
{
    if (memberWidth < 0 || memberHeight < 0) {
        std::printf("Container::addMember() - ERROR! Negative member size %d x %d!\n", memberWidth, memberHeight);
        return nullptr;
    }
    // The counter only grows, so an id freed by removeMember is never issued again; readJSON
    // resets it from the file.
    ++img_id_cnter;
    auto member = std::make_shared<Member>(memberWidth, memberHeight, img_id_cnter);
    // With null bytes the member keeps the blank image made by its constructor.
    member->setImageData(bytes);
    members.push_back(member);
    return member;
}

void Container::removeMember(int32_t imgId)
{
    // Removes every member that has the id, not just the first.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [imgId](const std::shared_ptr<Member>& m) { return m->img_id == imgId; }),
                  members.end());
}

std::shared_ptr<Member> Container::getMember(int32_t imgId) const
{
    // Searches from the back, so among duplicate ids, which applyLayout can create, the most
    // recently added member wins.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if ((*it)->img_id == imgId) {
            return *it;
        }
    }
    return nullptr;
}

bool Container::memberFits(const Member& m) const
{
    // The sums are widened so that x = 2147483640 with width 20 cannot wrap to a negative edge and
    // pass.
    const int64_t right = static_cast<int64_t>(m.x) + m.width;
    const int64_t bottom = static_cast<int64_t>(m.y) + m.height;
    return m.x >= 0 && m.y >= 0 && m.width >= 0 && m.height >= 0 && right <= width && bottom <= height;
}

int32_t Container::getUsedWidth() const
{
    int32_t used = 0;
    for (const auto& m : members) {
        // The result is the rightmost member edge, or 0 with no members.
        used = std::max(used, m->x + m->width);
    }
    return used;
}

int32_t Container::getUsedHeight() const
{
    int32_t used = 0;
    for (const auto& m : members) {
        used = std::max(used, m->y + m->height);
    }
    return used;
}

void Container::computeMemberUvs()
{
    // The divisor is the size minus one (255 for a 256 atlas): a member that
    // reaches the last column or row gets a value slightly above 1.
    const float du = static_cast<float>(std::max(width - 1, 1));
    // The max with 1 keeps a 1-pixel or empty atlas from dividing by zero.
    const float dv = static_cast<float>(std::max(height - 1, 1));
    for (auto& m : members) {
        // Stored as (u0, u1, v0, v1). For a 256 atlas and a member at x 64 with width 64: u0 =
        // 64/255 ≈ 0.251 and u1 = 128/255 ≈ 0.502.
        m->uvs = glm::vec4(static_cast<float>(m->x) / du, static_cast<float>(m->x + m->width) / du,
                           static_cast<float>(m->y) / dv, static_cast<float>(m->y + m->height) / dv);
    }
}

bool Container::composeImage()
{
    // Clears only the width × height region, 4 bytes per pixel, so members that moved leave no old
    // pixels behind.
    const bool haveImage = image && image->getWidth() >= width && image->getHeight() >= height && width > 0;
    if (haveImage) {
        for (int32_t row = 0; row < height; ++row) {
            std::memset(image->getRow(row), 0, static_cast<size_t>(width) * 4);
        }
    }
    bool allFit = true;
    for (const auto& m : members) {
        // A misplaced member is not drawn, but the others still are; the result only reports that
        // some member did not fit.
        if (!memberFits(*m)) {
            allFit = false;
            continue;
        }
        // A member whose image does not match its size is skipped, yet still counts as fitting.
        if (!haveImage || !m->image || m->image->getWidth() != m->width || m->image->getHeight() != m->height) {
            continue; // nothing to draw from or into
        }
        const size_t rowBytes = static_cast<size_t>(m->width) * 4;
        for (int32_t i = 0; i < m->height; ++i) {
            std::memcpy(image->getRow(m->y + i) + static_cast<size_t>(m->x) * 4, m->image->getRow(i), rowBytes);
        }
    }
    return allFit;
}

void Container::extractMemberImages()
{
    // Without atlas pixels that cover the layout, members keep their current images.
    if (!image || image->getWidth() < width || image->getHeight() < height) {
        return;
    }
    for (auto& m : members) {
        // Members that do not fit, or are empty, are skipped and keep their old images.
        if (!memberFits(*m) || m->width == 0 || m->height == 0) {
            continue;
        }
        if (!m->image || m->image->getWidth() != m->width || m->image->getHeight() != m->height) {
            m->image = std::make_shared<bitmap_image>(m->width, m->height);
        }
        const size_t rowBytes = static_cast<size_t>(m->width) * 4;
        for (int32_t i = 0; i < m->height; ++i) {
            std::memcpy(m->image->getRow(i), image->getRow(m->y + i) + static_cast<size_t>(m->x) * 4, rowBytes);
        }
    }
}

bool Container::packMembers(bool needsTwo)
{
    static const char* const failed = "Container::packMembers() - ERROR! Packing failed!\n";
    if (!packer) {
        std::printf("Container::packMembers() - ERROR! No rectangle packer was set!\n");
        std::printf("%s", failed);
        return false;
    }

    // Two ints per member, width then height, in members order; the packer's indices refer to this
    // order.
    std::vector<int32_t> rects;
    for (const auto& m : members) {
        rects.push_back(m->width);
        rects.push_back(m->height);
    }
    std::vector<std::vector<int32_t>> squares;
    const bool packed = packer(rects, squares, width, false);

    // Members the packer puts in a second square have no place in this one
    // image: leaving them where they were would draw them over the others.
    if (!packed || squares.size() > 1 || (needsTwo && !squares.empty() && squares[0].size() < 5)) {
        // Also fails when the packer spills into a second square. needsTwo rejects a first square
        // of fewer than five ints, which means at most one placement of four ints, so at least two
        // members must be placed.
        std::printf("%s", failed);
        return false;
    }

    // Check every placement before moving anything.
    std::vector<int32_t> placements = squares.empty() ? std::vector<int32_t>{} : squares[0];
    // Marks each member index seen, to catch duplicates and omissions.
    std::vector<bool> placed(members.size(), false);
    // Placements come in groups of four: member index, x, y and a rotation flag.
    if (placements.size() % 4 != 0) {
        std::printf("%s", failed);
        return false;
    }
    for (size_t i = 0; i < placements.size(); i += 4) {
        const int32_t index = placements[i];
        // Member pixels are copied row by row without rotation, so a rotated placement cannot be
        // drawn.
        if (placements[i + 3] != 0) {
            std::printf("Container::packMembers() - Error! This should not be rotated!\n");
            return false;
        }
        // An index out of range, or one given twice, fails the pack before any member moves.
        if (index < 0 || static_cast<size_t>(index) >= members.size() || placed[index]) {
            std::printf("%s", failed);
            return false;
        }
        placed[index] = true;
    }
    // A member the packer left out would keep its old spot and could overlap the new ones.
    if (std::find(placed.begin(), placed.end(), false) != placed.end()) {
        std::printf("%s", failed);
        return false;
    }

    // Positions are written only once every check has passed, so any failure above leaves all
    // members in place.
    for (size_t i = 0; i < placements.size(); i += 4) {
        Member& m = *members[placements[i]];
        m.x = placements[i + 1];
        m.y = placements[i + 2];
    }
    computeMemberUvs();
    // By this point the positions are already committed; a false result only means some member did
    // not fit the image.
    return composeImage();
}

bool Container::removeMemberAndRepack(int32_t imgId, bool needsTwo)
{
    // Copies the pointers only. Restoring brings the removed member back into the list, and a pack
    // that fails before placing has moved no member.
    const std::vector<std::shared_ptr<Member>> saved = members;
    removeMember(imgId);
    if (packMembers(needsTwo)) {
        return true;
    }
    members = saved;
    return false;
}

// ---- Files ------------------------------------------------------------------------

bool Container::writeJSON(const std::string& path) const
{
    rapidjson::Document doc;
    doc.SetObject();
    // The counter is saved so that ids issued after a reload do not repeat earlier ones.
    dataExSerialize::writeInt(doc, doc, "img_id_cnter", img_id_cnter);
    dataExSerialize::writeInt(doc, doc, "width", width);
    dataExSerialize::writeInt(doc, doc, "height", height);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& m : members) {
        rapidjson::Value obj(rapidjson::kObjectType);
        m->writeJSON(doc, obj);
        list.PushBack(obj, doc.GetAllocator());
    }
    doc.AddMember("MemberList", list, doc.GetAllocator());

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    if (!writeStringToFile(path, std::string(buffer.GetString(), buffer.GetSize()))) {
        std::printf("Container::writeJSON() - ERROR! Cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool Container::parseLayout(const std::string& path, layout& out) const
{
    // The messages name readJSON because both readers share this parser.
    if (!fileExists(path)) {
        std::printf("Container::readJSON() - ERROR! Cannot read %s\n", path.c_str());
        return false;
    }
    const std::string text = readFileToString(path);
    rapidjson::Document doc;
    std::string error;
    if (!dataExSerialize::parseJson(doc, text, error) || !doc.IsObject()) {
        std::printf("Container::readJSON() - ERROR! %s does not hold a JSON object!\n", path.c_str());
        return false;
    }
    // Absent keys read as 0, and a 0 size passes the range check, so a file without "width" gives
    // a 0-wide atlas.
    if (!readIntMember(doc, "img_id_cnter", out.counter) || !readIntMember(doc, "width", out.width) ||
        !readIntMember(doc, "height", out.height)) {
        std::printf("Container::readJSON() - ERROR! img_id_cnter, width and height must be integers!\n");
        return false;
    }
    if (!sideInRange(out.width) || !sideInRange(out.height)) {
        std::printf("Container::readJSON() - ERROR! Atlas size %d x %d is out of range!\n", out.width, out.height);
        return false;
    }
    auto list = doc.FindMember("MemberList");
    // A missing list is an atlas with no members.
    if (list == doc.MemberEnd()) {
        return true;
    }
    if (!list->value.IsArray()) {
        std::printf("Container::readJSON() - ERROR! MemberList is not an array!\n");
        return false;
    }
    for (const auto& element : list->value.GetArray()) {
        auto member = std::make_shared<Member>();
        // One bad member fails the whole parse. The partly filled layout is discarded, because
        // only a successful parse is applied.
        if (!member->readJSON(element)) {
            return false;
        }
        out.members.push_back(member);
    }
    return true;
}

void Container::applyLayout(layout& in)
{
    // Overwrites the counter and size and makes a blank image, but appends members: ones already
    // present stay, and their ids can clash with the loaded ones.
    img_id_cnter = in.counter;
    width = in.width;
    height = in.height;
    image = std::make_shared<bitmap_image>(width, height);
    members.insert(members.end(), in.members.begin(), in.members.end());
}

bool Container::readJSON(const std::string& path)
{
    layout in;
    if (!parseLayout(path, in)) {
        return false;
    }
    applyLayout(in);
    return true;
}

bool Container::loadFromFile(const std::string& path, const unsigned char* pixels, int32_t pixelWidth,
                             int32_t pixelHeight)
{
    layout in;
    if (!parseLayout(path, in)) {
        return false;
    }
    // The size check comes before applyLayout, so a mismatch leaves the container untouched.
    if (pixels && (pixelWidth != in.width || pixelHeight != in.height)) {
        std::printf("Container::loadFromFile() - ERROR! The atlas image is %d x %d but the layout %s says %d x %d!\n",
                    pixelWidth, pixelHeight, path.c_str(), in.width, in.height);
        return false;
    }
    applyLayout(in);
    if (pixels) {
        // This cannot fail: the pixels are non-null and their size was checked against the layout
        // above.
        setImageData(pixels, pixelWidth, pixelHeight);
        computeMemberUvs();
        extractMemberImages();
    } else {
        // Without pixels, members keep the blank images that Member::readJSON made.
        computeMemberUvs();
    }
    return true;
}

} // namespace TextureAtlas

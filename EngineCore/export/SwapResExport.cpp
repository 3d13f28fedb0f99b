/*
 * Builds a lighter copy of a runtime character file. initData loads the character through a player
 * and cuts each render region's indices and points out of the whole mesh. Regions above the
 * triangle floor are simplified, and a map from the region's mesh to the new one is built. Every
 * clip's per-frame displacements, the bone weights and the UVs are then carried through that map.
 * writeToFile needs a successful initData first: it parses the input again, joins the regions' new
 * meshes into one mesh, rewrites ranges, weights and displacements in that document, and writes it
 * in the input's number precision.
 */
#include "EngineCore/export/SwapResExport.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/dataExSerialize.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/export/JSONExport.h"
#include "EngineCore/export/QuadricSimplify.h"
#include "EngineCore/mesh/meshRenderRegion.h"

#include <algorithm>
#include <iostream>

namespace {

// Every number of a four-decimal export is an integer or has exactly four
// digits after its point; a full-precision export prints shortest forms
// ("0.0", "0.5", "0.10000000149011612").
bool writtenWithFourDecimals(const std::string& text)
{
    // A single pass that tracks whether it is inside a JSON string, so dots in keys or text values
    // are never taken for decimal points. A text with no fractional number at all passes, and is
    // written with four decimals.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the escaped character, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '.') {
            // Counts the digits after the point and moves i past them, so the scan resumes after
            // the number: "1.2500" counts 4 and "0.5" counts 1.
            size_t digits = 0;
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
                ++digits;
                ++i;
            }
            // A number with an exponent is taken as full precision even when it has four fraction
            // digits.
            if (digits != 4 || (i + 1 < text.size() && (text[i + 1] == 'e' || text[i + 1] == 'E')))
                return false;
        }
    }
    return true;
}

// Interleaves the pairs as x, y: {(1,2),(3,4)} becomes {1,2,3,4}.
std::vector<float> flatten(const std::vector<glm::vec2>& list)
{
    std::vector<float> out;
    out.reserve(2 * list.size());
    for (const glm::vec2& v : list) {
        out.push_back(v.x);
        out.push_back(v.y);
    }
    return out;
}

rapidjson::Value* findObject(rapidjson::Value& parent, const std::string& key)
{
    // Returns null when the parent is no object, the key is missing or its value is no object, so
    // callers can simply skip that part of the document.
    if (!parent.IsObject())
        return nullptr;
    auto it = parent.FindMember(key.c_str());
    return it == parent.MemberEnd() || !it->value.IsObject() ? nullptr : &it->value;
}

} // namespace

SwapObject::SwapObject(const std::string& inputPathIn, int32_t minTriangles,
                       const std::map<int32_t, float>& ratioOverridesIn, float defaultRatioIn)
    : inputPath(inputPathIn), defaultRatio(defaultRatioIn), minTriangleCount(minTriangles),
      ratioOverrides(ratioOverridesIn)
{
    // Data is read at construction; a failure shows only through isValid.
    initData(minTriangles, defaultRatioIn);
}

SwapObject::~SwapObject() = default;

std::vector<int32_t> SwapObject::getRegionIndices(const std::vector<int32_t>& indices, int32_t first, int32_t last,
                                                  bool makeLocal)
{
    // The range is inclusive. A range that is reversed, empty (last = first - 1) or runs past the
    // list gives an empty result.
    if (first < 0 || last < first || size_t(last) >= indices.size())
        return {};
    // For example, first 3 and last 5 copy indices[3], [4] and [5].
    std::vector<int32_t> out(indices.begin() + first, indices.begin() + last + 1);
    if (makeLocal) {
        // out is never empty here, because last >= first. Subtracting the smallest value turns
        // {7,9,8} into {0,2,1}.
        const int32_t lowest = *std::min_element(out.begin(), out.end());
        for (int32_t& index : out)
            index -= lowest;
    }
    return out;
}

std::vector<glm::vec2> SwapObject::getRegionPoints(const std::vector<glm::vec2>& points, int32_t first, int32_t last)
{
    if (first < 0 || last < first || size_t(last) >= points.size())
        return {};
    return std::vector<glm::vec2>(points.begin() + first, points.begin() + last + 1);
}

std::pair<std::vector<glm::vec2>, std::vector<int32_t>>
SwapObject::simplifyRegion(int32_t regionId, const std::vector<glm::vec2>& points,
                           const std::vector<int32_t>& localIndices)
{
    QuadricSimplify::Simplifier simplifier;
    // When the simplifier refuses the mesh, the region comes back unchanged.
    if (!simplifier.setMesh(points, localIndices))
        return {points, localIndices};
    auto it = ratioOverrides.find(regionId);
    // A ratio set for the region's tag id wins over the default.
    const float ratio = it != ratioOverrides.end() ? it->second : defaultRatio;
    // The triangle count uses integer division before scaling: 100 indices give 33 triangles, and
    // with ratio 0.5 the target is 16.
    const int32_t target = static_cast<int32_t>(static_cast<float>(localIndices.size() / 3) * ratio);
    simplifier.simplify(target, 7.0);
    return {simplifier.getPoints2D(), simplifier.getIndices()};
}

bool SwapObject::initData(int32_t minTriangles, float defaultRatioIn)
{
    // Every field and list is reset, so calling this again starts from nothing. valid stays false
    // until the very end.
    minTriangleCount = minTriangles;
    defaultRatio = defaultRatioIn;
    regions.clear();
    valid = false;

    VellixModule::JsonDataHolder holder;
    VellixModule::loadVellixJSONFile(inputPath, holder);
    auto character = std::make_shared<VellixModule::Vellix>(holder);
    // The player is replaced even when the character is then refused.
    player = std::make_shared<VellixModule::VellixManager>(character);
    if (!character->isValid()) {
        std::cout << "SwapObject::initData() - Error! " << inputPath << " is not a runtime character file."
                  << std::endl;
        return false;
    }

    const std::vector<std::string> clipNames = character->getAnimationNames();
    const int32_t numPoints = character->getNumPoints();
    std::vector<glm::vec2> allPoints(static_cast<size_t>(numPoints)), allUvs(static_cast<size_t>(numPoints));
    for (int32_t i = 0; i < numPoints; ++i) {
        // Rest points are stored as x, y, z triples and UVs as pairs; only x and y of a rest point
        // are kept.
        allPoints[size_t(i)] = glm::vec2(character->getRestPoints()[3 * i], character->getRestPoints()[3 * i + 1]);
        allUvs[size_t(i)] = glm::vec2(character->getUVs()[2 * i], character->getUVs()[2 * i + 1]);
    }
    const std::vector<int32_t> allIndices(character->getIndices(),
                                          character->getIndices() + character->getNumIndices());

    for (const auto& region : character->getRenderComposition()->getRegions()) {
        SwapRegionData record;
        record.name = region->getName();
        // Made local by the region's first point rather than its smallest
        // index, which differ when the first point is in no triangle.
        std::vector<int32_t> local = getRegionIndices(allIndices, region->getStartIndex(), region->getEndIndex(), false);
        for (int32_t& index : local)
            index -= region->getStartPtIndex();
        const std::vector<glm::vec2> points =
            getRegionPoints(allPoints, region->getStartPtIndex(), region->getEndPtIndex());
        // The triangle map works on the region alone: its triangles must use
        // its own points.
        for (int32_t index : local) {
            // An index outside [0, point count) means the region's triangles reach into another
            // region's points. The whole read is refused and the regions already built are
            // dropped.
            if (index < 0 || index >= static_cast<int32_t>(points.size())) {
                std::cout << "SwapObject::initData() - Error! Region " << record.name
                          << " has triangles outside its points." << std::endl;
                regions.clear();
                return false;
            }
        }
        record.sourceMesh = std::make_shared<meshMap::mesh>();
        record.sourceMesh->setIndices(local);
        record.sourceMesh->setPoints(points);
        record.sourceMesh->setUVs(points);
        record.newMesh = std::make_shared<meshMap::mesh>();
        record.newMesh->setSourceMesh(record.sourceMesh.get());
        // A region is simplified only when it has more triangles than the floor: with a floor of
        // 50, 60 triangles are simplified and 50 are not.
        record.simplified = !local.empty() && minTriangleCount < static_cast<int32_t>(local.size() / 3);
        if (record.simplified) {
            auto simplified = simplifyRegion(region->getTagId(), points, local);
            record.newMesh->setIndices(simplified.second);
            record.newMesh->setPoints(simplified.first);
            record.newMesh->setUVs(simplified.first);
            // Without a map the values could not follow: the region stays as it was.
            record.simplified = record.newMesh->computeMapping();
            if (record.simplified)
                record.newMesh->initNeighbours();
        }
        // This also covers a failed map, so newMesh always holds a mesh for writeToFile to join.
        if (!record.simplified) {
            record.newMesh->setIndices(local);
            record.newMesh->setPoints(points);
            record.newMesh->setUVs(points);
        }
        std::cout << "SwapObject::initData() - Simplify Operation:Region:" << record.name
                  << " Original Pts: " << points.size() << ", New Pts: " << record.newMesh->getPoints().size()
                  << std::endl;
        regions.push_back(std::move(record));
    }

    // Displacements are read only after every region record exists, because readDisplacements
    // fills them by position in the list.
    readDisplacements(holder, clipNames);

    const auto& compositionRegions = character->getRenderComposition()->getRegions();
    // regions[k] belongs to compositionRegions[k], because the records were pushed in the
    // composition's region order.
    for (size_t k = 0; k < regions.size(); ++k) {
        SwapRegionData& record = regions[k];
        const meshRenderRegion& region = *compositionRegions[k];
        // Maps values onto the new points only for simplified regions; other regions copy them
        // unchanged.
        auto carry = [&](const std::vector<glm::vec2>& values) {
            return record.simplified ? record.newMesh->mapVec2Values(values) : values;
        };
        for (const auto& clip : record.localFrames) {
            auto& out = record.newLocalFrames[clip.first];
            for (const auto& frame : clip.second)
                out.push_back(carry(frame));
            // The flag becomes true once any clip holds at least one frame for this region.
            record.hasNewLocal = record.hasNewLocal || !clip.second.empty();
        }
        for (const auto& clip : record.postFrames) {
            auto& out = record.newPostFrames[clip.first];
            for (const auto& frame : clip.second)
                out.push_back(carry(frame));
            record.hasNewPost = record.hasNewPost || !clip.second.empty();
        }
        for (const auto& weights : region.getWeights())
            record.newWeights[weights.first] =
                record.simplified ? record.newMesh->mapScalarValues(weights.second, 20) : weights.second;
        // The region's UVs are cut from the whole UV list by its original point range, then
        // carried like every other per-point value.
        record.newUVs = carry(getRegionPoints(allUvs, region.getStartPtIndex(), region.getEndPtIndex()));
    }
    valid = true;
    return true;
}

void SwapObject::readDisplacements(const VellixModule::JsonDataHolder& holder, const std::vector<std::string>& clipNames)
{
    VellixModule::Vellix& character = *player->getVellix();
    const auto& compositionRegions = character.getRenderComposition()->getRegions();
    for (const std::string& name : clipNames) {
        // A clip the player cannot create is skipped and gets no frame lists at all.
        auto clip = player->createAnimation(holder, name);
        if (!clip)
            continue;
        player->setActiveAnimationName(name, false);
        // Frames run from the truncated start time to the truncated end time inclusive, one per
        // whole unit: times 0 to 10 give 11 frames.
        const int32_t first = static_cast<int32_t>(clip->getStartTime());
        const int32_t last = static_cast<int32_t>(clip->getEndTime());
        for (size_t k = 0; k < regions.size(); ++k) {
            meshRenderRegion* region = compositionRegions[k].get();
            SwapRegionData& record = regions[k];
            // operator[] creates an empty list for each loaded clip in every region, even when the
            // region uses neither kind of displacement.
            auto& local = record.localFrames[name];
            auto& post = record.postFrames[name];
            for (int32_t f = first; f <= last; ++f) {
                // Loads frame f's displacements into the region, so the getters below return that
                // frame's values.
                clip->getDisplacementsCache().retrieveSingleDisplacementsAtTime(region->getName(), region,
                                                                                static_cast<float>(f));
                // A region may carry both kinds in one clip: each is kept.
                if (region->getUseLocalDisplacements())
                    local.push_back(region->getLocalDisplacements());
                if (region->getUsePostDisplacements())
                    post.push_back(region->getPostDisplacements());
            }
        }
    }
}

bool SwapObject::writeToFile(const std::string& outputPath)
{
    // Needs a successful initData: without one there are no regions to write.
    if (!valid) {
        std::cout << "SwapObject::writeToFile() - Error! Nothing was read from " << inputPath << std::endl;
        return false;
    }
    // The raw text is kept as well, because its number form later picks the writer.
    const std::string text = readFileToString(inputPath);
    rapidjson::Document doc;
    std::string error;
    if (!dataExSerialize::parseJson(doc, text, error) || !doc.IsObject()) {
        std::cout << "SwapObject::writeToFile() - Error! Cannot read " << inputPath << " again: " << error
                  << std::endl;
        return false;
    }

    // The new mesh: every region's new points after the earlier regions'.
    std::vector<int32_t> indices;
    std::vector<float> points, uvs;
    // Both counters start at -1, so the first region's ranges start at 0.
    int32_t lastIndex = -1, lastPoint = -1;
    for (SwapRegionData& record : regions) {
        // The offset is the number of points already written: if the first region has 4 points,
        // the second region's local index 0 becomes 4.
        const int32_t offset = static_cast<int32_t>(points.size() / 2);
        for (int32_t index : record.newMesh->getIndices())
            indices.push_back(index + offset);
        for (const glm::vec2& p : record.newMesh->getPoints()) {
            points.push_back(p.x);
            points.push_back(p.y);
        }
        const std::vector<float> flatUvs = flatten(record.newUVs);
        uvs.insert(uvs.end(), flatUvs.begin(), flatUvs.end());
        // Ranges are inclusive, and an empty region ends at start - 1, which is the form the
        // reader accepts. The point range length follows newUVs.
        record.startIndex = lastIndex + 1;
        record.endIndex = record.startIndex + static_cast<int32_t>(record.newMesh->getIndices().size()) - 1;
        record.startPtIndex = lastPoint + 1;
        record.endPtIndex = record.startPtIndex + static_cast<int32_t>(record.newUVs.size()) - 1;
        lastIndex = record.endIndex;
        lastPoint = record.endPtIndex;
    }

    using namespace dataExSerialize;
    rapidjson::Value* mesh = findObject(doc, "mesh");
    if (!mesh) {
        std::cout << "SwapObject::writeToFile() - Error! " << inputPath << " has no \"mesh\"" << std::endl;
        return false;
    }
    writeFloatArray(doc, *mesh, "points", points);
    writeIntArray(doc, *mesh, "indices", indices);
    writeFloatArray(doc, *mesh, "uvs", uvs);
    // Without a "regions" object, no region's ranges or weights are written.
    rapidjson::Value* regionObjects = findObject(*mesh, "regions");
    for (const SwapRegionData& record : regions) {
        // Regions in the file are matched by name; a record with no such entry is skipped.
        rapidjson::Value* region = regionObjects ? findObject(*regionObjects, record.name) : nullptr;
        if (!region)
            continue;
        writeInt(doc, *region, "start_index", record.startIndex);
        writeInt(doc, *region, "start_pt_index", record.startPtIndex);
        writeInt(doc, *region, "end_index", record.endIndex);
        writeInt(doc, *region, "end_pt_index", record.endPtIndex);
        // The old weights are dropped as a whole and rebuilt from newWeights, so bones missing
        // from the new lists disappear.
        region->RemoveMember("weights");
        rapidjson::Value weights(rapidjson::kObjectType);
        for (const auto& entry : record.newWeights)
            writeFloatArray(doc, weights, entry.first, entry.second);
        writeValue(doc, *region, "weights", weights);
    }

    rapidjson::Value* animation = findObject(doc, "animation");
    for (const std::string& clipName : player->getVellix()->getAnimationNames()) {
        auto clip = player->getAnimation(clipName);
        rapidjson::Value* clipObject = animation ? findObject(*animation, clipName) : nullptr;
        rapidjson::Value* meshes = clipObject ? findObject(*clipObject, "meshes") : nullptr;
        // A clip that did not load or has no "meshes" object is left as read.
        if (!clip || !meshes)
            continue;
        const int32_t first = static_cast<int32_t>(clip->getStartTime());
        const int32_t last = static_cast<int32_t>(clip->getEndTime());
        // Computed in 64 bits so a wide time range cannot overflow int32: times 0 to 10 give 11.
        const size_t frameCount = size_t(int64_t(last) - first + 1);
        for (int32_t f = first; f <= last; ++f) {
            // Frames are keyed by their frame number written as text.
            rapidjson::Value* frame = findObject(*meshes, intToString(f));
            if (!frame)
                continue;
            for (const SwapRegionData& record : regions) {
                rapidjson::Value* entry = findObject(*frame, record.name);
                if (!entry)
                    continue;
                // Both kinds are removed first, so a kind that is not written remains only as a
                // false flag.
                entry->RemoveMember("local_displacements");
                entry->RemoveMember("post_displacements");
                // Each kind on its own: a clip with a frame count other than
                // its range gets neither, so the file stays valid.
                auto put = [&](bool has, const std::map<std::string, std::vector<std::vector<glm::vec2>>>& frames,
                               const char* listKey, const char* flagKey) {
                    auto it = frames.find(clipName);
                    // A clip in which the region never used this kind holds 0 frames, which never
                    // equals frameCount (at least 1), so that kind is switched off for the clip.
                    const bool use = has && it != frames.end() && it->second.size() == frameCount;
                    if (use)
                        writeFloatArray(doc, *entry, listKey, flatten(it->second[size_t(f - first)]));
                    writeBool(doc, *entry, flagKey, use);
                };
                put(record.hasNewLocal, record.newLocalFrames, "local_displacements", "use_local_displacements");
                put(record.hasNewPost, record.newPostFrames, "post_displacements", "use_post_displacements");
            }
        }
    }

    rapidjson::StringBuffer buffer;
    // The input's own text decides the precision, so the output keeps the same number form.
    if (writtenWithFourDecimals(text)) {
        lowPrecisionJsonWriter<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
    }
    // The buffer is written with its explicit length.
    if (!writeStringToFile(outputPath, std::string(buffer.GetString(), buffer.GetSize()))) {
        std::cout << "SwapObject::writeToFile() - Error! Could not write " << outputPath << std::endl;
        return false;
    }
    std::cout << "SwapObject::writeToFile() - Wrote to: " << outputPath << std::endl;
    return true;
}

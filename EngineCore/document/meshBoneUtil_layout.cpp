/*
 * Turns the JSON layout of a layered image, or of a packed atlas, into rig positions for the
 * grid's texture regions. It also builds one private-grid region per atlas frame, rebuilds rig
 * packages from a remeshed grid, and makes a region package that is fixed to a new bone chain. The
 * readers share loadJson, member and the typed member checks. readAtlasLayout checks every frame
 * into an atlasLayout before its callers touch the grid. Every failure goes through fail, which
 * prints the reason and copies it into the caller's errorText. Reassigning regions carries each
 * bone's coverage across by package name, because packages are replaced and their tag ids change.
 */
#include "EngineCore/document/meshBoneUtil_layout.h"

#include "EngineCore/document/meshBoneComposition.h"
#include "EngineCore/document/meshBoneEdits.h"
#include "EngineCore/document/meshBoneWeights.h"
#include "EngineCore/mesh/meshBone.h"

#include "EngineCore/animation/engineUtil.h"
#include "EngineCore/animation/json/jsonParse.h"
#include "EngineCore/mesh/meshBoneUtil.h"
#include "EngineCore/mesh/meshGrid.h"
#include "EngineCore/mesh/meshGridEntity.h"
#include "EngineCore/mesh/meshTriPackage.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>

namespace {

// Reports a failure once, on standard output and to the caller.
bool fail(std::string* errorText, const std::string& text)
{
    std::cout << text << std::endl;
    if (errorText)
        *errorText = text;
    return false;
}

// False with the reason when the file is missing, does not parse, or parses to something other
// than an object; who prefixes the message with the calling function's name.
bool loadJson(const std::string& path, rapidjson::Document& doc, const char* who, std::string* errorText)
{
    if (!fileExists(path))
        return fail(errorText, std::string(who) + " - ERROR! Cannot read " + path);
    const std::string text = readFileToString(path);
    std::string error;
    if (!dataExSerialize::parseJson(doc, text, error) || !doc.IsObject())
        return fail(errorText, std::string(who) + " - ERROR! " + path + " is not a JSON object " + error);
    return true;
}

// Null both for a value that is not an object and for a missing name, so callers test one pointer
// instead of two conditions.
const rapidjson::Value* member(const rapidjson::Value& obj, const char* name)
{
    if (!obj.IsObject())
        return nullptr;
    const auto it = obj.FindMember(name);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

// A finite number member; pixel coordinates are far inside the float range.
bool numberMember(const rapidjson::Value& obj, const char* name, float& out)
{
    const rapidjson::Value* v = member(obj, name);
    if (!v || !v->IsNumber())
        return false;
    const double d = v->GetDouble();
    // Values beyond ±1e7 are refused along with NaN and infinities, so the float cast below stays
    // close to the stored double.
    if (!std::isfinite(d) || std::fabs(d) > 1e7)
        return false;
    out = static_cast<float>(d);
    return true;
}

bool positiveIntMember(const rapidjson::Value& obj, const char* name, int32_t& out)
{
    const rapidjson::Value* v = member(obj, name);
    // IsInt rejects fractions and numbers outside the int range, so a size such as 512.5, 0 or -3
    // fails.
    if (!v || !v->IsInt() || v->GetInt() <= 0)
        return false;
    out = v->GetInt();
    return true;
}

// Empty when s is all white space; otherwise the span from the first to the last non-space
// character, so "  arm \n" becomes "arm".
std::string trimmed(const std::string& s)
{
    const char* space = " \t\r\n\f\v";
    const size_t first = s.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// One layout rectangle, already checked, in canvas pixels with the origin at the top-left corner.
struct layoutRegion {
    std::string name;
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
};

struct atlasFrame {
    std::string filename;
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
};

// An atlas whose size and frames have passed readAtlasLayout's checks; width and height are the
// whole atlas in pixels.
struct atlasLayout {
    float width = 0.f;
    float height = 0.f;
    std::vector<atlasFrame> frames;
};

// The whole atlas layout, or false with the reason: positive integer atlas
// sizes, every frame an object with a string "filename" and a "frame" of
// finite numbers with positive "w" and "h".
bool readAtlasLayout(const std::string& path, const char* who, atlasLayout& out, std::string* errorText)
{
    rapidjson::Document doc;
    if (!loadJson(path, doc, who, errorText))
        return false;
    const rapidjson::Value* meta = member(doc, "meta");
    const rapidjson::Value* frames = member(doc, "frames");
    if (!meta || !frames || !meta->IsObject() || !frames->IsArray())
        return fail(errorText, std::string(who) + " - ERROR! No \"meta\" object or \"frames\" array in " + path);
    const rapidjson::Value* size = member(*meta, "size");
    int32_t w = 0, h = 0;
    if (!size || !positiveIntMember(*size, "w", w) || !positiveIntMember(*size, "h", h))
        return fail(errorText, std::string(who) + " - ERROR! The atlas size is not two positive integers");
    out.width = static_cast<float>(w);
    out.height = static_cast<float>(h);
    // Cleared only after the size is accepted; a frame failing later leaves the frames read so
    // far, and callers use the layout only when true is returned.
    out.frames.clear();
    for (const rapidjson::Value& frame : frames->GetArray()) {
        atlasFrame f;
        const rapidjson::Value* name = member(frame, "filename");
        const rapidjson::Value* rect = member(frame, "frame");
        // The index in the error text is the count of frames accepted so far, which is the
        // zero-based index of the failing frame.
        if (!name || !name->IsString() || !rect || !numberMember(*rect, "x", f.x) || !numberMember(*rect, "y", f.y) ||
            !numberMember(*rect, "w", f.w) || !numberMember(*rect, "h", f.h) || f.w <= 0.f || f.h <= 0.f)
            return fail(errorText, std::string(who) + " - ERROR! Frame " + std::to_string(out.frames.size()) +
                                       " is damaged or has no size");
        f.filename.assign(name->GetString(), name->GetStringLength());
        out.frames.push_back(std::move(f));
    }
    return true;
}

} // namespace

fixedBoneTriPackage::fixedBoneTriPackage() = default;
fixedBoneTriPackage::fixedBoneTriPackage(fixedBoneTriPackage&&) noexcept = default;
fixedBoneTriPackage& fixedBoneTriPackage::operator=(fixedBoneTriPackage&&) noexcept = default;
fixedBoneTriPackage::~fixedBoneTriPackage() = default;

namespace meshBoneUtil {

std::vector<namedRegionPosition> readLayoutJson(const std::string& layoutPath, meshGrid& grid,
                                                std::vector<std::string>& unmatched, float scale,
                                                std::string* errorText)
{
    static const char* who = "meshBoneUtil::readLayoutJson()";
    // unmatched and errorText are reset first, so a failing call never leaves the previous call's
    // results behind.
    unmatched.clear();
    if (errorText)
        errorText->clear();
    rapidjson::Document doc;
    if (!loadJson(layoutPath, doc, who, errorText))
        return {};
    const rapidjson::Value* header = member(doc, "header");
    const rapidjson::Value* regionsValue = member(doc, "regions");
    if (!header || !regionsValue || !regionsValue->IsArray()) {
        fail(errorText, std::string(who) + " - ERROR! No \"header\" or \"regions\" array in " + layoutPath);
        return {};
    }
    int32_t canvasW = 0, canvasH = 0;
    if (!positiveIntMember(*header, "canvasWidth", canvasW) || !positiveIntMember(*header, "canvasHeight", canvasH)) {
        fail(errorText, std::string(who) + " - ERROR! The canvas size is not two positive integers");
        return {};
    }
    // A NaN or infinite scale would turn every position into NaN at the final multiply, so it is
    // refused before the regions are read.
    if (!std::isfinite(scale)) {
        fail(errorText, std::string(who) + " - ERROR! The layout scale is not a number");
        return {};
    }

    // Every region is checked before any is used: a damaged file places nothing.
    std::vector<layoutRegion> regions;
    for (const rapidjson::Value& r : regionsValue->GetArray()) {
        layoutRegion region;
        const rapidjson::Value* name = member(r, "name");
        if (!name || !name->IsString() || !numberMember(r, "x", region.x) || !numberMember(r, "y", region.y) ||
            !numberMember(r, "width", region.width) || !numberMember(r, "height", region.height) ||
            region.width <= 0.f || region.height <= 0.f) {
            fail(errorText, std::string(who) + " - ERROR! Region " + std::to_string(regions.size()) +
                                " is damaged or has no size");
            return {};
        }
        region.name = trimmed(std::string(name->GetString(), name->GetStringLength()));
        regions.push_back(std::move(region));
    }

    // y is flipped about the longer canvas side so both axes share one unit
    const float L = static_cast<float>(std::max(canvasW, canvasH));
    // The box of all regions in the flipped space gives layersAspect, the aspect used in the final
    // scaling; region heights are positive, so its denominator is never zero, and it is 1 with no
    // regions.
    glm::vec2 boxMin(std::numeric_limits<float>::max()), boxMax(std::numeric_limits<float>::lowest());
    for (const layoutRegion& r : regions) {
        boxMin = glm::min(boxMin, glm::vec2(r.x, L - r.y - r.height));
        boxMax = glm::max(boxMax, glm::vec2(r.x + r.width, L - r.y));
    }
    const float layersAspect = regions.empty() ? 1.f : (boxMax.x - boxMin.x) / (boxMax.y - boxMin.y);

    std::vector<namedRegionPosition> result;
    glm::vec2 sum(0.f);
    float widthFactor = 0.f;
    bool lastMatched = false;
    for (const layoutRegion& r : regions) {
        // With a 1000×800 canvas L is 1000; a region at x 100, y 50, 200 wide and 100 high gives
        // left 0.1, right 0.3, top 0.95, bottom 0.85 and centre (0.2, 0.9).
        const float left = r.x / L, right = (r.x + r.width) / L;
        const float top = (L - r.y) / L, bottom = (L - r.y - r.height) / L;
        const glm::vec2 c((left + right) * 0.5f, (top + bottom) * 0.5f);
        meshGridEntity* entity = grid.getEntityByName(r.name);
        // After the loop this tells whether the final region in layout order found a texture
        // region, which decides below whether any scaling happens.
        lastMatched = entity != nullptr;
        if (!entity) {
            unmatched.push_back(r.name);
            continue;
        }
        // The region's package at scale 20 is measured against the region's layout width in L
        // units; widthFactor is overwritten at each match, so the value used later is the ratio of
        // the last matched region.
        std::unique_ptr<meshTriPackage> package = entity->buildTriPackage(grid, true);
        package->setScale(20.f, 20.f);
        package->computeFinalPts();
        const auto& box = package->getBoundingBox();
        widthFactor = std::fabs(box.second.x - box.first.x) / std::fabs(right - left);
        result.push_back({r.name, c.x, c.y});
        sum += c;
    }
    if (result.empty())
        return result;

    // Subtracting the mean centre of the matched regions puts their centroid at (0, 0), so the
    // multiplications below scale about that point.
    const glm::vec2 mean = sum / static_cast<float>(result.size());
    for (namedRegionPosition& p : result) {
        p.x -= mean.x;
        p.y -= mean.y;
    }
    std::reverse(result.begin(), result.end());

    // When the last region is unmatched, the centred positions are returned in layout units
    // without scaling.
    if (lastMatched) {
        for (namedRegionPosition& p : result) {
            p.x *= widthFactor;
            p.y *= widthFactor;
        }
        glm::vec2 placedMin(std::numeric_limits<float>::max()), placedMax(std::numeric_limits<float>::lowest());
        for (const namedRegionPosition& p : result) {
            // Every name in result was found in the grid above, so this lookup finds its entity
            // again; each package is moved to its scaled position to measure the box of the whole
            // placement.
            std::unique_ptr<meshTriPackage> package = grid.getEntityByName(p.name)->buildTriPackage(grid, true);
            package->setScale(20.f, 20.f);
            package->setTranslate(glm::vec2(p.x, p.y));
            package->computeFinalPts();
            placedMin = glm::min(placedMin, package->getBoundingBox().first);
            placedMax = glm::max(placedMax, package->getBoundingBox().second);
        }
        const float placedW = placedMax.x - placedMin.x, placedH = placedMax.y - placedMin.y;
        // Regions without triangles place as a point: there is no aspect to keep.
        if (!(placedW > 0.f) || !(placedH > 0.f) || !(widthFactor > 0.f)) {
            fail(errorText, std::string(who) + " - ERROR! The matched texture regions have no area");
            return {};
        }
        // A layout box of aspect 2 placed as a 4×4 box (aspect 1) with scale 1 gives factor 2,
        // which doubles every position about the centre.
        const float factor = layersAspect / (placedW / placedH) * scale;
        for (namedRegionPosition& p : result) {
            p.x *= factor;
            p.y *= factor;
        }
    }
    return result;
}

std::vector<namedRegionPosition> readAtlasJson(const std::string& atlasLayoutPath, meshGrid& grid, bool rename,
                                               std::string* errorText)
{
    static const char* who = "meshBoneUtil::readAtlasJson()";
    if (errorText)
        errorText->clear();
    atlasLayout layout;
    if (!readAtlasLayout(atlasLayoutPath, who, layout, errorText))
        return {};
    // Four trailing characters (the extension) are cut off below, so any name of four characters
    // or fewer is refused before the grid is touched.
    for (const atlasFrame& f : layout.frames) {
        if (f.filename.size() <= 4) {
            fail(errorText, std::string(who) + " - ERROR! The frame file name \"" + f.filename + "\" has no name");
            return {};
        }
    }

    // The centroids are taken once, before any renaming, in grid order.
    std::vector<glm::vec2> centroids;
    for (const meshGridEntity& entity : grid.getEntities()) {
        std::unique_ptr<meshTriPackage> package = entity.buildTriPackage(grid, false);
        centroids.push_back(averagePoint(package->getPts()));
    }

    const float W = layout.width, H = layout.height;
    std::vector<namedRegionPosition> result;
    for (const atlasFrame& f : layout.frames) {
        const std::string name = f.filename.substr(0, f.filename.size() - 4);
        // The frame centre is taken as fractions of the atlas with y pointing up, then the longer
        // axis is stretched by the side ratio. For a 2048×1024 atlas, a frame centred at pixel
        // (1536, 256) gives (0.75, 0.75), and x times 2 gives (1.5, 0.75).
        glm::vec2 c((f.x + f.w * 0.5f) / W, (H - f.y - f.h * 0.5f) / H);
        if (H < W)
            c.x *= W / H;
        else
            c.y *= H / W;
        // A linear search for the closest centroid; ties keep the earlier region. With no regions,
        // nearest stays 0 and the offset is measured from (0, 0).
        size_t nearest = 0;
        float best = std::numeric_limits<float>::max();
        for (size_t i = 0; i < centroids.size(); ++i) {
            const float d = glm::distance(centroids[i], c);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        const glm::vec2 centroid = centroids.empty() ? glm::vec2(0.f) : centroids[nearest];
        // Renaming happens per frame, so a later frame nearest to the same region renames it
        // again; any other region already holding the name first gets a fresh name.
        if (rename && !centroids.empty()) {
            std::vector<meshGridEntity>& entities = grid.getEntities();
            for (size_t i = 0; i < entities.size(); ++i) {
                if (i != nearest && entities[i].getName() == name)
                    entities[i].setName(grid.getUniqueEntityName());
            }
            entities[nearest].setName(name);
        }
        // The offset points from the frame centre to the region's centroid.
        result.push_back({name, centroid.x - c.x, centroid.y - c.y});
    }
    return result;
}

bool processPrivateGridRegionsFromFile(const std::string& atlasLayoutPath, meshGrid& grid, int resolution,
                                       std::string* errorText)
{
    static const char* who = "meshBoneUtil::processPrivateGridRegionsFromFile()";
    if (errorText)
        errorText->clear();
    // Only an empty grid is accepted, which lets the failure paths below restore it by clearing
    // every entity.
    if (!grid.getEntities().empty())
        return fail(errorText, std::string(who) + " - Not an Empty Grid!");
    if (resolution <= 0 || resolution > meshGrid::kMaxResolution)
        return fail(errorText, std::string(who) + " - ERROR! Resolution out of range: " + std::to_string(resolution));
    atlasLayout layout;
    if (!readAtlasLayout(atlasLayoutPath, who, layout, errorText))
        return false;
    const double W = layout.width, H = layout.height;
    for (const atlasFrame& f : layout.frames) {
        // resX grows with the frame width relative to W, times H/W; resY with the frame height
        // relative to H. For a 1024×1024 atlas, resolution 4 and a 256×256 frame, both are
        // round(10·4·0.25) = 10. Values below 2 are raised to 2 when the grid is built.
        const double resX = std::round(10.0 * resolution * f.w * H / (W * W));
        const double resY = std::round(10.0 * resolution * f.h / H);
        if (resX > meshGrid::kMaxResolution || resY > meshGrid::kMaxResolution) {
            grid.getEntities().clear();
            return fail(errorText, std::string(who) + " - ERROR! Frame " + f.filename + " needs too fine a grid");
        }
        meshGridEntity entity(f.filename);
        // Corners are given as atlas fractions with y flipped: the lower-left is (x/W, (H−y−h)/H)
        // and the upper-right is ((x+w)/W, (H−y)/H).
        entity.buildPrivateGrid(grid, std::max(2, static_cast<int32_t>(resX)), std::max(2, static_cast<int32_t>(resY)),
                                glm::vec2(f.x / W, (H - f.y - f.h) / H), glm::vec2((f.x + f.w) / W, (H - f.y) / H));
        if (!grid.addEntity(entity)) {
            // the grid was empty: dropping what was added restores it
            grid.getEntities().clear();
            return fail(errorText, std::string(who) + " - ERROR! Cannot add Grid Entity: " + f.filename);
        }
    }
    return true;
}

void reassignRegionsToMesh(meshBoneComposition* rig, meshGrid& grid, meshDeformMotorManager* deformManager,
                           meshUVMotorManager* spriteSwapManager)
{
    if (!rig)
        return;
    // Names are copied first because the loop adds and removes packages, which would change the
    // list being walked.
    std::vector<std::string> names;
    for (const meshTriPackage* package : rig->getTriPackages()) names.push_back(package->getName());
    // Tag ids change below, so what each bone covers is carried over by name.
    const std::map<meshBone*, std::vector<std::string>> affected = collectBoneAffectedPackages(rig);

    for (const std::string& name : names) {
        // Looked up by name on each pass, because the rig changes under the loop.
        meshTriPackage* old = findTriPackage(rig, name);
        meshGridEntity* entity = grid.getEntityByName(name);
        if (!old || !entity)
            continue;
        std::unique_ptr<meshTriPackage> fresh = entity->buildTriPackage(grid, true);
        if (!fresh)
            continue;
        fresh->setName(name);
        fresh->setStringId(old->getStringId());
        // The new size comes from the raw points before centring and the old size from the final
        // points, so the scale maps one extent onto the other. A fresh region 0.2 wide that
        // replaces a package 40 wide gets x scale 200.
        const auto [newMin, newMax] = fresh->getPtsBoundingBox();
        old->computeFinalPts();
        const auto [oldMin, oldMax] = old->getBoundingBox();
        const glm::vec2 newSize = newMax - newMin;
        const glm::vec2 oldSize = oldMax - oldMin;
        fresh->centerPts();
        // A region one point thin keeps scale 1 on that side instead of an
        // infinite one.
        fresh->setScale(newSize.x > 0.f ? oldSize.x / newSize.x : 1.f, newSize.y > 0.f ? oldSize.y / newSize.y : 1.f);
        fresh->setTranslate((oldMin + oldMax) * 0.5f);
        fresh->setAngle(old->getAngle());
        fresh->computeFinalPts();

        // The rig takes the package over from the unique_ptr, and weights are sized for it before
        // the old package and its motors are removed.
        rig->addTriPackage(fresh.release());
        ensureBoneWeights(rig);
        // The package's motors go with it; nothing shows them any more.
        removeTriPackage(rig, deformManager, spriteSwapManager, old);
    }

    // Each bone's coverage is rebuilt from the names saved before the loop, which now resolve to
    // the fresh packages.
    const std::vector<meshBone*> bones = rig->getAllBones();
    for (meshBone* bone : bones) {
        const auto found = affected.find(bone);
        if (found == affected.end())
            continue;
        std::vector<meshTriPackage*> packages;
        for (const std::string& name : found->second)
            if (meshTriPackage* package = findTriPackage(rig, name))
                packages.push_back(package);
        setBoneAffectedPackages(rig, bone, packages);
    }

    ensureBoneWeights(rig);
    // Every bone is then weighted automatically over its packages, which replaces its earlier
    // weights: 20 smoothing passes, weight 1, half-width 1.2 and smoothing factor 0.5.
    for (meshBone* bone : bones) autoWeightBone(bone, 20, getBoneAffectedPackages(rig, bone), 1.f, 1.2f, 0.5f);
}

fixedBoneTriPackage createFixedBoneTriPackage(const std::string& regionName, const std::string& packageName,
                                              meshGrid& grid, meshBone* parent, meshBoneComposition* rig,
                                              const glm::vec2& scale, const glm::vec2& translation, int boneCount,
                                              bool horizontal, bool forward)
{
    const char* who = "meshBoneUtil::createFixedBoneTriPackage()";
    // Every failure returns this default-built result, so both members are empty.
    fixedBoneTriPackage result;
    meshGridEntity* entity = grid.getEntityByName(regionName);
    if (!entity) {
        std::cout << who << " - ERROR! Invalid string_id: " << regionName << std::endl;
        return result;
    }
    std::unique_ptr<meshTriPackage> package = entity->buildTriPackage(grid, true);
    // A package that was built is released by its unique_ptr when the call returns here without a
    // rig.
    if (!package || !rig) {
        std::cout << who << " - ERROR! Could not create bone chain!" << std::endl;
        return result;
    }
    package->setName(packageName);
    package->setStringId(regionName);
    package->setScale(scale.x, scale.y);
    package->setTranslate(translation);
    package->computeFinalPts();

    std::vector<meshBone*> bones = addBoneChain(boneCount, rig, parent);
    if (bones.empty()) {
        std::cout << who << " - ERROR! Could not create bone chain!" << std::endl;
        // The package is discarded here too, so the result stays empty.
        return result;
    }
    // The package is fitted along the new bones before their tag ids are recorded as its fixed
    // bones.
    fitTriPackageToCurve(package.get(), rig, bones, horizontal, forward);
    for (const meshBone* bone : bones) package->getFixedBoneIds().push_back(bone->getTagId());
    result.package = std::move(package);
    result.bones = std::move(bones);
    return result;
}

} // namespace meshBoneUtil

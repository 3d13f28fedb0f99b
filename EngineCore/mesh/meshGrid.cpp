/*
 * Builds and edits a 2D triangle mesh: generateGrid lays res_x by res_y points over the unit
 * square in rows, with two triangles per cell. Later calls stretch the points to an image's
 * aspect, refit them to a box, split triangles into quarters or drop unused points. Named regions
 * (meshGridEntity) hold triangles keyed by their index in this grid, so region contents depend on
 * triangle and point numbering; compactPts re-keys them after renumbering points. Point queries
 * find triangles at or near a position, and meshGridCornerIndex answers neighbour lookups from a
 * per-point table. dataWrite and dataRead store everything as JSON, and dataRead starts from the
 * default grid so missing keys fall back to it.
 */
#include "EngineCore/mesh/meshGrid.h"

#include "EngineCore/animation/geometryUtil.h"
#include "platform/image/appleImage.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <tuple>

namespace {

// The one lock of isTriInEntity, shared by every grid.
std::mutex& entityScanMutex()
{
    // A function-local static built on first use. Every grid's isTriInEntity takes it, so calls on
    // different grids also wait for each other.
    static std::mutex m;
    return m;
}

// Corners are compared in stored order, so (1,2,3) and (2,3,1) are different keys.
struct cornerKey {
    int32_t a, b, c;
    bool operator==(const cornerKey& o) const { return a == o.a && b == o.b && c == o.c; }
};

struct cornerKeyHash {
    size_t operator()(const cornerKey& k) const
    {
        // splitmix64 finaliser over the packed corners
        uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(k.a)) << 32) ^ static_cast<uint32_t>(k.b);
        // c enters through a multiply, so it changes bits across the whole word, not only the low
        // half that b shares with it.
        h ^= static_cast<uint64_t>(static_cast<uint32_t>(k.c)) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

using cornerLookup = std::unordered_map<cornerKey, int32_t, cornerKeyHash>;

} // namespace

meshGrid::meshGrid() = default;

// An out-of-range resolution leaves the grid with no points or triangles.
meshGrid::meshGrid(int32_t res_xIn, int32_t res_yIn) : res_x(res_xIn), res_y(res_yIn)
{
    generateGrid();
}

meshGrid::~meshGrid() = default;

// The base is default-constructed rather than copied; copyFrom then copies each listed member,
// name and type included.
meshGrid::meshGrid(const meshGrid& other) : dataNode()
{
    copyFrom(other);
}

meshGrid& meshGrid::operator=(const meshGrid& other)
{
    if (this != &other) {
        copyFrom(other);
    }
    return *this;
}

// Members are copied one by one, so a member left off this list is lost by copying.
void meshGrid::copyFrom(const meshGrid& other)
{
    name = other.name;
    type = other.type;
    res_x = other.res_x;
    res_y = other.res_y;
    pts = other.pts;
    tris = other.tris;
    entities = other.entities;
    texture_filename = other.texture_filename;
    texture_folder = other.texture_folder;
    image_width = other.image_width;
    image_height = other.image_height;
    appliedAspect = other.appliedAspect;
}

void meshGrid::generateGrid()
{
    pts.clear();
    tris.clear();
    // Reset because the fresh points are unstretched; applyAspectToPts divides by this value.
    appliedAspect = glm::vec2(1.f, 1.f);
    // Both checks come after clearing, so a rejected resolution leaves an empty grid.
    if (res_x < 2 || res_y < 2) {
        std::cout << "ERROR! meshGrid::generateGrid() - res_x < 2 || res_y < 2 !" << std::endl;
        return;
    }
    if (res_x > kMaxResolution || res_y > kMaxResolution) {
        std::cout << "ERROR! meshGrid::generateGrid() - res_x or res_y above " << kMaxResolution << " !" << std::endl;
        return;
    }
    // The first and last points land on 0 and 1: res_x 3 gives dx 0.5 and x values 0, 0.5 and 1.
    const float dx = 1.f / static_cast<float>(res_x - 1);
    const float dy = 1.f / static_cast<float>(res_y - 1);
    pts.reserve(static_cast<size_t>(res_x) * static_cast<size_t>(res_y));
    // Row-major: the point at row i, column j has index i*res_x + j.
    for (int32_t i = 0; i < res_y; ++i) {
        for (int32_t j = 0; j < res_x; ++j) {
            pts.emplace_back(static_cast<float>(j) * dx, static_cast<float>(i) * dy);
        }
    }
    tris.reserve(2 * static_cast<size_t>(res_x - 1) * static_cast<size_t>(res_y - 1));
    for (int32_t r = 0; r < res_y - 1; ++r) {
        for (int32_t b = 0; b < res_x - 1; ++b) {
            // c is the cell's lower-left point. With res_x 3, cell (0,0) gives c 0 and triangles
            // (0,1,3) and (3,1,4), split along the 1–3 diagonal, for 2*(res_x-1)*(res_y-1)
            // triangles in all.
            const int32_t c = r * res_x + b;
            tris.emplace_back(c, c + 1, c + res_x);
            tris.emplace_back(c + res_x, c + 1, c + res_x + 1);
        }
    }
}

// Regions are left as they were even though triangle numbering restarts.
void meshGrid::setResolution(int32_t res_xIn, int32_t res_yIn)
{
    res_x = res_xIn;
    res_y = res_yIn;
    generateGrid();
}

std::string meshGrid::getTextureFilename(bool withFolder) const
{
    // Folder "tex" and file "a.png" give "tex/a.png"; an empty folder or withFolder false gives
    // the bare file name.
    if (!withFolder || texture_folder.empty()) {
        return texture_filename;
    }
    return texture_folder + "/" + texture_filename;
}

void meshGrid::readImageSize(bool withFolder)
{
    int w = 0;
    int h = 0;
    // Only the dimensions are kept; the pixel buffer is released at once.
    unsigned char* pixels = loadAppleImage(getTextureFilename(withFolder), w, h);
    std::free(pixels);
    image_width = w;
    image_height = h;
}

void meshGrid::applyAspectToPts()
{
    // An unknown image size leaves the points untouched.
    if (image_width == 0 || image_height == 0) {
        return;
    }
    const glm::vec2 target = getAspectScale(1.f);
    // Dividing by the aspect already applied keeps repeat calls from compounding. An image of
    // 200x100 on a fresh grid gives target (2,1) and factor (2,1), so x spans 0 to 2. A second
    // call finds factor (1,1) and returns.
    const glm::vec2 factor = target / appliedAspect;
    if (factor == glm::vec2(1.f, 1.f)) {
        return;
    }
    for (auto& p : pts) {
        p *= factor;
    }
    appliedAspect = target;
}

// The size must be read first, since the stretch is computed from it.
void meshGrid::loadImageSize(bool withFolder)
{
    readImageSize(withFolder);
    applyAspectToPts();
}

glm::vec2 meshGrid::getAspectScale(float selector) const
{
    // Zero in either dimension means the size is unknown, so the scale is neutral.
    if (image_width == 0 || image_height == 0) {
        return glm::vec2(1.f, 1.f);
    }
    const float w = static_cast<float>(image_width);
    const float h = static_cast<float>(image_height);
    // The longer side gets the ratio; a nonzero selector gives the ratio and zero gives its
    // reciprocal. 200x100 gives (2,1) or (0.5,1), and 100x200 gives (1,2) or (1,0.5). A square
    // image takes the second branch and gives (1,1) either way.
    if (image_width > image_height) {
        return selector != 0.f ? glm::vec2(w / h, 1.f) : glm::vec2(h / w, 1.f);
    }
    return selector != 0.f ? glm::vec2(1.f, h / w) : glm::vec2(1.f, w / h);
}

void meshGrid::fitPtsToBox(const glm::vec2& boxMin, const glm::vec2& boxMax)
{
    if (pts.empty()) {
        return;
    }
    // The bounding box is mapped onto the target box: x spanning 0 to 2 into 0 to 1 sends x = 1 to
    // 0.5.
    auto bounds = getPointsBounds(pts);
    glm::vec2 span = bounds.second - bounds.first;
    // a flat point set keeps its place along the flat axis instead of dividing by 0
    if (span.x == 0.f) {
        span.x = 1.f;
    }
    if (span.y == 0.f) {
        span.y = 1.f;
    }
    for (auto& p : pts) {
        p = boxMin + (p - bounds.first) / span * (boxMax - boxMin);
    }
}

// Corners must match in stored order, so a rotated triangle is not found. The first match wins,
// and -1 means none.
int32_t meshGrid::findTri(int32_t a, int32_t b, int32_t c) const
{
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        if (t.indices[0] == a && t.indices[1] == b && t.indices[2] == c) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Every corner must index an existing point before pts is read through it.
bool meshGrid::triCornersValid(const meshGridTri& tri) const
{
    for (int k = 0; k < 3; ++k) {
        if (tri.indices[k] < 0 || static_cast<size_t>(tri.indices[k]) >= pts.size()) {
            return false;
        }
    }
    return true;
}

// scale grows or shrinks each triangle about its centroid before the test: 1 tests the triangle
// itself, and below 1 leaves gaps between neighbours. The lowest-index active hit is returned.
int32_t meshGrid::getTriAtPoint(const glm::vec2& p, float scale) const
{
    std::vector<glm::vec2> corners(3);
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        if (!t.active || !triCornersValid(t)) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            corners[k] = pts[static_cast<size_t>(t.indices[k])];
        }
        const glm::vec2 m = averagePoint(corners);
        for (auto& c : corners) {
            c = m + (c - m) * scale;
        }
        if (pointInPolygon(p, corners)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Inactive triangles are included. A triangle counts when any corner is within radius (boundary
// included) or p lies inside it; the set gives unique ascending indices.
std::set<int32_t> meshGrid::getTrisNearPoint(const glm::vec2& p, float radius) const
{
    std::set<int32_t> found;
    std::vector<glm::vec2> corners(3);
    // Squared distances are compared, so no square root is needed.
    const float r2 = radius * radius;
    for (size_t i = 0; i < tris.size(); ++i) {
        const auto& t = tris[i];
        if (!triCornersValid(t)) {
            continue;
        }
        bool near = false;
        for (int k = 0; k < 3; ++k) {
            corners[k] = pts[static_cast<size_t>(t.indices[k])];
            const glm::vec2 d = corners[k] - p;
            near = near || (d.x * d.x + d.y * d.y <= r2);
        }
        if (near || pointInPolygon(p, corners)) {
            found.insert(static_cast<int32_t>(i));
        }
    }
    return found;
}

// Found per corner of t, in triangle order. A neighbour sharing two corners is listed twice, and a
// t out of range gives an empty list.
std::vector<int32_t> meshGrid::getAdjacentTris(int32_t t, bool wantActive) const
{
    std::vector<int32_t> result;
    result.reserve(1000);
    if (t < 0 || static_cast<size_t>(t) >= tris.size()) {
        return result;
    }
    const meshGridTri& src = tris[static_cast<size_t>(t)];
    for (int k = 0; k < 3; ++k) {
        const int32_t corner = src.indices[k];
        for (size_t i = 0; i < tris.size(); ++i) {
            if (static_cast<int32_t>(i) == t || tris[i].active != wantActive) {
                continue;
            }
            for (int m = 0; m < 3; ++m) {
                if (tris[i].indices[m] == corner) {
                    result.push_back(static_cast<int32_t>(i));
                }
            }
        }
    }
    return result;
}

bool meshGrid::isTriInEntity(int32_t index) const
{
    // The lock is held for the whole scan over this grid's regions.
    std::lock_guard<std::mutex> lock(entityScanMutex());
    for (const auto& e : entities) {
        if (e.hasTri(index)) {
            return true;
        }
    }
    return false;
}

// ---- Regions ------------------------------------------------------------------

void meshGrid::generateEntities()
{
    // Regions are rebuilt from scratch, so earlier regions and their names are discarded.
    entities.clear();
    const meshGridCornerIndex index(*this);
    // A triangle already in a region of this pass is what isTriInEntity would
    // report; the flags answer it without a scan over the regions.
    std::vector<char> taken(tris.size(), 0);
    // Each region is seeded from the lowest-index active triangle not yet taken, so regions come
    // out ordered by their lowest triangle.
    for (size_t i = 0; i < tris.size(); ++i) {
        if (!tris[i].active || taken[i]) {
            continue;
        }
        meshGridEntity region;
        region.floodFill(*this, static_cast<int32_t>(i), index, taken);
        entities.push_back(std::move(region));
    }
    // Names are given only after every region exists.
    nameUnnamedEntities();
}

void meshGrid::nameUnnamedEntities()
{
    for (auto& e : entities) {
        // getUniqueEntityName rescans each time, so names given earlier in this loop are seen and
        // skipped.
        if (e.getName().empty()) {
            e.setName(getUniqueEntityName());
        }
    }
}

std::string meshGrid::getUniqueEntityName() const
{
    std::set<std::string> used;
    for (const auto& e : entities) {
        used.insert(e.getName());
    }
    // The smallest free number wins: with TextureMesh0 and TextureMesh2 taken, the result is
    // TextureMesh1.
    for (size_t n = 0;; ++n) {
        std::string candidate = "TextureMesh" + std::to_string(n);
        if (!used.count(candidate)) {
            return candidate;
        }
    }
}

bool meshGrid::addEntity(const meshGridEntity& entity)
{
    // An empty name is rejected too, once any region already has an empty name.
    if (countEntitiesWithName(entity.getName()) > 0) {
        return false;
    }
    entities.push_back(entity);
    return true;
}

meshGridEntity* meshGrid::getEntityByName(const std::string& name)
{
    for (auto& e : entities) {
        if (e.getName() == name) {
            return &e;
        }
    }
    return nullptr;
}

int32_t meshGrid::countEntitiesWithName(const std::string& name) const
{
    int32_t count = 0;
    for (const auto& e : entities) {
        if (e.getName() == name) {
            ++count;
        }
    }
    return count;
}

bool meshGrid::isEntityUnique(const meshGridEntity& entity) const
{
    for (const auto& r : entities) {
        // Regions on private grids are never compared, and only regions of equal size can match.
        // Two empty regions count as duplicates.
        if (entity.hasPrivateGrid() || r.hasPrivateGrid() || entity.tris.size() != r.tris.size()) {
            continue;
        }
        if (entity.tris.empty()) {
            return false;
        }
        bool match = true;
        for (const auto& entry : entity.tris) {
            auto found = r.tris.find(entry.first);
            if (found == r.tris.end() || !found->second.sameCorners(entry.second)) {
                match = false;
                break;
            }
        }
        if (match) {
            return false;
        }
    }
    return true;
}

std::string meshGrid::makeEdgeKey(int32_t a, int32_t b)
{
    // Order matters: (3,7) gives "3,7" and (7,3) gives "7,3", which is why findEdgeMidpoint tries
    // both.
    return std::to_string(a) + "," + std::to_string(b);
}

int32_t meshGrid::findEdgeMidpoint(int32_t a, int32_t b, const std::unordered_map<std::string, int32_t>& edgeMap)
{
    auto found = edgeMap.find(makeEdgeKey(a, b));
    if (found != edgeMap.end()) {
        return found->second;
    }
    found = edgeMap.find(makeEdgeKey(b, a));
    if (found != edgeMap.end()) {
        return found->second;
    }
    return -1;
}

std::map<int32_t, meshGridTri> meshGrid::subdivideTris(const std::vector<int32_t>& list)
{
    std::vector<bool> listed(tris.size(), false);
    std::vector<meshGridTri> selected;
    selected.reserve(list.size());
    for (int32_t index : list) {
        // Duplicate and out-of-range indices are skipped, so each triangle is split at most once.
        if (index < 0 || static_cast<size_t>(index) >= tris.size() || listed[static_cast<size_t>(index)]) {
            continue;
        }
        listed[static_cast<size_t>(index)] = true;
        selected.push_back(tris[static_cast<size_t>(index)]);
    }
    std::vector<meshGridTri> kept;
    kept.reserve(tris.size() - selected.size() + selected.size() * 4);
    // Unlisted triangles keep their relative order but move down. Every index after the first
    // removed triangle changes, including those held by regions.
    for (size_t i = 0; i < tris.size(); ++i) {
        if (!listed[i]) {
            kept.push_back(tris[i]);
        }
    }
    std::cout << "Removing: " << (tris.size() - kept.size()) << " triangles." << std::endl;
    tris.swap(kept);

    std::map<int32_t, meshGridTri> result;
    // The table lives for this call, so selected triangles sharing an edge share one midpoint
    // point.
    std::unordered_map<std::string, int32_t> edgeMap;
    edgeMap.reserve(selected.size() * 3);
    for (const meshGridTri& t : selected) {
        if (!triCornersValid(t)) {
            // a triangle naming points that do not exist cannot be split; it is
            // kept whole so nothing is lost
            std::cout << "ERROR! meshGrid::subdivideTris() - triangle corners out of range, kept whole." << std::endl;
            // The key is the index the triangle gets in tris from the push_back below.
            result[static_cast<int32_t>(tris.size())] = t;
            tris.push_back(t);
            continue;
        }
        const int32_t i0 = t.indices[0];
        const int32_t i1 = t.indices[1];
        const int32_t i2 = t.indices[2];
        const int32_t edges[3][2] = {{i0, i1}, {i1, i2}, {i0, i2}};
        for (const auto& e : edges) {
            // Midpoints are appended, so existing points never move or vanish.
            if (findEdgeMidpoint(e[0], e[1], edgeMap) < 0) {
                const glm::vec2 mid = (pts[static_cast<size_t>(e[0])] + pts[static_cast<size_t>(e[1])]) * 0.5f;
                pts.push_back(mid);
                edgeMap[makeEdgeKey(e[0], e[1])] = static_cast<int32_t>(pts.size() - 1);
            }
        }
        const int32_t m01 = findEdgeMidpoint(i0, i1, edgeMap);
        const int32_t m12 = findEdgeMidpoint(i1, i2, edgeMap);
        const int32_t m02 = findEdgeMidpoint(i0, i2, edgeMap);
        // Three corner quarters plus the middle one. (0,1,2) with new points 9, 10 and 11 for
        // edges 0–1, 1–2 and 0–2 gives (0,9,11), (9,1,10), (9,10,11) and (11,10,2).
        const meshGridTri quarters[4] = {meshGridTri(i0, m01, m02), meshGridTri(m01, i1, m12),
                                         meshGridTri(m01, m12, m02), meshGridTri(m02, m12, i2)};
        for (const auto& q : quarters) {
            // The returned map's keys are the new triangle indices.
            result[static_cast<int32_t>(tris.size())] = q;
            tris.push_back(q);
        }
    }
    return result;
}

namespace {

// New index of an old point, -1 when the point was dropped or never existed.
int32_t mapPoint(const std::vector<int32_t>& pointMap, int32_t old)
{
    // Covers negative corners and corners beyond the old point list.
    return (old >= 0 && static_cast<size_t>(old) < pointMap.size()) ? pointMap[static_cast<size_t>(old)] : -1;
}

void rekeyEntity(meshGridEntity& entity, const std::vector<int32_t>& pointMap, const cornerLookup& triLookup)
{
    // The new map replaces the old one, so old triangle-index keys are discarded.
    std::map<int32_t, meshGridTri> rekeyed;
    for (const auto& entry : entity.getTris()) {
        const meshGridTri& old = entry.second;
        const cornerKey key{mapPoint(pointMap, old.indices[0]), mapPoint(pointMap, old.indices[1]),
                            mapPoint(pointMap, old.indices[2])};
        // A corner mapped to -1 can name no triangle, so the lookup is skipped.
        auto found = (key.a >= 0 && key.b >= 0 && key.c >= 0) ? triLookup.find(key) : triLookup.end();
        if (found == triLookup.end()) {
            // names no triangle of the grid: nothing to keep it on
            continue;
        }
        // If two entries land on the same triangle, emplace keeps the first and drops the later
        // one. The old entry's active flag is carried over.
        rekeyed.emplace(std::piecewise_construct, std::forward_as_tuple(found->second),
                        std::forward_as_tuple(key.a, key.b, key.c, old.active));
    }
    entity.getTris().swap(rekeyed);
}

} // namespace

void meshGrid::compactPts(meshGridEntity* extraEntity)
{
    // old point index -> new index, -1 for points no triangle uses; corners
    // outside the point list name no point and become -1
    std::vector<char> used(pts.size(), 0);
    // Marks each point named by an in-range corner of any triangle.
    for (const auto& t : tris) {
        for (int k = 0; k < 3; ++k) {
            if (t.indices[k] >= 0 && static_cast<size_t>(t.indices[k]) < pts.size()) {
                used[static_cast<size_t>(t.indices[k])] = 1;
            }
        }
    }
    std::vector<int32_t> pointMap(pts.size(), -1);
    std::vector<glm::vec2> newPts;
    newPts.reserve(pts.size());
    // Kept points keep their order: with 5 points and 1 and 3 unused, the map is 0→0, 2→1, 4→2.
    for (size_t old = 0; old < pts.size(); ++old) {
        if (used[old]) {
            pointMap[old] = static_cast<int32_t>(newPts.size());
            newPts.push_back(pts[old]);
        }
    }
    pts.swap(newPts);
    for (auto& t : tris) {
        for (int k = 0; k < 3; ++k) {
            // Corners that were out of range become -1, so they stay out of range.
            t.indices[k] = mapPoint(pointMap, t.indices[k]);
        }
    }
    // findTri of the rewritten corners for every region entry, through a table
    // of first occurrences instead of a scan per entry
    cornerLookup triLookup;
    triLookup.reserve(tris.size());
    for (size_t i = 0; i < tris.size(); ++i) {
        // emplace keeps the first triangle for duplicate corner sets, the same one findTri would
        // return.
        triLookup.emplace(cornerKey{tris[i].indices[0], tris[i].indices[1], tris[i].indices[2]}, static_cast<int32_t>(i));
    }
    bool extraInList = false;
    for (auto& e : entities) {
        // This is set before the private-grid skip, so an extraEntity that sits in the list on a
        // private grid is not re-keyed below either.
        extraInList = extraInList || &e == extraEntity;
        // a region on a private grid keys into that grid, not this one
        if (e.hasPrivateGrid() || e.getUsePrivateGrid()) {
            continue;
        }
        rekeyEntity(e, pointMap, triLookup);
    }
    // extraEntity is re-keyed once, whether or not it is also in the list.
    if (extraEntity && !extraInList) {
        rekeyEntity(*extraEntity, pointMap, triLookup);
    }
}

// ---- Corner index -------------------------------------------------------------

meshGridCornerIndex::meshGridCornerIndex(const meshGrid& grid) : tris(grid.getTris())
{
    // One slot per point. Corners outside the point list go to byOtherIndex, so trisAt still
    // answers for -1 and similar values.
    byPoint.resize(grid.getPts().size());
    for (size_t i = 0; i < tris.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const int32_t c = tris[i].indices[k];
            if (c >= 0 && static_cast<size_t>(c) < byPoint.size()) {
                // Triangles are pushed in ascending order; a triangle repeating a corner is pushed
                // once per occurrence.
                byPoint[static_cast<size_t>(c)].push_back(static_cast<int32_t>(i));
            } else {
                byOtherIndex[c].push_back(static_cast<int32_t>(i));
            }
        }
    }
}

const std::vector<int32_t>& meshGridCornerIndex::trisAt(int32_t point) const
{
    if (point >= 0 && static_cast<size_t>(point) < byPoint.size()) {
        return byPoint[static_cast<size_t>(point)];
    }
    auto found = byOtherIndex.find(point);
    // Unknown points get the shared empty list none.
    return found == byOtherIndex.end() ? none : found->second;
}

void meshGridCornerIndex::appendAdjacentTris(int32_t t, bool wantActive, std::vector<int32_t>& out) const
{
    // out is appended to, never cleared.
    if (t < 0 || static_cast<size_t>(t) >= tris.size()) {
        return;
    }
    const meshGridTri& src = tris[static_cast<size_t>(t)];
    for (int k = 0; k < 3; ++k) {
        // ascending triangle order, a triangle listed once per corner on the point,
        // exactly as the scan over all triangles finds them
        for (int32_t i : trisAt(src.indices[k])) {
            if (i != t && tris[static_cast<size_t>(i)].active == wantActive) {
                out.push_back(i);
            }
        }
    }
}

// ---- JSON ------------------------------------------------------------------------

void meshGrid::dataPrepareWrite(rapidjson::Document& doc)
{
    // The fixed name and type overwrite whatever was set before.
    setName("Mesh Grid");
    setType("meshGrid");
    for (auto& t : tris) {
        // Children are prepared here, before dataWrite writes them.
        dataExSerialize::prepareNodeWrite(&t, doc);
    }
    for (auto& e : entities) {
        dataExSerialize::prepareNodeWrite(&e, doc);
    }
}

void meshGrid::dataWrite(rapidjson::Document& doc)
{
    using namespace dataExSerialize;
    // texture_folder and appliedAspect are not written; dataRead derives appliedAspect from the
    // saved image size.
    writeInt(doc, jsonValue, "res_x", res_x);
    writeInt(doc, jsonValue, "res_y", res_y);
    writeInt(doc, jsonValue, "image_width", image_width);
    writeInt(doc, jsonValue, "image_height", image_height);
    std::vector<dataNode*> triNodes;
    triNodes.reserve(tris.size());
    for (auto& t : tris) {
        triNodes.push_back(&t);
    }
    writeNodeArray(doc, jsonValue, "grid_tris", triNodes);
    std::vector<dataNode*> entityNodes;
    entityNodes.reserve(entities.size());
    for (auto& e : entities) {
        entityNodes.push_back(&e);
    }
    writeNodeArray(doc, jsonValue, "grid_entities", entityNodes);
    writeGlmVec2Array(doc, jsonValue, "grid_pts", pts);
    writeString(doc, jsonValue, "texture_filename", texture_filename);
}

void meshGrid::dataRead(rapidjson::Document& doc, const rapidjson::Value& value)
{
    using namespace dataExSerialize;
    res_x = readInt(value, "res_x");
    res_y = readInt(value, "res_y");
    image_width = readInt(value, "image_width");
    image_height = readInt(value, "image_height");
    if (image_width < 0 || image_height < 0) {
        std::cout << "ERROR! meshGrid::dataRead() - negative image size, taken as unknown" << std::endl;
        image_width = 0;
        image_height = 0;
    }
    // The default grid is built from the saved resolution. Triangle or point keys that are missing
    // or of the wrong kind leave the defaults in place.
    generateGrid();
    const bool isObject = value.IsObject();
    if (isObject && value.HasMember("grid_tris")) {
        const rapidjson::Value& array = value["grid_tris"];
        if (array.IsArray()) {
            // Saved triangles replace the defaults entirely; their corners are not checked until
            // the count below.
            tris.clear();
            tris.reserve(array.Size());
            for (const auto& element : array.GetArray()) {
                meshGridTri t;
                t.dataRead(doc, element);
                tris.push_back(t);
            }
        } else {
            std::cout << "ERROR! meshGrid::dataRead() - grid_tris is not an array, ignored" << std::endl;
        }
    }
    if (isObject && value.HasMember("grid_entities")) {
        const rapidjson::Value& array = value["grid_entities"];
        if (array.IsArray()) {
            entities.clear();
            entities.reserve(array.Size());
            for (const auto& element : array.GetArray()) {
                meshGridEntity e;
                e.dataRead(doc, element);
                entities.push_back(std::move(e));
            }
        } else {
            std::cout << "ERROR! meshGrid::dataRead() - grid_entities is not an array, ignored" << std::endl;
        }
    }
    // Without saved points the regenerated grid's points stay, so the
    // triangles keep naming points that exist.
    std::vector<glm::vec2> savedPts = readGlmVec2Array(value, "grid_pts");
    // The points read above are used only when the key is present and holds an array.
    if (isObject && value.HasMember("grid_pts") && value["grid_pts"].IsArray()) {
        pts = std::move(savedPts);
        // saved points already carry the stretch of the saved image size
        appliedAspect = getAspectScale(1.f);
    }
    texture_filename = readString(value, "texture_filename");

    // Triangles with corners out of range are only counted and reported, not removed.
    size_t broken = 0;
    for (const auto& t : tris) {
        broken += triCornersValid(t) ? 0 : 1;
    }
    if (broken > 0) {
        std::cout << "WARNING! meshGrid::dataRead() - " << broken
                  << " triangles name points outside the grid and are ignored by the mesh tools" << std::endl;
    }
}

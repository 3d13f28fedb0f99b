#include "EngineCore/mesh/QuadTreeUtils.h"

#include <algorithm>
#include <cmath>

namespace QuadTreeUtils {

Rectangle::Rectangle(float xIn, float yIn, float widthIn, float heightIn)
    : x(xIn), y(yIn), width(widthIn), height(heightIn)
{
}

Rectangle::Rectangle(float xIn, float yIn, const glm::vec2& size) : x(xIn), y(yIn), width(size.x), height(size.y)
{
}

Rectangle::Rectangle(const glm::vec2& pos, float widthIn, float heightIn)
    : x(pos.x), y(pos.y), width(widthIn), height(heightIn)
{
}

Rectangle::Rectangle(const glm::vec2& pos, const glm::vec2& size) : x(pos.x), y(pos.y), width(size.x), height(size.y)
{
}

void Rectangle::setPos(const glm::vec2& pos)
{
    x = pos.x;
    y = pos.y;
}

void Rectangle::setSize(const glm::vec2& size)
{
    width = size.x;
    height = size.y;
}

bool Rectangle::intersects(const Rectangle& other) const
{
    return other.x < x + width && x < other.x + other.width && other.y < y + height && y < other.y + other.height;
}

bool Rectangle::isInside(const Rectangle& other) const
{
    return x >= other.x && other.x + other.width >= x + width && y >= other.y && other.y + other.height >= y + height;
}

Entity::Entity(const Rectangle& boundsIn) : bounds(boundsIn) {}

QuadTree::QuadTree(int32_t levelIn, const Rectangle& boundsIn) : level(levelIn), bounds(boundsIn) {}

QuadTree::~QuadTree()
{
    clear();
}

int32_t QuadTree::getIndex(const Rectangle& r) const
{
    const float vm = bounds.x + bounds.width * 0.5f;
    const float hm = bounds.y + bounds.height * 0.5f;
    if (r.x + r.width < vm) {
        if (r.y + r.height < hm) {
            return 1;
        }
        if (r.y > hm) {
            return 2;
        }
        return -1;
    }
    if (r.x > vm) {
        if (r.y + r.height < hm) {
            return 0;
        }
        if (r.y > hm) {
            return 3;
        }
    }
    return -1;
}

void QuadTree::split()
{
    const float hw = bounds.width * 0.5f;
    const float hh = bounds.height * 0.5f;
    const float x = bounds.x;
    const float y = bounds.y;
    nodes.clear();
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x + hw, y, hw, hh)));
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x, y, hw, hh)));
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x, y + hh, hw, hh)));
    nodes.push_back(std::make_shared<QuadTree>(level + 1, Rectangle(x + hw, y + hh, hw, hh)));
    for (auto& node : nodes) {
        node->levelLimit = levelLimit;
    }
}

void QuadTree::insert(const std::shared_ptr<Entity>& entity)
{
    if (!entity) {
        return;
    }
    QuadTree* node = this;
    while (node->hasNodes()) {
        const int32_t index = node->getIndex(entity->bounds);
        if (index < 0) {
            break;
        }
        node = node->nodes[index].get();
    }

    node->addObject(entity);
    if (node->objects.size() <= maxObjects || node->level > node->levelLimit) {
        return;
    }
    if (!node->hasNodes()) {
        node->split();
    }

    size_t i = 0;
    while (i < node->objects.size()) {
        std::shared_ptr<Entity> held = node->objects[i].lock();
        if (!held) {
            // The owner dropped it; nothing can find it any more.
            node->eraseObject(i);
            continue;
        }
        const int32_t index = node->getIndex(held->bounds);
        if (index < 0) {
            ++i;
            continue;
        }
        node->eraseObject(i);
        node->nodes[index]->insert(held);
    }
}

void QuadTree::build(const std::vector<std::shared_ptr<Entity>>& entities)
{
    clear();
    std::vector<int32_t> order;
    order.reserve(entities.size());
    for (size_t i = 0; i < entities.size(); ++i) {
        if (entities[i]) {
            order.push_back(static_cast<int32_t>(i));
        }
    }
    // Leaves of up to about leafTarget entities: a leaf's y index keeps its
    // queries short, while each level more costs every query a node visit
    // (measured: deeper trees answer no faster).
    constexpr double leafTarget = 256.0 * maxObjects;
    levelLimit = maxLevel;
    // Nodes of level levelLimit + 1 are the deepest: 4^(levelLimit + 1 - level) of them.
    double leaves = std::pow(4.0, levelLimit + 1 - level);
    while (leaves * leafTarget < static_cast<double>(order.size()) && levelLimit < 30) {
        ++levelLimit;
        leaves *= 4.0;
    }
    std::vector<int32_t> scratch(order.size());
    buildNode(entities, order.data(), order.data() + order.size(), scratch.data());
}

// One node of build() over entities[first..last): the order entities reach a
// node is the order insert() would add them in, and a node splits exactly when
// insert() would split it (a ninth entity, level within the limit), so each
// node ends with the same entities in the same order.
void QuadTree::buildNode(const std::vector<std::shared_ptr<Entity>>& entities, int32_t* first, int32_t* last,
                         int32_t* scratch)
{
    const size_t count = static_cast<size_t>(last - first);
    if (count <= maxObjects || level > levelLimit) {
        holdObjects(entities, first, last);
        return;
    }
    split();
    // Stable counting sort by quadrant; straddlers (-1) go last.
    size_t bucketStart[6] = {0, 0, 0, 0, 0, 0};
    for (int32_t* it = first; it != last; ++it) {
        const int32_t index = getIndex(entities[*it]->bounds);
        scratch[it - first] = index;
        ++bucketStart[(index < 0 ? 4 : index) + 1];
    }
    for (int k = 1; k < 6; ++k) {
        bucketStart[k] += bucketStart[k - 1];
    }
    size_t fill[5] = {bucketStart[0], bucketStart[1], bucketStart[2], bucketStart[3], bucketStart[4]};
    std::vector<int32_t> sorted(count);
    for (size_t i = 0; i < count; ++i) {
        const int32_t index = scratch[i];
        sorted[fill[index < 0 ? 4 : index]++] = first[i];
    }
    std::copy(sorted.begin(), sorted.end(), first);
    sorted = std::vector<int32_t>();
    for (int k = 0; k < 4; ++k) {
        nodes[k]->buildNode(entities, first + bucketStart[k], first + bucketStart[k + 1], scratch);
    }
    holdObjects(entities, first + bucketStart[4], last);
}

void QuadTree::holdObjects(const std::vector<std::shared_ptr<Entity>>& entities, const int32_t* first,
                           const int32_t* last)
{
    const size_t count = static_cast<size_t>(last - first);
    objects.reserve(count);
    yIndex.reserve(count);
    for (const int32_t* it = first; it != last; ++it) {
        const Rectangle& r = entities[*it]->bounds;
        yIndex.push_back(
            YSlot{r.y, static_cast<int32_t>(objects.size()), r.x, r.width, r.height, entities[*it]->id, entities[*it]});
        objects.push_back(entities[*it]);
        maxObjectHeight = std::max(maxObjectHeight, r.height);
    }
    // Equal edges keep their arrival order, as insert()'s upper_bound does.
    std::stable_sort(yIndex.begin(), yIndex.end(), [](const YSlot& a, const YSlot& b) { return a.y < b.y; });
    resample();
}

void QuadTree::resample()
{
    ySamples.clear();
    for (size_t i = 0; i < yIndex.size(); i += kSampleStep) {
        ySamples.push_back(yIndex[i].y);
    }
}

std::vector<std::weak_ptr<Entity>> QuadTree::retrieve(const Entity& query) const
{
    std::vector<std::weak_ptr<Entity>> list;
    retrieveInto(list, query);
    return list;
}

void QuadTree::retrieveInto(std::vector<std::weak_ptr<Entity>>& list, const Entity& query) const
{
    retrieveRect(list, query.bounds);
}

template <class Emit>
void QuadTree::forEachHit(const Rectangle& q, Emit& emit) const
{
    if (hasNodes()) {
        const int32_t index = getIndex(q);
        if (index >= 0) {
            nodes[index]->forEachHit(q, emit);
        } else {
            // Quadrant k holds only entities lying strictly on its side of both
            // midlines (getIndex routes them, whatever the child's bounds), so a
            // query can touch one of them only when it reaches that side.
            const float vm = bounds.x + bounds.width * 0.5f;
            const float hm = bounds.y + bounds.height * 0.5f;
            const bool lowX = q.x < vm;
            const bool highX = q.x + q.width > vm;
            const bool lowY = q.y < hm;
            const bool highY = q.y + q.height > hm;
            const bool reach[4] = {highX && lowY, lowX && lowY, lowX && highY, highX && highY};
            for (int k = 0; k < 4; ++k) {
                if (reach[k]) {
                    nodes[k]->forEachHit(q, emit);
                }
            }
        }
    }
    if (objects.empty()) {
        return;
    }
    const float qx1 = q.x + q.width;
    const float qy1 = q.y + q.height;
    // Only objects whose lower edge lies in [q.y - tallest, q.y + q.height] can
    // reach the query in y; the slack covers the rounding of the subtraction,
    // the exact test below decides.
    const float slack = (std::fabs(q.y) + maxObjectHeight) * 1e-5f;
    const float yFrom = q.y - maxObjectHeight - slack;
    // The first slot at or above yFrom lies after the last sample below it
    // and at or before the first sample at or above it.
    const size_t sample = static_cast<size_t>(std::lower_bound(ySamples.begin(), ySamples.end(), yFrom) - ySamples.begin());
    const auto from = yIndex.begin() + static_cast<std::ptrdiff_t>(sample == 0 ? 0 : (sample - 1) * kSampleStep);
    const auto to = yIndex.begin() + static_cast<std::ptrdiff_t>(std::min(yIndex.size(), sample * kSampleStep));
    auto r = std::lower_bound(from, to, yFrom, [](const YSlot& s, float v) { return s.y < v; });
    thread_local std::vector<std::pair<int32_t, const YSlot*>> hits;
    hits.clear();
    for (; r != yIndex.end() && r->y <= qy1; ++r) {
        if (r->x <= qx1 && q.x <= r->x + r->width && q.y <= r->y + r->height) {
            hits.emplace_back(r->pos, &*r);
        }
    }
    std::sort(hits.begin(), hits.end());
    for (const auto& hit : hits) {
        emit(*hit.second);
    }
}

void QuadTree::retrieveRect(std::vector<std::weak_ptr<Entity>>& list, const Rectangle& q) const
{
    auto emit = [&list](const YSlot& slot) {
        if (!slot.entity.expired()) {
            list.push_back(slot.entity);
        }
    };
    forEachHit(q, emit);
}

void QuadTree::retrieveIdsInto(std::vector<int32_t>& ids, const Rectangle& query) const
{
    auto emit = [&ids](const YSlot& slot) { ids.push_back(slot.id); };
    forEachHit(query, emit);
}

void QuadTree::clear()
{
    for (auto& node : nodes) {
        node->clear();
    }
    objects.clear();
    yIndex.clear();
    ySamples.clear();
    maxObjectHeight = 0.f;
    nodes.clear();
}

void QuadTree::addObject(const std::shared_ptr<Entity>& entity)
{
    const Rectangle& r = entity->bounds;
    const int32_t pos = static_cast<int32_t>(objects.size());
    objects.push_back(entity);
    auto at = std::upper_bound(yIndex.begin(), yIndex.end(), r.y, [](float v, const YSlot& s) { return v < s.y; });
    yIndex.insert(at, YSlot{r.y, pos, r.x, r.width, r.height, entity->id, entity});
    resample();
    maxObjectHeight = std::max(maxObjectHeight, r.height);
}

void QuadTree::eraseObject(size_t i)
{
    const int32_t pos = static_cast<int32_t>(i);
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
    yIndex.erase(std::remove_if(yIndex.begin(), yIndex.end(), [pos](const YSlot& s) { return s.pos == pos; }),
                 yIndex.end());
    for (auto& slot : yIndex) {
        if (slot.pos > pos) {
            --slot.pos;
        }
    }    resample();
}

} // namespace QuadTreeUtils

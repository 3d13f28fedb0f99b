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
    if (node->objects.size() <= maxObjects || node->level > maxLevel) {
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

void QuadTree::retrieveRect(std::vector<std::weak_ptr<Entity>>& list, const Rectangle& q) const
{
    if (hasNodes()) {
        const int32_t index = getIndex(q);
        if (index >= 0) {
            nodes[index]->retrieveRect(list, q);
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
                    nodes[k]->retrieveRect(list, q);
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
    auto lo = std::lower_bound(yIndex.begin(), yIndex.end(), yFrom,
                               [](const YSlot& s, float v) { return s.y < v; });
    auto hi = std::upper_bound(lo, yIndex.end(), qy1, [](float v, const YSlot& s) { return v < s.y; });
    thread_local std::vector<int32_t> hits;
    hits.clear();
    for (auto it = lo; it != hi; ++it) {
        const Rectangle& r = objectBounds[it->pos];
        if (r.x <= qx1 && q.x <= r.x + r.width && r.y <= qy1 && q.y <= r.y + r.height) {
            hits.push_back(it->pos);
        }
    }
    std::sort(hits.begin(), hits.end());
    for (int32_t pos : hits) {
        if (!objects[pos].expired()) {
            list.push_back(objects[pos]);
        }
    }
}

void QuadTree::clear()
{
    for (auto& node : nodes) {
        node->clear();
    }
    objects.clear();
    objectBounds.clear();
    yIndex.clear();
    maxObjectHeight = 0.f;
    nodes.clear();
}

void QuadTree::addObject(const std::shared_ptr<Entity>& entity)
{
    const Rectangle& r = entity->bounds;
    const int32_t pos = static_cast<int32_t>(objects.size());
    objects.push_back(entity);
    objectBounds.push_back(r);
    auto at = std::upper_bound(yIndex.begin(), yIndex.end(), r.y, [](float v, const YSlot& s) { return v < s.y; });
    yIndex.insert(at, YSlot{r.y, pos});
    maxObjectHeight = std::max(maxObjectHeight, r.height);
}

void QuadTree::eraseObject(size_t i)
{
    const int32_t pos = static_cast<int32_t>(i);
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
    objectBounds.erase(objectBounds.begin() + static_cast<std::ptrdiff_t>(i));
    yIndex.erase(std::remove_if(yIndex.begin(), yIndex.end(), [pos](const YSlot& s) { return s.pos == pos; }),
                 yIndex.end());
    for (auto& slot : yIndex) {
        if (slot.pos > pos) {
            --slot.pos;
        }
    }
}

} // namespace QuadTreeUtils

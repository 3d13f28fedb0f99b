#include "EngineCore/mesh/QuadTreeUtils.h"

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

    node->objects.push_back(entity);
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
            node->objects.erase(node->objects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const int32_t index = node->getIndex(held->bounds);
        if (index < 0) {
            ++i;
            continue;
        }
        node->objects.erase(node->objects.begin() + static_cast<std::ptrdiff_t>(i));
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
    for (const auto& object : objects) {
        if (!object.expired()) {
            list.push_back(object);
        }
    }
}

void QuadTree::clear()
{
    for (auto& node : nodes) {
        node->clear();
    }
    objects.clear();
    nodes.clear();
}

} // namespace QuadTreeUtils

#pragma once
// A region quad tree over axis-aligned rectangles. Its users fill it with the
// bounding rectangles of a region's triangles and ask it which triangles may
// overlap a query rectangle, so point-in-triangle searches test a few candidates
// instead of every triangle. The tree holds weak references: the entities belong
// to the caller and must outlive their use in the tree.

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace QuadTreeUtils {

class Rectangle {
public:
    Rectangle() = default;
    Rectangle(float xIn, float yIn, float widthIn, float heightIn);
    Rectangle(float xIn, float yIn, const glm::vec2& size);
    Rectangle(const glm::vec2& pos, float widthIn, float heightIn);
    Rectangle(const glm::vec2& pos, const glm::vec2& size);
    virtual ~Rectangle() = default;

    glm::vec2 getPos() const { return {x, y}; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    void setPos(const glm::vec2& pos);
    void setSize(const glm::vec2& size);
    glm::vec2 getCenter() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float getArea() const { return width * height; }

    // Strict on every side: rectangles that only touch do not intersect.
    bool intersects(const Rectangle& other) const;
    // This rectangle lies within other; shared edges count as inside.
    bool isInside(const Rectangle& other) const;

    // edge with the smaller x / smaller y
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
};

class Entity {
public:
    explicit Entity(const Rectangle& boundsIn);

    Rectangle& getRectangle() { return bounds; }
    const Rectangle& getRectangle() const { return bounds; }
    std::vector<int32_t>& getIndices() { return indices; }
    std::vector<glm::vec2>& getPts() { return pts; }
    int32_t getId() const { return id; }
    void setId(int32_t idIn) { id = idIn; }

    Rectangle bounds;
    // point indices of the item (three for a triangle)
    std::vector<int32_t> indices;
    // the item's points (three for a triangle)
    std::vector<glm::vec2> pts;
    // the owner's number for the item (a triangle's position in its list)
    int32_t id = -1;
};

class QuadTree {
public:
    // a node splits when a ninth entity arrives...
    static constexpr size_t maxObjects = 8;
    // ...unless its level is above this (the tree's level limit, which build()
    // raises with the entity count)
    static constexpr int32_t maxLevel = 4;

    QuadTree(int32_t levelIn, const Rectangle& boundsIn);
    ~QuadTree();
    QuadTree(const QuadTree&) = delete;
    QuadTree& operator=(const QuadTree&) = delete;

    void insert(const std::shared_ptr<Entity>& entity);
    // Empties the tree and fills it with the entities in one pass, as deep as
    // the count needs: the level limit becomes the smallest one from maxLevel
    // up whose deepest level has a node per 2048 entities. Gives the tree that
    // inserting them one by one, in order, gives under that limit.
    void build(const std::vector<std::shared_ptr<Entity>>& entities);
    int32_t getLevelLimit() const { return levelLimit; }
    // Every stored entity whose box overlaps the query entity's box, edges
    // touching included (a point on a triangle's edge lies in that triangle):
    // from every node whose quadrant the query reaches, the deepest nodes first
    // and this node's own last, each node's in its stored order. A query that
    // straddles a midline looks into each quadrant it reaches.
    std::vector<std::weak_ptr<Entity>> retrieve(const Entity& query) const;
    void retrieveInto(std::vector<std::weak_ptr<Entity>>& list, const Entity& query) const;
    // The same entities in the same order, as the ids they had when inserted,
    // appended to `ids`. Reads nothing of the entities or their references
    // (which is what keeps it fast on large trees), so it does not skip
    // entities their owner has dropped: for owners that keep every entity
    // while they ask.
    void retrieveIdsInto(std::vector<int32_t>& ids, const Rectangle& query) const;

    // The quadrant that wholly holds the rectangle, or -1 when it touches or
    // crosses a midline. 0: larger x, smaller y; 1: smaller x, smaller y;
    // 2: smaller x, larger y; 3: larger x, larger y.
    int32_t getIndex(const Rectangle& rect) const;
    void split();
    void clear();
    bool hasNodes() const { return !nodes.empty(); }
    const std::vector<std::weak_ptr<Entity>>& getObjects() const { return objects; }
    const std::vector<std::shared_ptr<QuadTree>>& getNodes() const { return nodes; }
    int32_t getLevel() const { return level; }
    const Rectangle& getBounds() const { return bounds; }

private:
    void retrieveRect(std::vector<std::weak_ptr<Entity>>& list, const Rectangle& query) const;
    // emit(slot) for every stored box overlapping the query, in retrieve()'s order.
    template <class Emit>
    void forEachHit(const Rectangle& query, Emit& emit) const;
    void addObject(const std::shared_ptr<Entity>& entity);
    void eraseObject(size_t i);
    void buildNode(const std::vector<std::shared_ptr<Entity>>& entities, int32_t* first, int32_t* last,
                   int32_t* scratch);
    // Adds entities[*first..*last), in order, to this node's own (a fresh node).
    void holdObjects(const std::vector<std::shared_ptr<Entity>>& entities, const int32_t* first,
                     const int32_t* last);

    // An object's box (as inserted), its position in objects and a second
    // reference to it, so that a query reads nothing of objects.
    struct YSlot {
        float y;
        int32_t pos;
        float x, width, height;
        int32_t id;  // the entity's id when inserted
        std::weak_ptr<Entity> entity;
    };

    int32_t level;
    int32_t levelLimit = maxLevel;
    std::vector<std::shared_ptr<QuadTree>> nodes;
    std::vector<std::weak_ptr<Entity>> objects;
    // the objects' boxes sorted by the lower y edge, and the tallest object
    // held: a query reads only the run of boxes whose y range can reach it, one
    // after the other in memory, without locking every weak reference
    std::vector<YSlot> yIndex;
    // every kSampleStep-th lower edge of yIndex: a query finds its run's start
    // in this short list first, then among kSampleStep slots
    static constexpr size_t kSampleStep = 32;
    std::vector<float> ySamples;
    void resample();
    float maxObjectHeight = 0.f;
    Rectangle bounds;
};

} // namespace QuadTreeUtils

/*
 * Exercises the quad tree and its rectangles through their public calls: the Rectangle edge rules,
 * the quadrant getIndex picks, when insert splits a node and which node keeps each entity, and
 * what retrieve and retrieveIdsInto return. Each test owns its entities through shared pointers
 * and hands them to the tree, which gives back weak pointers, so the owned vectors must outlive
 * the queries. Most checks compare the tree against a brute-force overlap scan of every box, or
 * compare a tree filled by insert with one filled by build.
 */
#include "EngineCore/mesh/QuadTreeUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

using namespace QuadTreeUtils;

namespace {

// Makes a caller-owned entity with the given bounds and id; the caller must keep the returned
// pointer, or the tree's entry for it expires.
std::shared_ptr<Entity> box(float x, float y, float w, float h, int id = -1)
{
    auto e = std::make_shared<Entity>(Rectangle(x, y, w, h));
    e->setId(id);
    return e;
}

// Gathers the ids of entries still alive into a set, so checks ignore order and repeats; expired
// weak pointers are skipped.
std::set<int> ids(const std::vector<std::weak_ptr<Entity>>& list)
{
    std::set<int> out;
    for (const auto& w : list) {
        if (auto e = w.lock()) {
            out.insert(e->getId());
        }
    }
    return out;
}

} // namespace

// intersects is strict, so sharing an edge (a ends at x 10, the other starts at 10) is no overlap,
// while isInside accepts equal edges, so a rectangle is inside itself.
TEST(quadTreeRectangle, TouchingRectanglesDoNotIntersect)
{
    const Rectangle a(0.f, 0.f, 10.f, 10.f);
    EXPECT_FALSE(a.intersects(Rectangle(10.f, 0.f, 5.f, 5.f))) << "shared vertical edge";
    EXPECT_FALSE(a.intersects(Rectangle(0.f, 10.f, 5.f, 5.f))) << "shared horizontal edge";
    EXPECT_TRUE(a.intersects(Rectangle(9.9f, 9.9f, 5.f, 5.f)));
    EXPECT_TRUE(a.isInside(a)) << "a rectangle equal to the other is inside it";
    EXPECT_TRUE(Rectangle(0.f, 0.f, 10.f, 5.f).isInside(a));
    EXPECT_FALSE(Rectangle(1.f, 1.f, 10.f, 5.f).isInside(a));
    EXPECT_EQ(a.getCenter(), glm::vec2(5.f, 5.f));
    EXPECT_FLOAT_EQ(Rectangle(glm::vec2(1.f, 2.f), glm::vec2(3.f, 4.f)).getArea(), 12.f);
}

// For a 100x100 root the midlines are x = 50 and y = 50: quadrant 0 has x past 50 and y below 50,
// 1 both below, 2 x below and y past, 3 both past. A box that touches or crosses a midline gets
// -1; e.g. x 40 with width 10 ends exactly at 50.
TEST(quadTree, QuadrantOfARectangleIsStrictAboutMidlines)
{
    const QuadTree tree(0, Rectangle(0.f, 0.f, 100.f, 100.f));
    struct Case {
        Rectangle r;
        int quadrant;
    } cases[] = {
        {{60.f, 10.f, 10.f, 10.f}, 0}, {{10.f, 10.f, 10.f, 10.f}, 1}, {{10.f, 60.f, 10.f, 10.f}, 2},
        {{60.f, 60.f, 10.f, 10.f}, 3}, {{40.f, 10.f, 10.f, 10.f}, -1} /* touches x = 50 */,
        {{45.f, 10.f, 10.f, 10.f}, -1}, {{10.f, 45.f, 10.f, 10.f}, -1}, {{50.f, 60.f, 5.f, 5.f}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tree.getIndex(c.r), c.quadrant) << c.r.x << "," << c.r.y;
    }
}

// A level-0 node holds eight entities; the ninth insert splits it, moving each entity that fits
// one quadrant into that child, while boxes crossing a midline (ids 7 and 8) stay with the root.
TEST(quadTree, NinthEntitySplitsAndStraddlersStayWithTheParent)
{
    QuadTree tree(0, Rectangle(0.f, 0.f, 100.f, 100.f));
    std::vector<std::shared_ptr<Entity>> owned;
    const glm::vec2 corners[4] = {{70.f, 10.f}, {10.f, 10.f}, {10.f, 70.f}, {70.f, 70.f}};
    for (int i = 0; i < 7; ++i) {
        // Entity i goes to corner i % 4, nudged right by i so no two coincide: ids 0 and 4 land in
        // quadrant 0, 1 and 5 in 1, 2 and 6 in 2, and 3 alone in 3.
        owned.push_back(box(corners[i % 4].x + i, corners[i % 4].y, 5.f, 5.f, i));
        tree.insert(owned.back());
    }
    owned.push_back(box(45.f, 20.f, 10.f, 10.f, 7)); // crosses x = 50
    tree.insert(owned.back());
    EXPECT_FALSE(tree.hasNodes()) << "eight entities leave the root unsplit";
    EXPECT_EQ(tree.getObjects().size(), 8u);

    owned.push_back(box(20.f, 45.f, 10.f, 10.f, 8)); // crosses y = 50
    tree.insert(owned.back());
    ASSERT_TRUE(tree.hasNodes());
    EXPECT_EQ(ids(tree.getObjects()), (std::set<int>{7, 8}));
    EXPECT_EQ(ids(tree.getNodes()[0]->getObjects()), (std::set<int>{0, 4}));
    EXPECT_EQ(ids(tree.getNodes()[1]->getObjects()), (std::set<int>{1, 5}));
    EXPECT_EQ(ids(tree.getNodes()[2]->getObjects()), (std::set<int>{2, 6}));
    EXPECT_EQ(ids(tree.getNodes()[3]->getObjects()), (std::set<int>{3}));
    // Children take the parent's halves, so quadrant 2 starts at y = 50, and each child is one
    // level deeper than its parent.
    EXPECT_EQ(tree.getNodes()[2]->getBounds().y, 50.f);
    EXPECT_EQ(tree.getNodes()[0]->getLevel(), 1);

    // A query inside quadrant 1 sees that child's entities first, then the root's.
    const auto found = tree.retrieve(Entity(Rectangle(0.f, 0.f, 49.f, 49.f)));
    ASSERT_EQ(found.size(), 4u);
    // The child's entities come in their stored order, 1 before 5; the order of the root's pair is
    // not checked.
    EXPECT_EQ(found[0].lock()->getId(), 1);
    EXPECT_EQ(found[1].lock()->getId(), 5);
    EXPECT_EQ(ids({found[2], found[3]}), (std::set<int>{7, 8}));

    // A point query gets only the boxes that hold it, the straddler included.
    EXPECT_EQ(ids(tree.retrieve(Entity(Rectangle(12.f, 12.f, 0.0001f, 0.0001f)))), (std::set<int>{1}));
    // Hits are filtered by overlap, not whole nodes: (12, 12) lies in box 1 (x 11..16) but not box
    // 5 (x 15..20). A point on x = 50 has no quadrant, and of the root's two straddlers only 7 (x
    // 45..55, y 20..30) holds it.
    EXPECT_EQ(ids(tree.retrieve(Entity(Rectangle(50.f, 25.f, 0.0001f, 0.0001f)))), (std::set<int>{7}));
}

// A node made at level 5 does not split even with 30 entities, far past the eight that split a
// level-0 node.
TEST(quadTree, DeepNodesKeepAnyNumberOfEntities)
{
    QuadTree tree(5, Rectangle(0.f, 0.f, 100.f, 100.f));
    std::vector<std::shared_ptr<Entity>> owned;
    for (int i = 0; i < 30; ++i) {
        owned.push_back(box(1.f + i, 1.f, 1.f, 1.f, i));
        tree.insert(owned.back());
    }
    EXPECT_FALSE(tree.hasNodes());
    EXPECT_EQ(tree.getObjects().size(), 30u);
}

TEST(quadTree, OneLargeNodeReturnsExactlyTheOverlappingBoxesInStoredOrder)
{
    // A node below every level limit keeps all its boxes; counts around the
    // steps of its y lookup, boxes sharing lower edges, filled one by one and
    // in one pass.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0.f, 100.f);
    std::uniform_real_distribution<float> size(0.f, 8.f);
    // Each set of random boxes is checked twice, once inserted one by one and once handed to
    // build.
    for (int count : {1, 31, 32, 33, 64, 65, 97, 700}) {
        for (bool byBuild : {false, true}) {
            std::vector<std::shared_ptr<Entity>> owned;
            for (int i = 0; i < count; ++i) {
                // Every fifth box has its y floored to a multiple of 10, e.g. 37.4 becomes 30, so
                // runs of boxes share a lower edge.
                const float y = i % 5 == 0 ? std::floor(pos(rng) / 10.f) * 10.f : pos(rng);
                owned.push_back(box(pos(rng), y, size(rng), size(rng), i));
            }
            // A root at level 40 keeps every box in its own list, which the assert below confirms.
            QuadTree tree(40, Rectangle(0.f, 0.f, 100.f, 100.f));
            if (byBuild) {
                tree.build(owned);
            } else {
                for (auto& e : owned) {
                    tree.insert(e);
                }
            }
            ASSERT_FALSE(tree.hasNodes());
            for (int k = 0; k < 200; ++k) {
                // Odd k gives a zero-size query, a single point.
                const Rectangle q(pos(rng), pos(rng), k % 2 ? 0.f : size(rng), k % 2 ? 0.f : size(rng));
                std::vector<int> expected, found;
                for (const auto& e : owned) {
                    const Rectangle& r = e->bounds;
                    // The expected overlap is inclusive: a box that only touches the query counts,
                    // so the tree must report edge contacts too.
                    if (r.x <= q.x + q.width && q.x <= r.x + r.width && r.y <= q.y + q.height && q.y <= r.y + r.height) {
                        expected.push_back(e->getId());
                    }
                }
                for (const auto& w : tree.retrieve(Entity(q))) {
                    found.push_back(w.lock()->getId());
                }
                // found must equal expected element by element, so retrieve lists hits in the
                // order the boxes were given, for build as well as insert.
                ASSERT_EQ(found, expected) << count << " boxes, " << (byBuild ? "built" : "inserted") << ", query " << k;
            }
        }
    }
}

// The nine boxes at x 40..48.5 all fit quadrant 1; the ninth splits the root and box 9 at x 60
// goes to quadrant 0. The query spans x 47..61, crossing x = 50, yet must reach both children:
// boxes 7 (47..47.5), 8 (48..48.5) and 9 (60..61) overlap it, while 6 ends at 46.5.
TEST(quadTree, QueryAcrossAMidlineFindsChildEntitiesItOverlaps)
{
    QuadTree tree(0, Rectangle(0.f, 0.f, 100.f, 100.f));
    std::vector<std::shared_ptr<Entity>> owned;
    for (int i = 0; i < 9; ++i) {
        owned.push_back(box(40.f + i, 10.f, 0.5f, 0.5f, i)); // all left of x = 50
    }
    owned.push_back(box(60.f, 10.f, 1.f, 1.f, 9));
    for (auto& e : owned) {
        tree.insert(e);
    }
    ASSERT_TRUE(tree.hasNodes());
    // Crosses x = 50 and overlaps entities in quadrants 1 and 0.
    const std::set<int> found = ids(tree.retrieve(Entity(Rectangle(47.f, 9.f, 14.f, 3.f))));
    for (int want : {7, 8, 9}) {
        EXPECT_TRUE(found.count(want)) << "entity " << want << " overlaps the query";
    }
}

// 3000 random boxes fill a level-0 root; each box the brute-force scan finds overlapping a query,
// touching included, must be among the results. Extra results would pass, as only presence is
// checked.
TEST(quadTree, EveryTriangleOverlappingAQueryIsFound)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(0.f, 100.f);
    std::uniform_real_distribution<float> size(0.f, 6.f);
    std::vector<std::shared_ptr<Entity>> owned;
    QuadTree tree(0, Rectangle(0.f, 0.f, 100.f, 100.f));
    for (int i = 0; i < 3000; ++i) {
        owned.push_back(box(pos(rng), pos(rng), size(rng), size(rng), i));
        tree.insert(owned.back());
    }
    // Triangle-box edges that the query only touches still count: a point on a
    // triangle's edge lies in that triangle.
    owned.push_back(box(20.f, 20.f, 5.f, 5.f, 3000));
    tree.insert(owned.back());

    // The first query is the point (25, 22) on the right edge of box 3000 (x 20..25); the random
    // ones alternate near-points and boxes up to 24 wide.
    std::vector<Rectangle> queries{{25.f, 22.f, 0.f, 0.f}, {50.f, 50.f, 0.0001f, 0.0001f}, {10.f, 45.f, 60.f, 12.f}};
    for (int i = 0; i < 400; ++i) {
        const bool point = i % 2 == 0;
        queries.emplace_back(pos(rng), pos(rng), point ? 0.0001f : size(rng) * 4.f, point ? 0.0001f : size(rng) * 4.f);
    }
    for (const auto& q : queries) {
        const std::set<int> found = ids(tree.retrieve(Entity(q)));
        for (const auto& e : owned) {
            const Rectangle& r = e->bounds;
            const bool overlaps =
                r.x <= q.x + q.width && q.x <= r.x + r.width && r.y <= q.y + q.height && q.y <= r.y + r.height;
            if (overlaps) {
                ASSERT_TRUE(found.count(e->getId()))
                    << "entity " << e->getId() << " missed by query " << q.x << "," << q.y << " " << q.width << "x"
                    << q.height;
            }
        }
    }
}

// The tree keeps no ownership: once the only shared pointer to box 2 leaves the inner scope,
// retrieve skips it and returns just box 1.
TEST(quadTree, EntitiesDroppedByTheirOwnerAreSkipped)
{
    QuadTree tree(0, Rectangle(0.f, 0.f, 100.f, 100.f));
    auto kept = box(10.f, 10.f, 1.f, 1.f, 1);
    {
        auto dropped = box(12.f, 10.f, 1.f, 1.f, 2);
        tree.insert(kept);
        tree.insert(dropped);
    }
    const auto found = tree.retrieve(Entity(Rectangle(0.f, 0.f, 100.f, 100.f)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].lock()->getId(), 1);

    // clear removes both the children and the root's own list.
    tree.clear();
    EXPECT_FALSE(tree.hasNodes());
    EXPECT_TRUE(tree.getObjects().empty());
}

namespace {

// Like ids, but keeps order and repeats, so two result lists can be compared exactly.
std::vector<int> idList(const std::vector<std::weak_ptr<Entity>>& list)
{
    std::vector<int> out;
    for (const auto& w : list) {
        if (auto e = w.lock()) {
            out.push_back(e->getId());
        }
    }
    return out;
}

// Boxes of random size over the square, with runs of equal lower edges and
// boxes on the midlines, and the queries to ask: points and small boxes.
struct boxField {
    std::vector<std::shared_ptr<Entity>> owned;
    std::vector<Rectangle> queries;
    boxField(int count, uint32_t seed, int queryCount = 300)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(0.f, 100.f);
        std::uniform_real_distribution<float> size(0.f, 3.f);
        for (int i = 0; i < count; ++i) {
            // Every seventh box lies on the root's midline y = 50 and other multiples of five on y
            // = 12.5, a midline two levels down in a 100-unit root, so many boxes straddle.
            const float y = i % 7 == 0 ? 50.f : i % 5 == 0 ? 12.5f : pos(rng);
            owned.push_back(box(pos(rng), y, size(rng), size(rng), i));
        }
        for (int i = 0; i < queryCount; ++i) {
            const bool point = i % 2 == 0;
            queries.emplace_back(pos(rng), pos(rng), point ? 0.0001f : size(rng) * 4.f, point ? 0.0001f : size(rng) * 4.f);
        }
    }
};

// Most entities any leaf holds (inner nodes hold the boxes on their midlines).
size_t largestLeaf(const QuadTree& tree)
{
    // An inner node's own list counts as 0, so only leaves decide the result.
    size_t most = tree.hasNodes() ? 0 : tree.getObjects().size();
    for (const auto& node : tree.getNodes()) {
        most = std::max(most, largestLeaf(*node));
    }
    return most;
}

} // namespace

// Build must return the same hits in the same order as inserting the boxes one by one, from roots
// at level 0 and level 3.
TEST(quadTree, BuildAnswersEveryQueryAsInsertingOneByOneDoes)
{
    for (int root : {0, 3}) {
        // Few enough boxes that the level limit stays at maxLevel.
        boxField field(root == 0 ? 3000 : 120, 21);
        QuadTree inserted(root, Rectangle(0.f, 0.f, 100.f, 100.f));
        for (const auto& e : field.owned) {
            inserted.insert(e);
        }
        QuadTree built(root, Rectangle(0.f, 0.f, 100.f, 100.f));
        built.build(field.owned);
        EXPECT_EQ(built.getLevelLimit(), QuadTree::maxLevel);
        for (const auto& q : field.queries) {
            ASSERT_EQ(idList(built.retrieve(Entity(q))), idList(inserted.retrieve(Entity(q))))
                << "root " << root << " query " << q.x << "," << q.y;
        }
    }
}

// With 100000 boxes build raises its level limit past maxLevel, which keeps its largest leaf under
// a third of the inserted tree's. A found list the same size as its id set shows no box is
// returned twice.
TEST(quadTree, BuildDeepensWithTheCountAndFindsExactlyTheOverlappingBoxes)
{
    boxField field(100000, 22, 60);
    QuadTree inserted(3, Rectangle(0.f, 0.f, 100.f, 100.f));
    for (const auto& e : field.owned) {
        inserted.insert(e);
    }
    QuadTree built(3, Rectangle(0.f, 0.f, 100.f, 100.f));
    built.build(field.owned);
    EXPECT_GT(built.getLevelLimit(), QuadTree::maxLevel);
    EXPECT_LT(largestLeaf(built), largestLeaf(inserted) / 3) << "leaves stay small";
    for (const auto& q : field.queries) {
        std::set<int> expected;
        for (const auto& e : field.owned) {
            const Rectangle& r = e->bounds;
            if (r.x <= q.x + q.width && q.x <= r.x + r.width && r.y <= q.y + q.height && q.y <= r.y + r.height) {
                expected.insert(e->getId());
            }
        }
        const std::vector<int> found = idList(built.retrieve(Entity(q)));
        EXPECT_EQ(found.size(), expected.size()) << "no box twice";
        EXPECT_EQ(std::set<int>(found.begin(), found.end()), expected);
        EXPECT_EQ(ids(inserted.retrieve(Entity(q))), expected);
    }
    // Building from an empty list leaves no children and no entries.
    built.build({});
    EXPECT_FALSE(built.hasNodes());
    EXPECT_TRUE(built.retrieve(Entity(Rectangle(0.f, 0.f, 100.f, 100.f))).empty());
}

// The id query answers what retrieve() answers, in its order, on trees
// inserted one by one and built in one pass, deep and shallow.
TEST(quadTree, IdQueryListsTheEntitiesRetrieveFindsInItsOrder)
{
    // Counts of 9, 3000 and 40000 run from a root that just splits to a deep tree.
    for (int count : {9, 3000, 40000}) {
        boxField field(count, 31 + static_cast<uint32_t>(count), 200);
        QuadTree inserted(0, Rectangle(0.f, 0.f, 100.f, 100.f));
        for (const auto& e : field.owned) {
            inserted.insert(e);
        }
        QuadTree built(3, Rectangle(0.f, 0.f, 100.f, 100.f));
        built.build(field.owned);
        for (const QuadTree* tree : {&inserted, &built}) {
            std::vector<int32_t> found{-5};  // appended to, not replaced
            for (const auto& q : field.queries) {
                // Cutting back to the -5 sentinel before each query checks that retrieveIdsInto
                // appends, so only the tail after it is compared.
                found.resize(1);
                tree->retrieveIdsInto(found, q);
                const std::vector<int> expected = idList(tree->retrieve(Entity(q)));
                ASSERT_EQ(std::vector<int>(found.begin() + 1, found.end()), expected)
                    << count << " boxes, query " << q.x << "," << q.y;
            }
        }
    }
}

/*
 * Exercises meshBone, a 2D bone that keeps a rest segment and a posed segment inside a
 * parent–child tree, and dualQuat, the rigid-motion type the bones carry. Small helpers build
 * child bones, count destructor calls and compare matrices within a tolerance, while smallTree
 * sets up the four-bone hierarchy most tests share. The tests call steps in the order the bones
 * need them: computeRestParentTransforms after each level of children is added, and for a pose
 * resetToWorldRestPts, then the world point setters, then computeParentTransforms,
 * computeDeltaTransforms and alignDqSigns. Tree queries are checked for pre-order traversal, and
 * removal for which bones get freed.
 */
#include "EngineCore/mesh/meshBone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Lifts a 2D point to homogeneous form with w = 1, so matrices move it as a position and apply
// their translation.
glm::vec4 pt(float x, float y) { return glm::vec4(x, y, 0.f, 1.f); }

// Counts deletions so tests can tell which bones a tree operation freed.
struct countedBone : meshBone {
    // Forwards the points and parent matrix to meshBone and keeps a pointer to a caller-owned
    // counter, which must outlive the bone.
    countedBone(const std::string& n, const glm::vec4& s, const glm::vec4& e, const glm::mat4& m, int* counter)
        : meshBone(n, s, e, m), deleted(counter) {}
    // Each destruction bumps the shared counter, so a test reads how many counted bones a tree
    // operation really freed.
    ~countedBone() override { ++*deleted; }
    int* deleted;
};

// Builds a child from world rest points under its parent's rest frame.
meshBone* makeChild(meshBone* parent, const std::string& n, glm::vec2 s, glm::vec2 e)
{
    // The world rest points are given with the parent's current rest world matrix, so the parent's
    // rest transforms must be computed first or the child is placed in a stale frame.
    auto* child = new meshBone(n, pt(s.x, s.y), pt(e.x, e.y), parent->getRestWorldMat());
    // The child is heap-allocated and handed to the tree; removeChild or deleteChildren must free
    // it, as the destructor of smallTree does.
    parent->addChild(child);
    return child;
}

void expectMatNear(const glm::mat4& a, const glm::mat4& b, float tol)
{
    // glm matrices are column-major, so a[c][r] is column c, row r, matching the order in the
    // failure message.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], tol) << "column " << c << " row " << r;
}

// Returns false at the first NaN or infinity; the zero-length test uses it to show collapsed bones
// still produce usable frames.
bool matIsFinite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

bool dqIsFinite(const dualQuat& dq)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(dq.real[i]) || !std::isfinite(dq.dual[i]))
            return false;
    return true;
}

// A three-bone tree: root (0,0)->(10,0), A (10,0)->(10,10) with child A1
// (10,10)->(0,10), and B (10,0)->(20,-5). Rest data up to date.
struct smallTree {
    // Built without a parent matrix; the first test shows such a bone treats its world points as
    // local ones.
    meshBone root{"root", pt(0, 0), pt(10, 0)};
    meshBone* a;
    meshBone* a1;
    meshBone* b;
    smallTree()
    {
        // Rest transforms are refreshed after each level because makeChild reads the parent's rest
        // world matrix: A needs the root's, and A1 needs A's, which only exists after the second
        // call.
        root.computeRestParentTransforms();
        a = makeChild(&root, "A", {10, 0}, {10, 10});
        root.computeRestParentTransforms();
        a1 = makeChild(a, "A1", {10, 10}, {0, 10});
        // B reads the root's matrix, which is already current, so no refresh is needed before it;
        // the final call brings the whole tree up to date.
        b = makeChild(&root, "B", {10, 0}, {20, -5});
        root.computeRestParentTransforms();
    }
    // root is a member, not heap memory, so only the children made by makeChild are freed here.
    ~smallTree() { root.deleteChildren(); }
};

} // namespace

TEST(meshBone, RootWithIdentityParentKeepsWorldPointsAsLocal)
{
    // Direction of (3,4)->(6,8) is (3,4)/5 = (0.6, 0.8); the normal checked below has x = -0.8,
    // matching that direction turned a quarter turn counterclockwise.
    meshBone bone("root", pt(3, 4), pt(6, 8));
    EXPECT_EQ(bone.getLocalRestStartPt(), pt(3, 4));
    EXPECT_EQ(bone.getLocalRestEndPt(), pt(6, 8));
    EXPECT_FLOAT_EQ(bone.getRestLength(), 5.f);
    EXPECT_FLOAT_EQ(bone.getLocalRestDir().x, 0.6f);
    EXPECT_FLOAT_EQ(bone.getLocalRestNormal().x, -0.8f);
    EXPECT_EQ(bone.getTagId(), 0);
    EXPECT_EQ(bone.getParent(), nullptr);
}

TEST(meshBone, WorldRestAngleLiesInZeroToTwoPi)
{
    // Each end point is an offset from the start (2,2); a downward-right offset such as (1,-1),
    // whose plain angle is -pi/4, must come back as 7pi/4, about 5.4978.
    struct { glm::vec2 end; float angle; } cases[] = {
        {{1, 0}, 0.f}, {{0, 1}, 1.5707964f}, {{-1, 0}, 3.1415927f}, {{0, -1}, 4.712389f}, {{1, -1}, 5.497787f},
    };
    for (const auto& c : cases) {
        meshBone bone("b", pt(2, 2), pt(2 + c.end.x, 2 + c.end.y));
        bone.computeRestParentTransforms();
        EXPECT_NEAR(bone.getWorldRestAngle(), c.angle, 1e-6) << c.end.x << "," << c.end.y;
        // The world rest position is the start point whatever the direction.
        EXPECT_EQ(bone.getWorldRestPos(), pt(2, 2));
    }
}

TEST(meshBone, ChildStartsAtParentsRestEndPoint)
{
    smallTree t;
    EXPECT_TRUE(t.root.hasChild(t.a));
    EXPECT_FALSE(t.root.hasChild(t.a1));
    EXPECT_EQ(t.a->getParent(), &t.root);
    // The child's frame origin is its parent's rest end point: local start is the origin.
    glm::vec4 local = t.a->getLocalRestStartPt();
    EXPECT_NEAR(local.x, 0.f, 1e-5);
    EXPECT_NEAR(local.y, 0.f, 1e-5);
    glm::vec4 s = t.a1->getWorldRestStartPt();
    glm::vec4 e = t.a1->getWorldRestEndPt();
    EXPECT_NEAR(s.x, 10.f, 1e-5);
    EXPECT_NEAR(s.y, 10.f, 1e-5);
    EXPECT_NEAR(e.x, 0.f, 1e-5);
    EXPECT_NEAR(e.y, 10.f, 1e-5);
    // A1 runs from (10,10) to (0,10), direction (-1,0), so its world rest angle is pi.
    EXPECT_NEAR(t.a1->getWorldRestAngle(), 3.1415927f, 1e-5);
    // A tolerance of zero shows the child's rest parent matrix equals its parent's rest world
    // matrix bit for bit.
    expectMatNear(t.a1->getRestParentMat(), t.a->getRestWorldMat(), 0.f);
}

TEST(meshBone, RestPoseGivesIdentityDeltas)
{
    smallTree t;
    // Putting the posed points back on the rest points must give identity deltas for every bone.
    t.root.resetToWorldRestPts();
    t.root.computeParentTransforms();
    t.root.computeDeltaTransforms();
    // The root's own dual quaternion is the reference, so sign alignment starts from it and works
    // down the tree.
    t.root.alignDqSigns(t.root.getWorldDq());
    for (meshBone* bone : t.root.getAllChildren()) {
        SCOPED_TRACE(bone->getName());
        expectMatNear(bone->getWorldDeltaMat(), glm::mat4(1.f), 1e-5f);
        const dualQuat& dq = bone->getWorldDq();
        // An identity rigid motion is the rotation (0,0,0,1) with a zero dual part, meaning no
        // translation.
        EXPECT_NEAR(dq.real.x, 0.f, 1e-6);
        EXPECT_NEAR(dq.real.y, 0.f, 1e-6);
        EXPECT_NEAR(dq.real.z, 0.f, 1e-6);
        EXPECT_NEAR(dq.real.w, 1.f, 1e-6);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(dq.dual[i], 0.f, 1e-5);
    }
}

TEST(meshBone, DeltaMapsRestSegmentOntoPosedSegment)
{
    smallTree t;
    t.root.resetToWorldRestPts();
    // Turn A by 90 degrees about its start: (10,0)->(0,0), and move B away.
    t.a->setWorldEndPt(pt(0, 0));
    t.b->setWorldStartPt(pt(30, 30));
    t.b->setWorldEndPt(pt(30, 50));
    t.root.computeParentTransforms();
    t.root.computeDeltaTransforms();
    t.root.alignDqSigns(t.root.getWorldDq());
    for (meshBone* bone : {t.a, t.b}) {
        SCOPED_TRACE(bone->getName());
        // The delta is rigid, so the start point must land exactly but the rest end only along the
        // posed direction, since B's length changed.
        glm::vec4 s = bone->getWorldDeltaMat() * bone->getWorldRestStartPt();
        glm::vec4 e = bone->getWorldDeltaMat() * bone->getWorldRestEndPt();
        glm::vec4 ws = bone->getWorldStartPt();
        glm::vec4 we = bone->getWorldEndPt();
        glm::vec2 posedDir = glm::normalize(glm::vec2(we - ws));
        EXPECT_NEAR(s.x, ws.x, 1e-4);
        EXPECT_NEAR(s.y, ws.y, 1e-4);
        glm::vec2 restToEnd = glm::vec2(e - s);
        EXPECT_NEAR(glm::dot(glm::normalize(restToEnd), posedDir), 1.f, 1e-5);
        // The dual quaternion carries the same rigid motion.
        glm::vec3 q = dualQuat::transformPoint(bone->getWorldDq(), glm::vec3(bone->getWorldRestEndPt()));
        EXPECT_NEAR(q.x, e.x, 1e-4);
        EXPECT_NEAR(q.y, e.y, 1e-4);
        // The matrix built from the dual quaternion must equal the delta matrix, so both forms
        // stay in step.
        expectMatNear(dualQuat::toMatrix(bone->getWorldDq()), bone->getWorldDeltaMat(), 1e-4f);
    }
    // Children receive the posed frame at A's posed end point along its posed direction.
    glm::mat4 f = t.a1->getParentWorldMat();
    // A1's parent frame sits at A's posed end (0,0), and its first column is A's posed direction
    // (-1,0).
    EXPECT_NEAR(f[3].x, 0.f, 1e-6);
    EXPECT_NEAR(f[3].y, 0.f, 1e-6);
    EXPECT_NEAR(f[0].x, -1.f, 1e-6);
    EXPECT_NEAR(f[0].y, 0.f, 1e-6);
    expectMatNear(t.a1->getParentWorldMat() * t.a1->getParentWorldInvMat(), glm::mat4(1.f), 1e-6f);
    // The root has no parent, so its parent world matrix is exactly identity.
    expectMatNear(t.root.getParentWorldMat(), glm::mat4(1.f), 0.f);
}

TEST(meshBone, TreeQueriesFollowPreOrder)
{
    smallTree t;
    // Pre-order: A and its child A1 come before B, in the order the children were added.
    std::vector<std::string> expected{"root", "A", "A1", "B"};
    EXPECT_EQ(t.root.getAllBoneNames(), expected);
    std::vector<meshBone*> all = t.root.getAllChildren();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], t.a1);
    EXPECT_EQ(t.root.getChildByName("A1"), t.a1);
    // The search includes the bone it starts from, and names are matched case-sensitively.
    EXPECT_EQ(t.root.getChildByName("root"), &t.root);
    EXPECT_EQ(t.root.getChildByName("a1"), nullptr) << "names match exactly";
    // getBoneDepth adds the depth found to the given starting value: A1 is two levels below root,
    // B is one level below, so 5 + 1 = 6; a bone outside the tree gives -1.
    EXPECT_EQ(t.root.getBoneDepth(t.a1, 0), 2);
    EXPECT_EQ(t.root.getBoneDepth(t.b, 5), 6);
    meshBone stranger("x", pt(0, 0), pt(1, 0));
    EXPECT_EQ(t.root.getBoneDepth(&stranger, 0), -1);
}

TEST(meshBone, RemoveChildDeletesWholeSubtreeOnly)
{
    int deleted = 0;
    meshBone root("root", pt(0, 0), pt(10, 0));
    root.computeRestParentTransforms();
    auto* a = new countedBone("A", pt(10, 0), pt(10, 10), root.getRestWorldMat(), &deleted);
    auto* b = new countedBone("B", pt(10, 0), pt(20, 0), root.getRestWorldMat(), &deleted);
    root.addChild(a);
    root.addChild(b);
    root.computeRestParentTransforms();
    auto* a1 = new countedBone("A1", pt(10, 10), pt(0, 10), a->getRestWorldMat(), &deleted);
    a->addChild(a1);

    // Lives on the stack, so removeChild must refuse it and leave it undeleted.
    countedBone outside("out", pt(0, 0), pt(1, 0), glm::mat4(1.f), &deleted);
    EXPECT_FALSE(root.removeChild(&outside));
    EXPECT_EQ(root.getAllBoneNames().size(), 4u);
    EXPECT_EQ(deleted, 0);

    // Removing A frees its whole subtree, A and A1, while B stays attached.
    EXPECT_TRUE(root.removeChild(a));
    EXPECT_EQ(deleted, 2) << "A and A1 are deleted";
    EXPECT_EQ(root.getAllBoneNames(), (std::vector<std::string>{"root", "B"}));
    EXPECT_EQ(root.getChildren().size(), 1u);

    // deleteChildren frees the one remaining child, B, and empties the child list.
    root.deleteChildren();
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(root.getChildren().empty());
}

TEST(meshBone, DestroyingABoneLeavesItsChildren)
{
    int deleted = 0;
    auto parent = std::make_unique<meshBone>("p", pt(0, 0), pt(1, 0));
    countedBone* child = new countedBone("c", pt(1, 0), pt(2, 0), glm::mat4(1.f), &deleted);
    parent->addChild(child);
    // Destroying a parent does not free its children; the child here has to be deleted by hand
    // afterwards.
    parent.reset();
    EXPECT_EQ(deleted, 0);
    delete child;
    EXPECT_EQ(deleted, 1);
}

TEST(meshBone, AlignDqSignsFlipsChildIntoParentsHemisphere)
{
    smallTree t;
    t.root.resetToWorldRestPts();
    t.root.computeDeltaTransforms();
    // Give A the negated form of the same rotation and A1 the parent's original sign.
    dualQuat rootDq = t.root.getWorldDq();
    // The getter returns a const reference, so const_cast is used to plant sign cases directly in
    // the stored values.
    auto& aDq = const_cast<dualQuat&>(t.a->getWorldDq());
    aDq.real = -rootDq.real;
    aDq.dual = -rootDq.dual;
    // A nonzero dual x makes a full eight-component negation visible as -0.25.
    aDq.dual.x = 0.25f;
    auto& a1Dq = const_cast<dualQuat&>(t.a1->getWorldDq());
    a1Dq = rootDq;

    // A points into the opposite hemisphere from root and is negated as a whole; A1 is then
    // compared against A's already-flipped value, so it agrees and stays as it is.
    t.root.alignDqSigns(t.root.getWorldDq());
    EXPECT_FLOAT_EQ(t.a->getWorldDq().real.w, rootDq.real.w) << "A flipped back";
    EXPECT_FLOAT_EQ(t.a->getWorldDq().dual.x, -0.25f) << "all eight components negated";
    EXPECT_FLOAT_EQ(t.a1->getWorldDq().real.w, rootDq.real.w) << "A1 agrees with the flipped A";
    EXPECT_FLOAT_EQ(t.root.getWorldDq().real.w, rootDq.real.w) << "the root never flips";
}

TEST(meshBone, ZeroLengthBoneKeepsFiniteFrames)
{
    // Zero length at rest: the direction stays the default (1, 0).
    meshBone root("root", pt(5, 5), pt(5, 5));
    root.computeRestParentTransforms();
    meshBone* child = makeChild(&root, "child", {5, 5}, {5, 8});
    root.computeRestParentTransforms();
    EXPECT_FLOAT_EQ(root.getRestLength(), 0.f);
    EXPECT_TRUE(matIsFinite(root.getRestWorldMat()));
    EXPECT_TRUE(matIsFinite(root.getBindWorldInvMat()));
    EXPECT_TRUE(matIsFinite(child->getRestWorldMat()));
    EXPECT_NEAR(child->getWorldRestStartPt().x, 5.f, 1e-5);
    EXPECT_NEAR(child->getWorldRestEndPt().y, 8.f, 1e-5);

    // Collapsed while posed: the bone keeps its rest direction.
    root.resetToWorldRestPts();
    // The child collapses to zero length while posed.
    child->setWorldEndPt(child->getWorldStartPt());
    root.computeParentTransforms();
    root.computeDeltaTransforms();
    root.alignDqSigns(root.getWorldDq());
    for (meshBone* bone : root.getAllChildren()) {
        SCOPED_TRACE(bone->getName());
        EXPECT_TRUE(matIsFinite(bone->getWorldDeltaMat()));
        EXPECT_TRUE(dqIsFinite(bone->getWorldDq()));
        // Even collapsed bones keep their rest direction, so the delta stays identity.
        expectMatNear(bone->getWorldDeltaMat(), glm::mat4(1.f), 1e-5f);
    }

    // A rest segment that later collapses keeps its previous local direction.
    meshBone moving("m", pt(0, 0), pt(0, 4));
    // Moving the rest end onto the start keeps the earlier direction (0,1) instead of producing a
    // new one.
    moving.setRestEndPt(pt(0, 0));
    EXPECT_FLOAT_EQ(moving.getLocalRestDir().y, 1.f);
    EXPECT_FLOAT_EQ(moving.getRestLength(), 0.f);
    // Frees the child made by makeChild; root and moving are stack objects.
    root.deleteChildren();
}

TEST(dualQuat, DefaultIsAllZero)
{
    // A default dual quaternion has every component at zero, so real.w is 0 as well and the value
    // is not the identity motion.
    dualQuat dq;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dq.real[i], 0.f);
        EXPECT_EQ(dq.dual[i], 0.f);
    }
}

TEST(dualQuat, TransformMatchesMatrixAndSurvivesScaling)
{
    glm::quat q = glm::angleAxis(0.7f, glm::vec3(0, 0, 1));
    // Rotation first, then translation: p maps to q * p + t, which the expected value repeats.
    dualQuat dq = dualQuat::fromRotationTranslation(q, glm::vec3(3.f, -2.f, 0.f));
    glm::vec3 p(1.f, 2.f, 0.5f);
    glm::vec3 expected = q * p + glm::vec3(3.f, -2.f, 0.f);
    glm::vec3 got = dualQuat::transformPoint(dq, p);
    EXPECT_NEAR(got.x, expected.x, 1e-5);
    EXPECT_NEAR(got.y, expected.y, 1e-5);
    EXPECT_NEAR(got.z, expected.z, 1e-5);

    // Twice the dual quaternion: normalize brings it back; toMatrix needs no normalising.
    dualQuat doubled;
    // Starting from all zeros with both weights at 2 gives twice dq, which is no longer a unit
    // dual quaternion.
    dualQuat::addScaled(doubled, dq, 2.f, 2.f);
    // The matrix still maps p to the expected point with w = 1, so toMatrix cancels out the
    // overall scale.
    glm::mat4 m = dualQuat::toMatrix(doubled);
    glm::vec4 viaMatrix = m * glm::vec4(p, 1.f);
    EXPECT_NEAR(viaMatrix.x, expected.x, 1e-5);
    EXPECT_NEAR(viaMatrix.y, expected.y, 1e-5);
    EXPECT_NEAR(viaMatrix.w, 1.f, 1e-6);
    // After normalising, the doubled value matches the original component by component.
    dualQuat::normalize(doubled);
    EXPECT_NEAR(doubled.real.w, dq.real.w, 1e-6);
    EXPECT_NEAR(doubled.dual.x, dq.dual.x, 1e-6);
}

#pragma once
// Edge-collapse simplification of a triangle mesh with the quadric error metric
// (Garland and Heckbert), a rising error threshold per pass. Used by the
// re-targeting export to thin out each render region before the animation is
// carried over to the thinner mesh.
//
// Every use works on its own Simplifier, so two simplifications can run at once.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace QuadricSimplify {

// Symmetric 4 x 4 matrix of a sum of plane equations a x + b y + c z + d = 0,
// stored as its upper triangle: a², ab, ac, ad, b², bc, bd, c², cd, d².
struct Quadric {
    double m[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    Quadric() = default;
    Quadric(double a, double b, double c, double d);

    Quadric& operator+=(const Quadric& other);
    Quadric operator+(const Quadric& other) const;
    double operator[](int i) const { return m[i]; }
};

// q0 x² + 2 q1 x y + 2 q2 x z + 2 q3 x + q4 y² + 2 q5 y z + 2 q6 y + q7 z² + 2 q8 z + q9
double quadricError(const Quadric& q, double x, double y, double z);

struct Triangle {
    int32_t v[3] = {0, 0, 0};
    // edges 0-1, 1-2, 2-0, then their minimum
    double err[4] = {0, 0, 0, 0};
    int32_t removed = 0;
    int32_t dirty = 0;
    glm::vec3 normal{0.f, 0.f, 1.f};
};

struct Vertex {
    glm::vec3 position{0.f};
    // this vertex's block of the reference list
    int32_t firstRef = 0;
    int32_t refCount = 0;
    Quadric q;
    int32_t border = 0;
};

struct TriangleRef {
    int32_t triangle = 0;
    int32_t corner = 0;
};

class Simplifier {
public:
    std::vector<Triangle> triangles;
    std::vector<Vertex> vertices;
    std::vector<TriangleRef> references;

    // Fills the lists from a 2D mesh (z = 0), three indices per triangle. False,
    // with the lists left empty, when an index names no point.
    bool setMesh(const std::vector<glm::vec2>& points, const std::vector<int32_t>& indices);
    void addTriangle(int32_t a, int32_t b, int32_t c);
    void addVertex(const glm::vec3& position);

    // Collapses edges until at most target triangles remain or 100 passes ran.
    void simplify(int32_t target, double aggressiveness);

    // Surviving triangles' corners and vertices' positions, in list order.
    std::vector<int32_t> getIndices() const;
    std::vector<glm::vec2> getPoints2D() const;

    void refreshMesh(int32_t pass);
    // (error, collapse position) of merging vertices a and b
    std::pair<double, glm::vec3> edgeError(int32_t a, int32_t b) const;
    // True when moving v to position would make one of its triangles nearly
    // degenerate or turn it over; marks the triangles the collapse removes.
    bool collapseFlips(const glm::vec3& position, int32_t other, int32_t v, std::vector<int32_t>& marks) const;
    void retargetTriangles(int32_t kept, int32_t v, const std::vector<int32_t>& marks, int32_t& removedCount);
    void compact();

private:
    void updateTriangleErrors(Triangle& t) const;
};

} // namespace QuadricSimplify

#pragma once
// The engine's small 2D geometry kit: 3x3 transforms, vector operations, angle
// conversion, boxes and polygons, point and segment tests, a convex hull, a
// two-bone IK solver, a speed-limited simulated point, clamps.
// y points up; angles are radians (counter-clockwise) unless a name says degrees.

#include <glm/vec2.hpp>

#include <utility>
#include <vector>

// ---- 3x3 matrices -----------------------------------------------------------
// Nine floats row by row; points are row vectors multiplied from the left
// (p' = p * M), so the translation sits in the third row. translate, scale and
// rotate pre-multiply (M = Op * M): the operation applied last acts first.
void multiplyMat3(float* out, const float* a, const float* b);
glm::vec2 transformPointMat3(const glm::vec2& p, const float* m);
void copyMat3(float* dst, const float* src);
void setIdentityMat3(float* m);
void translateMat3(float* m, float tx, float ty);
void scaleMat3(float* m, float sx, float sy);
void rotateMat3Degrees(float* m, float degrees);

// ---- Vectors and angles -----------------------------------------------------
glm::vec2 angleToUnitVector(float a);
float vectorAngle(const glm::vec2& v);
glm::vec2 rotateVec2(const glm::vec2& v, float a);
glm::vec2 rotateVec2ByCosSin(const glm::vec2& v, float c, float s);
glm::vec2 rotateVec2RandomDegrees(const glm::vec2& v, int minDegrees, int maxDegrees);
float degreesToRadians(float d);
float radiansToDegrees(float r);
glm::vec2 perpendicularVec2(const glm::vec2& v);
glm::vec2 flipVec2X(const glm::vec2& v);
glm::vec2 scaleVec2(const glm::vec2& v, float s);
float dotVec2(const glm::vec2& a, const glm::vec2& b);
float crossVec2(const glm::vec2& a, const glm::vec2& b);
float vec2Length(const glm::vec2& v);
glm::vec2 clampVec2Length(const glm::vec2& v, float maxLength);
glm::vec2 scaleVec2Normalized(const glm::vec2& v, bool normalise, float s);
glm::vec2 projectVec2(const glm::vec2& v, const glm::vec2& dir);
float projectedLength(const glm::vec2& v, const glm::vec2& dir);
glm::vec2 reflectVec2(const glm::vec2& a, const glm::vec2& b);
glm::vec2 midpointVec2(const glm::vec2& a, const glm::vec2& b);
float lerpFloat(float a, float b, float t);
float lerpFloatRef(const float& a, const float& b, const float& t);
glm::vec2 lerpVec2(const glm::vec2& a, const glm::vec2& b, float t);
glm::vec2 mixVec2(const glm::vec2& a, const glm::vec2& b, float t);
glm::vec2 toLocalFrame(const glm::vec2& origin, const glm::vec2& p, float a);
glm::vec2 fromLocalFrame(const glm::vec2& p, const glm::vec2& origin, float a);
// Midpoint, angle and length of the segment a-b (the angle is NaN when a == b).
void segmentMidAngleLength(const glm::vec2& a, const glm::vec2& b, glm::vec2& midpoint, float& angle,
                           float& length);
float wrapAngleDegrees(float x);
int clampInt(int x, int lo, int hi);
float clampFloat(float x, float lo, float hi);
glm::vec2 clampVec2ToRect(const glm::vec2& p, const glm::vec2& minCorner, const glm::vec2& maxCorner);
float fastInverseSqrt(float x);

// ---- Random points (engine generator) -----------------------------------------
glm::vec2 randomPointInDisk(const glm::vec2& centre, int n, float radius);

// ---- Point sets, boxes and polygons -------------------------------------------
struct rectRecord {
    float minX = 0.f;
    float minY = 0.f;
    float maxX = 0.f;
    float maxY = 0.f;
};

glm::vec2 averagePoint(const std::vector<glm::vec2>& points);
std::pair<glm::vec2, glm::vec2> getPointsBounds(const std::vector<glm::vec2>& points);
rectRecord getPointsBoundsRect(const std::vector<glm::vec2>& points);
float polylineLength(const std::vector<glm::vec2>& points);
bool circlesOverlap(const glm::vec2& c1, float r1, const glm::vec2& c2, float r2);
bool circleTouchesGridCells(int count, const glm::vec2& centre, float radius, const glm::vec2& boxCentre,
                            float width, float height);
bool rectsOverlap(const glm::vec2& min1, const glm::vec2& max1, const glm::vec2& min2, const glm::vec2& max2);
bool rectInsideRect(const glm::vec2& min1, const glm::vec2& max1, const glm::vec2& min2, const glm::vec2& max2);
bool rectsOverlapOrInside(const glm::vec2& min1, const glm::vec2& max1, const glm::vec2& min2,
                          const glm::vec2& max2);
bool pointInRect(const glm::vec2& p, const glm::vec2& minCorner, const glm::vec2& maxCorner);
bool pointInCenteredRect(const glm::vec2& p, const glm::vec2& centre, float width, float height);
bool pointInPolygon(const glm::vec2& p, const std::vector<glm::vec2>& polygon);
// Parametric clip of a-b against a counter-clockwise polygon; true when part of
// the segment lies inside.
bool clipSegmentToPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& a, const glm::vec2& b);
bool segmentIntersectsPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& a, const glm::vec2& b);
bool segmentIntersectsPointsBounds(const std::vector<glm::vec2>& points, const glm::vec2& a, const glm::vec2& b);
// Gift wrapping, counter-clockwise from the first point of least x; empty for
// an empty list.
std::vector<glm::vec2> convexHull(const std::vector<glm::vec2>& points);
// Steps the start corner towards the end corner while the box between them
// overlaps any of the boxes (min, max pairs); factor is the number of steps
// across the box's width.
glm::vec2 slideBoxClear(glm::vec2 startCorner, const glm::vec2& endCorner,
                        const std::vector<std::pair<glm::vec2, glm::vec2>>& boxes, float factor);

// ---- Solvers and simulation ---------------------------------------------------
// Chain rooted at the origin; angle1 is the first bone's direction, angle2 the
// second bone's angle relative to the first. True when the target is in reach.
bool solveTwoBoneIK(float& angle1, float& angle2, bool bendPositive, const glm::vec2& target, float length1,
                    float length2);

class simPoint {
public:
    simPoint() = default;
    explicit simPoint(const glm::vec2& p) : position(p) {}
    virtual ~simPoint() = default;

    void update(float dt);

    glm::vec2 position{0.f, 0.f};
    glm::vec2 velocity{0.f, 0.f};
    glm::vec2 acceleration{0.f, 0.f};
    float damping = 0.f;
    float maxSpeed = 10000.f;
};

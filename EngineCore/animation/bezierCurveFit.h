#pragma once
// Fitting densely sampled motion, (frame, value) pairs, into the keys and
// handles of a Bezier keyframe track. Frames and values are treated as 2D
// points in the same units. Three stages: Ramer-Douglas-Peucker simplification,
// least-squares fitting of cubic segments (Schneider's method with halved
// handle lengths), and a clean-up that puts keys on whole frames and handles
// inside their segments.
//
// Point lists returned by the fit are in track order: key, handle, handle,
// key, ... (3k + 1 points), ready for bezierPathSplineInterpolator::getPoints.

#include <glm/vec2.hpp>

#include <stdexcept>
#include <utility>
#include <vector>

// Thrown by the fit for an error tolerance that is not above 0, with the text
// "error value must be greater than 0.0".
class curveFitError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The whole pipeline. Keys land on floor(frame); a handle outside its
// segment's key frames moves to the segment's middle frame. Throws
// curveFitError when errorTolerance <= 0.
std::vector<glm::vec2> fitBezierKeysToSamples(const std::vector<glm::vec2>& samples, float simplifyTolerance,
                                              double errorTolerance);

// Keeps the end points and, recursively, every point farther than the
// tolerance from the chord of its range. Fewer than three points give the
// first and the last (a single point twice); an empty list gives an empty list.
std::vector<glm::vec2> simplifySamples(const std::vector<glm::vec2>& samples, float tolerance);

// Cubic segments through the points, split where the squared error reaches
// the tolerance. The error compared is a squared distance. Throws
// curveFitError when errorTolerance <= 0.
std::vector<glm::vec2> fitCubicRecursive(const std::vector<glm::vec2>& points, double errorTolerance);

// Handles of `point` for a smooth curve through previous, point, next; the
// system uses smoothing 0.5. Returns (first handle, second handle).
std::pair<glm::vec2, glm::vec2> computeSmoothHandles(const glm::vec2& previous, const glm::vec2& point,
                                                     const glm::vec2& next, float smoothing);

// Perpendicular distance of p from the line through a and b (the distance to a
// when a and b coincide).
float pointLineDistance(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b);

// v *= factor / 2, in place.
void scaleHalf(glm::vec2& v, float factor);

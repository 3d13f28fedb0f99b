/*
 * Turns dense (frame, value) samples into a Bezier key/handle list. simplifySamples keeps the
 * points that stray from chords. cubicFitter fits cubic segments and splits a range at its worst
 * point when the fit misses. fitBezierKeysToSamples chains both, then floors key frames and pulls
 * stray handles to the segment middle. Both passes keep an explicit stack of pending ranges
 * instead of recursing, and cubicFitter's steps share the parameter array u, so a range is
 * parameterised before it is generated, measured or reparameterised.
 */
#include "EngineCore/animation/bezierCurveFit.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace {

using dvec2 = glm::dvec2;
using bezierSegment = std::array<dvec2, 4>;

constexpr int kMaxReparameterisations = 4;

// Unit vector, or zero for a zero vector (coincident samples give no
// direction; a zero tangent then yields handles on the key).
dvec2 unitOrZero(const dvec2& v)
{
    const double len = glm::length(v);
    return len > 0.0 ? v / len : dvec2(0.0);
}

// Points of any degree, evaluated by repeated linear interpolation.
template <size_t N>
dvec2 evaluate(std::array<dvec2, N> p, double u)
{
    // Each level blends neighbouring points, leaving one point after N - 1 levels; p is a by-value
    // copy. With N = 2, u = 0.25 on (0,0), (4,8) gives (1,2).
    for (size_t level = 1; level < N; ++level) {
        for (size_t i = 0; i < N - level; ++i)
            p[i] = p[i] * (1.0 - u) + p[i + 1] * u;
    }
    return p[0];
}

// Inclusive index range. Both tangents point into the range, so a handle is key + tangent * length
// at either end.
struct fitRange {
    size_t first;
    size_t last;
    dvec2 startTangent;
    dvec2 endTangent;
};

class cubicFitter {
public:
    cubicFitter(const std::vector<glm::vec2>& in, double tolerance) : error(tolerance)
    {
        d.reserve(in.size());
        for (const glm::vec2& p : in)
            d.emplace_back(p.x, p.y);
    }

    // Output is the first point, then handle, handle, key for each fitted segment, 3k + 1 points
    // in all.
    std::vector<glm::vec2> run()
    {
        std::vector<glm::vec2> out;
        if (d.empty())
            return out;
        if (d.size() == 1) {
            // A lone point: one segment of zero length.
            out.assign(4, glm::vec2(d[0]));
            return out;
        }
        const size_t n = d.size();
        out.emplace_back(d[0]);
        // Ranges are fitted left to right; the explicit stack keeps long
        // sample lists from recursing as deep as they are long.
        std::vector<fitRange> pending;
        // With two points the end tangents are opposite unit vectors along the chord.
        pending.push_back({0, n - 1, unitOrZero(d[1] - d[0]), unitOrZero(d[n - 2] - d[n - 1])});
        while (!pending.empty()) {
            // The left half is pushed last and so popped first, which appends segments left to
            // right.
            const fitRange range = pending.back();
            pending.pop_back();
            bezierSegment segment;
            size_t split = 0;
            if (fitOne(range, segment, split)) {
                out.emplace_back(segment[1]);
                out.emplace_back(segment[2]);
                out.emplace_back(segment[3]);
                continue;
            }
            // The split tangent is the normalised direction from the next sample to the previous
            // one. It is the left half's end tangent and, negated, the right half's start tangent.
            // split is always interior, so both of its neighbours exist.
            const dvec2 centre = unitOrZero(((d[split - 1] - d[split]) + (d[split] - d[split + 1])) * 0.5);
            pending.push_back({split, range.last, -centre, range.endTangent});
            pending.push_back({range.first, split, range.startTangent, centre});
        }
        return out;
    }

private:
    // True with the finished segment, or false with the point to split at.
    bool fitOne(const fitRange& r, bezierSegment& segment, size_t& split)
    {
        const dvec2& df = d[r.first];
        const dvec2& dl = d[r.last];
        // With two points the handles lie a sixth of the chord along the tangents, e.g. a chord of
        // 6 gives handles of length 1.
        if (r.last == r.first + 1) {
            const double s = glm::length(dl - df) / 3.0 * 0.5;
            segment = {df, df + r.startTangent * s, dl + r.endTangent * s, dl};
            return true;
        }
        chordLengthParameters(r);
        segment = generate(r);
        double maxError = measure(r, segment, split);
        if (maxError < error)
            return true;
        // Newton passes run only while maxError is below error squared, so with a tolerance of 1
        // or less a missed range is split at once.
        if (maxError < error * error) {
            for (int pass = 0; pass < kMaxReparameterisations; ++pass) {
                reparameterise(r, segment);
                segment = generate(r);
                maxError = measure(r, segment, split);
                if (maxError < error)
                    return true;
            }
        }
        return false;
    }

    // u is the cumulative chord length over the total: (0,0), (3,4), (6,8) give 0, 0.5, 1.
    void chordLengthParameters(const fitRange& r)
    {
        const size_t count = r.last - r.first + 1;
        u.assign(count, 0.0);
        for (size_t k = 1; k < count; ++k)
            u[k] = u[k - 1] + glm::length(d[r.first + k] - d[r.first + k - 1]);
        const double total = u.back();
        for (size_t k = 1; k < count; ++k) {
            // All points on one spot: spread the parameters evenly instead.
            u[k] = total > 0.0 ? u[k] / total : static_cast<double>(k) / static_cast<double>(count - 1);
        }
    }

    // Least-squares handle lengths with the keys fixed: rest is each point's miss with both
    // handles on their keys, and the 2x2 normal equations are solved by Cramer's rule. A zero
    // determinant leaves both lengths 0, which forces the fallback.
    bezierSegment generate(const fitRange& r) const
    {
        const dvec2& df = d[r.first];
        const dvec2& dl = d[r.last];
        const dvec2& ta = r.startTangent;
        const dvec2& tb = r.endTangent;
        double c00 = 0.0, c01 = 0.0, c11 = 0.0, x0 = 0.0, x1 = 0.0;
        for (size_t k = 0; k < u.size(); ++k) {
            const double t = u[k];
            const double s = 1.0 - t;
            const double b0 = s * s * s;
            const double b1 = 3.0 * t * s * s;
            const double b2 = 3.0 * t * t * s;
            const double b3 = t * t * t;
            const dvec2 a1 = ta * (0.5 * b1);
            const dvec2 a2 = tb * (0.5 * b2);
            const dvec2 rest = d[r.first + k] - (df * (b0 + b1) + dl * (b2 + b3));
            c00 += glm::dot(a1, a1);
            c01 += glm::dot(a1, a2);
            c11 += glm::dot(a2, a2);
            x0 += glm::dot(a1, rest);
            x1 += glm::dot(a2, rest);
        }
        const double det = c00 * c11 - c01 * c01;
        double alphaA = 0.0, alphaB = 0.0;
        if (det != 0.0) {
            alphaA = (c11 * x0 - c01 * x1) / det;
            alphaB = (c00 * x1 - c01 * x0) / det;
        }
        const double chord = glm::length(dl - df);
        const double epsilon = 1.0e-6 * chord;
        // The halved basis and the halved lengths cancel in the least-squares
        // case; the fallback handles are a sixth of the chord long.
        const bezierSegment fitted{df, df + ta * (alphaA * 0.5), dl + tb * (alphaB * 0.5), dl};
        // The fallback is taken for a length under a millionth of the chord (negative included), a
        // length over twice the chord, or handles that run backwards in frames.
        if (alphaA < epsilon || alphaB < epsilon || alphaA > 2.0 * chord || alphaB > 2.0 * chord ||
            !framesInOrder(fitted)) {
            const double s = chord / 3.0 * 0.5;
            return {df, df + ta * s, dl + tb * s, dl};
        }
        return fitted;
    }

    // Points are (frame, value): a segment whose handles leave the frames of
    // its keys, or pass each other, runs backwards in time. With few points
    // the least-squares lengths can do that while matching every point, and
    // the track would then swing far from the samples between them.
    static bool framesInOrder(const bezierSegment& s)
    {
        // Only segments whose end key is later in frame are checked.
        const double a = s[0].x, b = s[3].x;
        if (!(b > a))
            return true;
        return a <= s[1].x && s[1].x <= s[2].x && s[2].x <= b;
    }

    // Largest squared distance of an interior point from the segment at its
    // parameter; split is where it occurs (the later point on ties).
    double measure(const fitRange& r, const bezierSegment& segment, size_t& split) const
    {
        double maxError = 0.0;
        split = (r.first + r.last) / 2;
        for (size_t k = 1; k + 1 < u.size(); ++k) {
            const dvec2 diff = evaluate(segment, u[k]) - d[r.first + k];
            const double err = glm::dot(diff, diff);
            if (err >= maxError) {
                maxError = err;
                split = r.first + k;
            }
        }
        return maxError;
    }

    // One Newton step of every parameter towards the closest curve point.
    void reparameterise(const fitRange& r, const bezierSegment& q)
    {
        // q1 and q2 are the control points of the first and second derivative curves. t moves by f
        // / f' for f(t) = (Q(t) - P) . Q'(t); it is kept when f' is 0 and is not clamped to [0,
        // 1].
        const std::array<dvec2, 3> q1 = {(q[1] - q[0]) * 3.0, (q[2] - q[1]) * 3.0, (q[3] - q[2]) * 3.0};
        const std::array<dvec2, 2> q2 = {(q1[1] - q1[0]) * 2.0, (q1[2] - q1[1]) * 2.0};
        for (size_t k = 0; k < u.size(); ++k) {
            const double t = u[k];
            const dvec2 diff = evaluate(q, t) - d[r.first + k];
            const dvec2 d1 = evaluate(q1, t);
            const dvec2 d2 = evaluate(q2, t);
            const double denominator = glm::dot(d1, d1) + glm::dot(diff, d2);
            if (denominator != 0.0)
                u[k] = t - glm::dot(diff, d1) / denominator;
        }
    }

    // u holds the current range's parameters; error is a squared-distance tolerance.
    std::vector<dvec2> d;
    std::vector<double> u;
    double error;
};

} // namespace

std::vector<glm::vec2> simplifySamples(const std::vector<glm::vec2>& samples, float tolerance)
{
    if (samples.empty())
        return {};
    // A single point comes back twice, as front and back.
    if (samples.size() < 3)
        return {samples.front(), samples.back()};

    std::vector<bool> keep(samples.size(), false);
    keep.front() = true;
    keep.back() = true;
    std::vector<std::pair<size_t, size_t>> pending{{0, samples.size() - 1}};
    while (!pending.empty()) {
        const auto [first, last] = pending.back();
        pending.pop_back();
        if (last - first < 2)
            continue;
        const glm::dvec2 p0(samples[first]);
        const glm::dvec2 chord = glm::dvec2(samples[last]) - p0;
        const double chordLength = glm::length(chord);
        double largest = -1.0;
        size_t farthest = first + 1;
        // This is the perpendicular distance to the infinite line through the ends, so a point
        // past an end is not measured to that end.
        for (size_t i = first + 1; i < last; ++i) {
            const glm::dvec2 rel = glm::dvec2(samples[i]) - p0;
            // A chord of zero length (both ends on one spot) measures from that spot.
            const double dist = chordLength > 0.0
                                    ? std::fabs(rel.y * chord.x / chordLength - rel.x * chord.y / chordLength)
                                    : glm::length(rel);
            if (dist > largest) {
                largest = dist;
                farthest = i;
            }
        }
        // Only a distance strictly above the tolerance keeps a point. Stack order does not matter
        // because the results are flags.
        if (largest > static_cast<double>(tolerance)) {
            keep[farthest] = true;
            pending.emplace_back(farthest, last);
            pending.emplace_back(first, farthest);
        }
    }
    std::vector<glm::vec2> out;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (keep[i])
            out.push_back(samples[i]);
    }
    return out;
}

std::vector<glm::vec2> fitCubicRecursive(const std::vector<glm::vec2>& points, double errorTolerance)
{
    // The negated test also rejects NaN.
    if (!(errorTolerance > 0.0))
        throw curveFitError("error value must be greater than 0.0");
    return cubicFitter(points, errorTolerance).run();
}

std::vector<glm::vec2> fitBezierKeysToSamples(const std::vector<glm::vec2>& samples, float simplifyTolerance,
                                              double errorTolerance)
{
    std::vector<glm::vec2> points = fitCubicRecursive(simplifySamples(samples, simplifyTolerance), errorTolerance);
    for (size_t i = 0; i < points.size(); i += 3)
        points[i].x = std::floor(points[i].x);
    // For keys a and b, handles at or past b, then handles at or before a, move to the mid-frame.
    // Keys 10 and 20 with a handle at 21 give 15; keys on one frame pull both handles onto it.
    for (size_t i = 3; i < points.size(); i += 3) {
        const float a = points[i - 3].x;
        const float b = points[i].x;
        const float mid = (a + b) * 0.5f;
        for (size_t h = i - 2; h < i; ++h) {
            if (points[h].x >= b)
                points[h].x = mid;
        }
        for (size_t h = i - 2; h < i; ++h) {
            if (points[h].x <= a)
                points[h].x = mid;
        }
    }
    return points;
}

std::pair<glm::vec2, glm::vec2> computeSmoothHandles(const glm::vec2& previous, const glm::vec2& point,
                                                     const glm::vec2& next, float smoothing)
{
    const float g = glm::length(point - previous);
    const float h = glm::length(next - point);
    // When the point sits on both neighbours (within float epsilon), both handles go to the
    // midpoint of previous and next.
    if (g + h <= 1.1920929e-7f) {
        const glm::vec2 mid = (previous + next) * 0.5f;
        return {mid, mid};
    }
    const glm::vec2 span = next - previous;
    // Handles lie along next - previous, scaled by smoothing and each side's share of the
    // distance. (0,0), (1,0), (3,0) with smoothing 0.5 give handles (0.5,0) and (2,0).
    return {point - span * (smoothing * g / (g + h)), point + span * (smoothing * h / (g + h))};
}

float pointLineDistance(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    const glm::vec2 line = b - a;
    const float len = glm::length(line);
    if (len <= 0.f)
        return glm::length(p - a);
    const glm::vec2 rel = p - a;
    return std::fabs(rel.x * line.y - rel.y * line.x) / len;
}

void scaleHalf(glm::vec2& v, float factor)
{
    v *= factor * 0.5f;
}

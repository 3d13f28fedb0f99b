/*
 * Draws one row of the curve pane with NanoVG and answers its hit tests. rebuildCells lays out one
 * cell per frame of the playback range, fitValueRange fits a vertical value window to the curve's
 * points, and toScreen maps (frame, value) points into row coordinates from both plus the scroll
 * offset. draw strokes the cell grid, then samples each group of four screen points (key, handle,
 * handle, key) into a polyline, then draws handles and knobs. moveSelectedPoint edits the curve
 * only when the last two pickPoint calls found the same point. Points come from a
 * bezierPathSplineInterpolator; any other interpolator yields no points.
 */
#include "app/timeline/WinSplineKnots.h"

#include "EngineCore/animation/Spline_Object.h"
#include "EngineCore/animation/bezierPathSplineInterpolator.h"
#include "EngineCore/animation/geometryUtil.h"
#include "EngineCore/document/EngineAppUtilities.h"

#include <nanovg.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A valueRange at or below this counts as not yet fitted.
constexpr float kFloatEpsilon = std::numeric_limits<float>::epsilon();

const std::vector<glm::vec2>* curvePoints(const basicInterpolator* interpolator) {
    // dynamic_cast of a null pointer is null too, so a missing interpolator and one of another
    // kind both read as "no points" to every caller.
    const auto* curve = dynamic_cast<const bezierPathSplineInterpolator*>(interpolator);
    return curve != nullptr ? &curve->getPoints() : nullptr;
}

} // namespace

glm::vec2 WinSplineKnots::getSelectedPoint() const {
    const std::vector<glm::vec2>* points = curvePoints(interpolator);
    // Outside a valid selection the origin is returned, not an error.
    if (points == nullptr || selectedPoint < 0 || selectedPoint >= static_cast<int>(points->size())) {
        return {0.f, 0.f};
    }
    return (*points)[static_cast<size_t>(selectedPoint)];
}

void WinSplineKnots::rebuildCells() {
    std::lock_guard<std::mutex> held(cellLock);
    cells.clear();
    const auto [start, end] = EngineAppUtilities::getPlaybackRange();
    float x = kCellStartX;
    // One cell per frame, both ends included: range 0..3 with scale 100 gives (0,200), (1,300),
    // (2,400), (3,500); an end before the start gives no cells.
    for (int frame = start; frame <= end; ++frame) {
        cells.emplace_back(frame, x);
        x += scale;
    }
    // Flags are reset only when the cell count changes, so a rebuild with the same count keeps the
    // flags by index even if the frames moved.
    if (cells.size() != cellSelection.size()) {
        cellSelection.assign(cells.size(), false);
    }
}

float WinSplineKnots::getScrollOffset() const {
    const float n = static_cast<float>(cells.size());
    // With 11 cells, scale 100 and scroll 0.5 the offset is -1.1 * 10 * 100 * 0.5 = -550; scroll 0
    // gives 0.
    const float m = cells.size() > 2 ? n - 1.f : n;
    return -1.1f * m * scale * scroll;
}

void WinSplineKnots::fitValueRange() {
    const std::vector<glm::vec2>* points = curvePoints(interpolator);
    // With fewer than two points the window is left as it was.
    if (points == nullptr || points->size() <= 1) {
        return;
    }
    float largest = -std::numeric_limits<float>::max();
    float smallest = std::numeric_limits<float>::max();
    double sum = 0.0;
    for (const glm::vec2& point : *points) {
        largest = std::max(largest, point.y);
        smallest = std::min(smallest, point.y);
        sum += point.y;
    }
    const float mean = static_cast<float>(sum / static_cast<double>(points->size()));
    // The spread is rounded up to a multiple of 2.5, then one more step is added: values 1..8 give
    // spread 7, 7 / 2.5 = 2.8, ceil 3, plus 1 is 4, times 2.5 is 10.
    const float candidate = (static_cast<float>(static_cast<int>(std::ceil((largest - smallest) / 2.5f))) + 1.f) * 2.5f;
    const float r = valueRange;
    // The window is refitted when the curve needs a wider one, or when the old-size window centred
    // on the mean would leave the stored bounds.
    if (candidate > r || mean - r / 2.f < rangeLow || mean + r / 2.f > rangeHigh) {
        valueRange = candidate;
        rangeLow = mean - r / 2.f;
        rangeHigh = mean + r / 2.f;
        rangeMiddle = mean;
    }
    // Keeps toScreen's division by valueRange / 2 away from zero.
    if (valueRange <= kFloatEpsilon) {
        valueRange = 1.f;
    }
}

glm::vec2 WinSplineKnots::toScreen(const glm::vec2& point, size_t pointCount) const {
    const float firstFrame = cells.empty() ? 0.f : static_cast<float>(cells.front().first);
    const float firstX = cells.empty() ? kCellStartX : cells.front().second;
    // Frame 3, first cell frame 0 at x 200, scale 100, no scroll: 3 * 100 + 200 + 50 = 550. The
    // half scale centres the point in its cell.
    const float x = (point.x - firstFrame) * scale + firstX + getScrollOffset() + scale / 2.f;
    // A single point, or an unfitted window, sits on the middle line.
    if (pointCount == 1 || valueRange <= 0.f) {
        return {x, height / 2.f};
    }
    // rangeMiddle lands at half height, and rangeMiddle plus or minus valueRange / 2 lands at 5%
    // and 95% of the height, flipped so larger values are higher: with height 100 the upper bound
    // is at y 5 and the lower at y 95.
    const float y = height - ((point.y - rangeMiddle) / (valueRange / 2.f) * height * 0.45f + height / 2.f);
    return {x, y};
}

std::vector<glm::vec2> WinSplineKnots::computeScreenPoints() const {
    std::vector<glm::vec2> result;
    const std::vector<glm::vec2>* points = curvePoints(interpolator);
    if (points == nullptr) {
        return result;
    }
    result.reserve(points->size());
    for (const glm::vec2& point : *points) {
        // Same order as the curve's points, so indices here match selectedPoint and the
        // interpolator's indices.
        result.push_back(toScreen(point, points->size()));
    }
    return result;
}

void WinSplineKnots::sampleCurve() {
    curveSamples.clear();
    // Kept for draw's handles and knobs.
    screenPoints = computeScreenPoints();
    const size_t count = screenPoints.size();
    // Under four points there is no full segment, and curveSamples stays empty.
    if (count < 4) {
        return;
    }
    // A segment of thousands of pixels is drawn with no more samples than the
    // view is wide: the curve is smooth at that density anyway.
    const float sampleCap = std::max(64.f, 2.f * width);
    // Segments share their end keys: points 0-3, 3-6 and so on. With 7 points j is 0 and 3;
    // leftover points that do not fill a group are not sampled.
    for (size_t j = 0; j + 3 < count; j += 3) {
        const glm::vec2& first = screenPoints[j];
        const glm::vec2& last = screenPoints[j + 3];
        // Handles stay between their keys' frames, so the segment lies
        // within its keys' x span: one off screen needs only its ends.
        if (width > 0.f && (last.x < 0.f || first.x > width)) {
            // An off-screen segment still adds its first key, so the polyline stays connected.
            curveSamples.push_back(first);
            continue;
        }
        const float xs[4] = {first.x, screenPoints[j + 1].x, screenPoints[j + 2].x, last.x};
        const float ys[4] = {first.y, screenPoints[j + 1].y, screenPoints[j + 2].y, last.y};
        Spline_Object segment(xs, ys, 4);
        const float span = std::min(last.x - first.x, sampleCap);
        // About one sample per pixel of span: a span of 200 gives step 0.005 and 200 samples. A
        // span under one pixel, or a negative one, gives the single sample t = 0.
        const float step = span >= 1.f ? 1.f / span : 1.f;
        for (int i = 0;; ++i) {
            const float t = static_cast<float>(i) * step;
            // t = 1 is left out; the next segment's t = 0 or the final push supplies that point.
            if (t >= 1.f) {
                break;
            }
            glm::vec2 sample;
            segment.getPoint(sample.x, sample.y, t);
            curveSamples.push_back(sample);
        }
    }
    // The curve's last point closes the polyline.
    curveSamples.push_back(screenPoints.back());
}

void WinSplineKnots::draw() {
    // Without a context nothing is drawn and nothing is resampled.
    if (vg == nullptr) {
        return;
    }
    const float offset = getScrollOffset();
    nvgStrokeWidth(vg, 1.f);
    nvgStrokeColor(vg, nvgRGBA(255, 255, 255, 55));
    // The cells' outlines as one path of lines: neighbouring cells share
    // their vertical edges, and one stroke draws each pixel once.
    nvgBeginPath(vg);
    bool any = false;
    float left = 0.f;
    float right = 0.f;
    for (const auto& cell : cells) {
        const float x = cell.second + offset;
        // With a positive scale the cells run left to right, so the first cell past the right edge
        // ends the loop.
        if (x > width) {
            break;
        }
        if (x + scale < 0.f) {
            continue;
        }
        // The first visible cell adds its left edge, and each visible cell adds its right edge.
        if (!any) {
            any = true;
            left = x;
            nvgMoveTo(vg, x, 0.f);
            nvgLineTo(vg, x, height);
        }
        nvgMoveTo(vg, x + scale, 0.f);
        nvgLineTo(vg, x + scale, height);
        right = x + scale;
    }
    // The top and bottom lines span only the visible cells.
    if (any) {
        nvgMoveTo(vg, left, 0.f);
        nvgLineTo(vg, right, 0.f);
        nvgMoveTo(vg, left, height);
        nvgLineTo(vg, right, height);
    }
    nvgStroke(vg);

    // The window is fitted on the first draw; later draws keep it until fitValueRange is called
    // again.
    if (valueRange <= kFloatEpsilon) {
        fitValueRange();
    }
    // Resampled on every draw, so scroll, scale and size changes show at once.
    sampleCurve();
    const size_t count = screenPoints.size();
    if (count >= 4) {
        nvgStrokeWidth(vg, 2.f);
        nvgStrokeColor(vg, nvgRGBA(0, 150, 255, 255));
        nvgBeginPath(vg);
        nvgMoveTo(vg, screenPoints.front().x, screenPoints.front().y);
        for (const glm::vec2& sample : curveSamples) {
            nvgLineTo(vg, sample.x, sample.y);
        }
        nvgStroke(vg);
    }

    nvgStrokeColor(vg, nvgRGBA(0, 255, 0, 155));
    nvgStrokeWidth(vg, 1.f);
    // The margin of 10 pixels keeps knobs that are partly on screen at the edges.
    for (size_t j = 0; j + 3 < count; j += 3) {
        // Knobs of segments wholly off screen are not drawn.
        if (width > 0.f && (screenPoints[j + 3].x < -10.f || screenPoints[j].x > width + 10.f)) {
            continue;
        }
        nvgBeginPath(vg);
        nvgMoveTo(vg, screenPoints[j].x, screenPoints[j].y);
        nvgLineTo(vg, screenPoints[j + 1].x, screenPoints[j + 1].y);
        nvgMoveTo(vg, screenPoints[j + 3].x, screenPoints[j + 3].y);
        nvgLineTo(vg, screenPoints[j + 2].x, screenPoints[j + 2].y);
        nvgStroke(vg);
        for (size_t k = 0; k < 4; ++k) {
            // Keys get 5-pixel pale blue knobs and handles 3-pixel green ones.
            const bool key = k == 0 || k == 3;
            nvgBeginPath(vg);
            nvgCircle(vg, screenPoints[j + k].x, screenPoints[j + k].y, key ? 5.f : 3.f);
            nvgFillColor(vg, key ? nvgRGBA(180, 225, 255, 255) : nvgRGBA(0, 255, 0, 255));
            nvgFill(vg);
        }
    }
    // The last point's knob is drawn even with fewer than four points, when no group loop runs.
    if (count > 0) {
        nvgBeginPath(vg);
        nvgCircle(vg, screenPoints.back().x, screenPoints.back().y, 5.f);
        nvgFillColor(vg, nvgRGBA(180, 225, 255, 255));
        nvgFill(vg);
    }
    // The selection halo is drawn last, over the knob.
    if (selectedPoint >= 0 && selectedPoint < static_cast<int>(count)) {
        nvgBeginPath(vg);
        nvgCircle(vg, screenPoints[static_cast<size_t>(selectedPoint)].x,
                  screenPoints[static_cast<size_t>(selectedPoint)].y, 6.25f);
        nvgFillColor(vg, nvgRGBA(255, 255, 0, 120));
        nvgFill(vg);
    }
}

void WinSplineKnots::drawTitle() {
    if (vg == nullptr) {
        return;
    }
    const glm::vec3& colour = highlighted ? highlightColour : backgroundColour;
    // Halves the brightness: a channel of 1.0 becomes 127.
    auto channel = [](float c) { return static_cast<unsigned char>(static_cast<int>(c * 255.f * 0.5f)); };
    nvgBeginPath(vg);
    nvgRect(vg, 0.f, 0.f, kTitleWidth, height);
    nvgFillColor(vg, nvgRGBA(channel(colour.r), channel(colour.g), channel(colour.b), 255));
    nvgFill(vg);

    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgFontSize(vg, 16.f);
    nvgFontFace(vg, "bold");
    nvgFontBlur(vg, 0.5f);
    nvgFillColor(vg, nvgRGBA(255, 255, 180, 255));
    // The name is placed after the holder name at about 5 pixels per character: a holder name of 8
    // characters puts it at x 90.
    nvgText(vg, 50.f + 5.f * static_cast<float>(holderName.size()), height / 2.f, name.c_str(), nullptr);
    nvgFillColor(vg, nvgRGBA(255, 255, 255, 255));
    nvgText(vg, 10.f, height / 2.f, holderName.c_str(), nullptr);
    nvgFontBlur(vg, 0.f);
}

int WinSplineKnots::selectCellsInBox(const glm::vec2& a, const glm::vec2& b, bool replace, float verticalScroll) {
    // Both corners are shifted by the vertical scroll into curve-view coordinates, which the cell
    // rectangles use through origin.
    const glm::vec2 p(a.x, a.y - verticalScroll);
    const glm::vec2 q(b.x, b.y - verticalScroll);
    const glm::vec2 boxMin(std::min(p.x, q.x), std::min(p.y, q.y));
    const glm::vec2 boxMax(std::max(p.x, q.x), std::max(p.y, q.y));
    const float offset = getScrollOffset();
    int touched = 0;
    for (size_t i = 0; i < cells.size() && i < cellSelection.size(); ++i) {
        const glm::vec2 cellMin(cells[i].second + offset + origin.x, origin.y);
        const glm::vec2 cellMax = cellMin + glm::vec2(scale, height);
        const bool hit = rectsOverlapOrInside(boxMin, boxMax, cellMin, cellMax);
        // Replace sets every cell to whether it was hit; otherwise only hit cells toggle. The
        // count returned is of hit cells, not of changed ones.
        if (replace) {
            cellSelection[i] = hit;
        } else if (hit) {
            cellSelection[i] = !cellSelection[i];
        }
        touched += hit ? 1 : 0;
    }
    return touched;
}

std::vector<int> WinSplineKnots::getSelectedCellFrames() const {
    std::vector<int> frames;
    for (size_t i = 0; i < cells.size() && i < cellSelection.size(); ++i) {
        if (cellSelection[i]) {
            frames.push_back(cells[i].first);
        }
    }
    return frames;
}

void WinSplineKnots::pickPoint(const glm::vec2& p, float verticalScroll) {
    // The previous pick is kept before clearing, so moveSelectedPoint can tell a repeated pick of
    // the same point.
    previousSelectedPoint = selectedPoint;
    selectedPoint = -1;
    // Converts to row coordinates by flipping y, since curve-view y counts upward from the bottom.
    const glm::vec2 local(p.x, height - (p.y - verticalScroll - origin.y));
    // Computed fresh rather than read from screenPoints, which holds the last draw.
    const std::vector<glm::vec2> points = computeScreenPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec2 d = points[i] - local;
        // The first point within 7.5 pixels in index order wins, so a key beats a later handle on
        // the same spot.
        if (d.x * d.x + d.y * d.y <= kPickRadiusSq) {
            selectedPoint = static_cast<int>(i);
            return;
        }
    }
}

std::pair<float, float> WinSplineKnots::getDragFactors() const {
    // The inverse of toScreen's scales: with scale 100, valueRange 10 and height 100 this is
    // (0.01, 0.111).
    return {1.f / scale, (valueRange / 2.f) / (height * 0.45f)};
}

bool WinSplineKnots::moveSelectedPoint(float frameDelta, float valueDelta) {
    auto* curve = dynamic_cast<bezierPathSplineInterpolator*>(interpolator);
    // Refuses unless the last two picks found the same point and the curve has at least two
    // points.
    if (curve == nullptr || selectedPoint < 0 || selectedPoint != previousSelectedPoint ||
        curve->getPoints().size() <= 1 || selectedPoint >= static_cast<int>(curve->getPoints().size())) {
        return false;
    }
    curve->movePoint(selectedPoint, frameDelta, valueDelta);
    // The frame table is rebuilt after each move.
    curve->rebuildFrameTable();
    return true;
}

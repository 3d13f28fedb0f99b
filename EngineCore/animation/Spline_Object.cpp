/*
 * Bezier evaluation over the caller's control-point arrays. The constructor marks a refused count
 * with -1. getPoint copies the points into work arrays and collapses them by de Casteljau, and
 * getNormal rotates the chord between two getPoint results.
 */
#include "EngineCore/animation/Spline_Object.h"

#include <cmath>
#include <iostream>

Spline_Object::Spline_Object(const float* xValues, const float* yValues, int countIn)
    : xSrc(xValues), ySrc(yValues), count(countIn)
{
    if (countIn > MAX_SPLINE_COPY_POINTS) {
        std::cout << "Spline_Object::Spline_Object() - Exceeded MAX_SPLINE_COPY_POINTS! You are sending in: "
                  << countIn << " points!" << std::endl;
        count = -1;
    } else if (countIn < 0 || (countIn > 0 && (!xValues || !yValues))) {
        count = -1;
    }
}

void Spline_Object::getPoint(float& x, float& y, float u)
{
    if (count <= 0) {
        x = 0.f;
        y = 0.f;
        return;
    }
    // The collapse below overwrites the work arrays, so the source is copied fresh on every call.
    for (int i = 0; i < count; ++i) {
        xWork[i] = xSrc[i];
        yWork[i] = ySrc[i];
    }
    const float v = 1.f - u;
    // Three points (0,0), (1,2), (2,0) at u = 0.5 give (0.5,1), (1.5,1) after one pass, then
    // (1,1).
    for (int level = count; level >= 2; --level) {
        for (int i = 0; i <= level - 2; ++i) {
            xWork[i] = xWork[i + 1] * u + xWork[i] * v;
            yWork[i] = yWork[i + 1] * u + yWork[i] * v;
        }
    }
    x = xWork[0];
    y = yWork[0];
}

void Spline_Object::getNormal(float& nx, float& ny, float u)
{
    float x0, y0, x1, y1;
    getPoint(x0, y0, u);
    getPoint(x1, y1, u + 0.1f);
    float dx = x1 - x0;
    float dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    // A chord shorter than about float epsilon is not normalised; the raw rotated vector, possibly
    // zero, is returned.
    if (len < 1.1920929e-7f) {
        nx = -dy;
        ny = dx;
        return;
    }
    nx = -dy / len;
    ny = dx / len;
}

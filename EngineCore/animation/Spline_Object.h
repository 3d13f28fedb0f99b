#pragma once

#define MAX_SPLINE_COPY_POINTS 600

// One Bezier curve of any degree over at most 600 control points, evaluated by
// repeated linear interpolation (de Casteljau). The control-point arrays are
// the caller's and must outlive the object; they are re-read on every call.
class Spline_Object {
public:
    Spline_Object(const float* xValues, const float* yValues, int count);
    ~Spline_Object() = default;

    // False when construction was refused (over MAX_SPLINE_COPY_POINTS or a
    // negative count); such an object evaluates to (0, 0).
    bool isValid() const { return count >= 0; }
    int getCount() const { return count; }

    void getPoint(float& x, float& y, float u);
    // A unit normal from the chord to the point 0.1 further along.
    void getNormal(float& nx, float& ny, float u);

private:
    const float* xSrc;
    const float* ySrc;
    float xWork[MAX_SPLINE_COPY_POINTS];
    float yWork[MAX_SPLINE_COPY_POINTS];
    int count;
};

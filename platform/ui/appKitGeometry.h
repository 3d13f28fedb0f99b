#pragma once
// AppKit geometry has its origin at the bottom left with y growing upwards;
// Qt's at the top left with y growing downwards. Every conversion between
// the two goes through these functions. Heights are those of the container
// the coordinates live in (a view's height for view coordinates).

#include <QPointF>
#include <QRectF>

namespace AppKitGeometry {

// A rectangle as AppKit gives it: origin is the bottom-left corner.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

double flipY(double y, double containerHeight);
QPointF toQtPoint(const QPointF& appKitPoint, double containerHeight);
QPointF fromQtPoint(const QPointF& qtPoint, double containerHeight);
QRectF toQtRect(const Rect& rect, double containerHeight);
Rect fromQtRect(const QRectF& rect, double containerHeight);
// Mouse movement between two Qt positions with NSEvent's signs: deltaX grows
// to the right, deltaY grows downwards.
QPointF mouseDelta(const QPointF& previousQtPos, const QPointF& currentQtPos);

} // namespace AppKitGeometry

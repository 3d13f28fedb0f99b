/*
 * Converts points and rectangles between AppKit's bottom-left origin and Qt's top-left origin by
 * reflecting y about the container height. Each conversion is its own inverse.
 */
#include "platform/ui/appKitGeometry.h"

namespace AppKitGeometry {

// Applying flipY twice returns the input: with height 100, y 30 becomes 70 and then 30 again.
double flipY(double y, double containerHeight) {
    return containerHeight - y;
}

QPointF toQtPoint(const QPointF& appKitPoint, double containerHeight) {
    return QPointF(appKitPoint.x(), flipY(appKitPoint.y(), containerHeight));
}

QPointF fromQtPoint(const QPointF& qtPoint, double containerHeight) {
    return QPointF(qtPoint.x(), flipY(qtPoint.y(), containerHeight));
}

QRectF toQtRect(const Rect& rect, double containerHeight) {
    // The AppKit top edge (y + height) becomes Qt's top.
    return QRectF(rect.x, containerHeight - (rect.y + rect.height), rect.width, rect.height);
}

// With height 100, a Qt rectangle at y 10 with height 20 has an AppKit y of 100 - (10 + 20) = 70.
Rect fromQtRect(const QRectF& rect, double containerHeight) {
    return Rect{rect.x(), containerHeight - (rect.y() + rect.height()), rect.width(), rect.height()};
}

// Plain subtraction is enough, because Qt's y already grows downwards as NSEvent's deltaY does.
QPointF mouseDelta(const QPointF& previousQtPos, const QPointF& currentQtPos) {
    return currentQtPos - previousQtPos;
}

} // namespace AppKitGeometry

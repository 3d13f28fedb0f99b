#include "platform/ui/appKitGeometry.h"

#include <gtest/gtest.h>

TEST(AppKitGeometry, RectanglesFlipAroundTheContainerHeightAndComeBack) {
    // A 100x20 strip at the bottom of a 600-high view in AppKit is at y 580 in Qt.
    const AppKitGeometry::Rect bottomStrip{10, 0, 100, 20};
    const QRectF qt = AppKitGeometry::toQtRect(bottomStrip, 600);
    EXPECT_EQ(qt, QRectF(10, 580, 100, 20));
    const AppKitGeometry::Rect back = AppKitGeometry::fromQtRect(qt, 600);
    EXPECT_DOUBLE_EQ(back.y, 0);
    EXPECT_DOUBLE_EQ(back.height, 20);
}

TEST(AppKitGeometry, PointsFlipAndMouseDeltasKeepAppKitSigns) {
    EXPECT_EQ(AppKitGeometry::toQtPoint(QPointF(5, 0), 300), QPointF(5, 300));
    EXPECT_EQ(AppKitGeometry::fromQtPoint(QPointF(5, 100), 300), QPointF(5, 200));
    // Moving right and down on screen: deltaX and deltaY positive.
    EXPECT_EQ(AppKitGeometry::mouseDelta(QPointF(10, 10), QPointF(13, 17)), QPointF(3, 7));
}

/*
 * Converts the windows' bottom-left-origin frames into Qt widget geometry and places views singly
 * or in wrapping rows; every placement goes through setViewFrame, which flips y against the
 * parent's height at the moment of the call.
 */
#include "platform/ui/viewLayout.h"

#include "platform/ui/appKitGeometry.h"

#include <QLineEdit>
#include <QPalette>
#include <QWidget>

void makeTextFieldLabel(QLineEdit* field) {
    field->setFrame(false);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    // Selection needs a press on the text: a label lets mouse events through.
    field->setAttribute(Qt::WA_TransparentForMouseEvents);
    field->setAutoFillBackground(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}

namespace {

// The view's frame in AppKit terms, placed in its parent.
void setViewFrame(QWidget* view, const AppKitGeometry::Rect& frame) {
    // A view without a parent is flipped against a height of 0.
    const double parentHeight = view->parentWidget() != nullptr ? view->parentWidget()->height() : 0.0;
    view->setGeometry(AppKitGeometry::toQtRect(frame, parentHeight).toRect());
}

} // namespace

void setViewOrigin(QWidget* view, double x, double y) {
    setViewFrame(view, AppKitGeometry::Rect{x, y, static_cast<double>(view->width()),
                                            static_cast<double>(view->height())});
}

QPointF layoutViewsInRows(QWidget* container, const std::vector<QWidget*>& views, double startX, double startY,
                          double gap, double rowStep, double itemWidth, double itemHeight) {
    const double containerWidth = container != nullptr ? container->width() : 0.0;
    double x = startX;
    double y = startY;
    for (QWidget* view : views) {
        setViewFrame(view, AppKitGeometry::Rect{x, y, itemWidth, itemHeight});
        x += gap + itemWidth;
        // The wrap test runs after advancing: with startX 10, gap 5, itemWidth 40 and a container
        // 100 wide, views go at x 10 and 55, then x becomes 100 and 100 + 40 > 100, so the third
        // view starts a new row at x 10.
        if (x + itemWidth > containerWidth) {
            x = startX;
            y += rowStep;
        }
    }
    // When the last view triggered a wrap, this point is already the start of the next row.
    return QPointF(x, y);
}

#pragma once
// Small view helpers the windows share. Positions and frames are in AppKit
// terms (origin at the bottom left of the parent, y upwards), as the window
// layouts are given; they are converted to Qt geometry here.

#include <QPointF>

#include <vector>

class QLineEdit;
class QWidget;

// An editable text field turned into a plain label: no frame, no
// background, not editable, not selectable.
void makeTextFieldLabel(QLineEdit* field);

// Moves the view's bottom-left corner to (x, y) of its parent, keeping its size.
void setViewOrigin(QWidget* view, double x, double y);

// Gives each view in turn the frame (x, y, itemWidth, itemHeight) from the
// start point; x then grows by gap + itemWidth and, when the next view's
// right edge would pass the container's width, goes back to startX while y
// grows by rowStep (negative to go down). The first view of a row is always
// placed. Without a container the width counts as 0. Returns where the next
// view would go.
QPointF layoutViewsInRows(QWidget* container, const std::vector<QWidget*>& views, double startX, double startY,
                          double gap, double rowStep, double itemWidth, double itemHeight);

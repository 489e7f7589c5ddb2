#pragma once

#include <QPoint>
#include <QSize>
#include <vector>

class QMdiArea;

// Where minimised child windows (icons) go when the user arranges them:
// in a row along the bottom of the client area from its left edge, in the
// given order; a row that is full goes on above the one before.
std::vector<QPoint> iconRowPositions(QSize client, const std::vector<QSize>& icons);

// Lines up the area's minimised child windows along its bottom edge, in
// the order they were created; the others stay where they are.
void arrangeMinimisedChildren(QMdiArea& area);

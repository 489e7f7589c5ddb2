/*
 * Lines up the visible minimised MDI children in creation order: arrangeMinimisedChildren collects
 * them and their sizes, and iconRowPositions returns each one's top-left corner, filling rows from
 * the bottom-left upward.
 */
#include "minimised_children.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

std::vector<QPoint> iconRowPositions(QSize client, const std::vector<QSize>& icons) {
  std::vector<QPoint> positions;
  int x = 0;
  int row_bottom = client.height();
  int row_height = 0;
  for (const QSize& icon : icons) {
    // A row wraps only after its first icon, so an icon wider than the client still gets x 0. For
    // example, with width 300 and icons 160 wide, the second icon starts a new row higher up.
    if (x > 0 && x + icon.width() > client.width()) {
      row_bottom -= row_height;
      x = 0;
      row_height = 0;
    }
    positions.emplace_back(x, row_bottom - icon.height());
    x += icon.width();
    row_height = std::max(row_height, icon.height());
  }
  return positions;
}

void arrangeMinimisedChildren(QMdiArea& area) {
  std::vector<QMdiSubWindow*> minimised;
  std::vector<QSize> sizes;
  for (QMdiSubWindow* child : area.subWindowList(QMdiArea::CreationOrder)) {
    if (!child->isMinimized() || child->isHidden()) continue;
    minimised.push_back(child);
    sizes.push_back(child->size());
  }
  const std::vector<QPoint> positions = iconRowPositions(area.viewport()->size(), sizes);
  for (std::size_t i = 0; i < minimised.size(); ++i) minimised[i]->move(positions[i]);
}

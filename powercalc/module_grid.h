#pragma once

#include <QTableWidget>

// The calculator's grid of addresses, with the keyboard of a dialog
// control: Tab and Shift+Tab step through the cells that can be edited
// (with the editor open, each step opens the next cell's), and step out of
// the grid, to the next control past the last such cell and to the one
// before it past the first; the read-only cells are never a stop. Ctrl+Tab
// and Ctrl+Shift+Tab leave the grid at once. A grid entered with Tab while
// its current cell is read-only moves to the cell of that row that can be
// edited.
class ModuleGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The next cell that can be edited after (or before) `from` in reading
  // order; from an invalid index, the first (or last) one. Invalid past
  // the end.
  QModelIndex editableCell(const QModelIndex& from, bool forward) const;
  // Hands the focus to the control after (or before) the grid.
  void leave(bool forward);
};

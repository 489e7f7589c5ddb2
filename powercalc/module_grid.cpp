/*
 * Gives the table the keyboard behaviour of a dialog control. moveCursor and closeEditor both rely
 * on editableCell, a linear scan in reading order, so that Tab stops only on editable cells. When
 * no further cell exists, closeEditor, Ctrl+Tab in keyPressEvent and leave hand the focus to the
 * neighbouring control. focusInEvent moves a Tab arrival off a read-only cell.
 */
#include "module_grid.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {

bool isTab(const QKeyEvent* event) {
  return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

bool editable(const QModelIndex& cell) {
  return cell.isValid() && (cell.flags() & Qt::ItemIsEditable);
}

}  // namespace

QModelIndex ModuleGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // Tab and Shift+Tab come here, both from the grid and from an open
  // editor; the table alone would wrap round at either end.
  if (action == MoveNext || action == MovePrevious) {
    // Past either end this returns an invalid index instead of wrapping round.
    return editableCell(currentIndex(), action == MoveNext);
  }
  return QTableWidget::moveCursor(action, modifiers);
}

void ModuleGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool stepping = hint == QAbstractItemDelegate::EditNextItem ||
                        hint == QAbstractItemDelegate::EditPreviousItem;
  const bool forward = hint == QAbstractItemDelegate::EditNextItem;
  // Checked before the base call moves the current cell: with the editor on the last editable cell
  // and EditNextItem, no later cell exists, so the focus leaves the grid afterwards.
  const bool past_the_end = stepping && !editableCell(currentIndex(), forward).isValid();
  QTableWidget::closeEditor(editor, hint);
  if (past_the_end) leave(forward);
}

void ModuleGrid::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  const bool by_tab =
      event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  const QModelIndex current = currentIndex();
  // Only a Tab arrival on a read-only cell is redirected; a click keeps the cell it landed on.
  if (!by_tab || !current.isValid() || editable(current)) return;
  for (int column = 0; column < columnCount(); ++column) {
    const QModelIndex cell = model()->index(current.row(), column);
    if (editable(cell)) {
      setCurrentIndex(cell);
      return;
    }
  }
}

void ModuleGrid::keyPressEvent(QKeyEvent* event) {
  // Ctrl+Tab is how the keyboard leaves a control that uses Tab itself.
  if (isTab(event) && (event->modifiers() & Qt::ControlModifier)) {
    const bool backwards =
        event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    leave(!backwards);
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

QModelIndex ModuleGrid::editableCell(const QModelIndex& from, bool forward) const {
  const int columns = columnCount();
  const int cells = rowCount() * columns;
  const int step = forward ? 1 : -1;
  // Cells are numbered row * columns + column: with 5 columns, row 2 column 1 is 11, and a forward
  // step starts at 12.
  int at = from.isValid() ? from.row() * columns + from.column() + step : (forward ? 0 : cells - 1);
  for (; at >= 0 && at < cells; at += step) {
    const QModelIndex cell = model()->index(at / columns, at % columns);
    if (editable(cell)) return cell;
  }
  return {};
}

void ModuleGrid::leave(bool forward) {
  // From the grid itself, not from an editor inside it.
  setFocus(Qt::OtherFocusReason);
  QWidget::focusNextPrevChild(forward);
}

#pragma once

#include <QObject>
#include <QString>

class QMdiSubWindow;

// A view's child window carries the view's title in its own title bar
// however the Window menu or the user arranges it: restored, cascaded,
// tiled or minimised. While the child is maximised it has no title bar
// (its buttons move into the menu bar) and carries no title either: Qt
// would otherwise write it into the main window's title behind the
// project's path, and that title names the project alone.
class ChildWindowTitle : public QObject {
 public:
  // From now on `child` shows `title` whenever it is not maximised. The
  // keeper belongs to the child and goes with it.
  static void keep(QMdiSubWindow& child, const QString& title);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChildWindowTitle(QMdiSubWindow& child, QString title);
  // The title for the child's state now.
  void show();

  QMdiSubWindow& child_;
  const QString title_;
};

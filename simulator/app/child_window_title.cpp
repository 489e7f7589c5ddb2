#include "child_window_title.h"

#include <QEvent>
#include <QMdiSubWindow>

void ChildWindowTitle::keep(QMdiSubWindow& child, const QString& title) {
  new ChildWindowTitle(child, title);
}

ChildWindowTitle::ChildWindowTitle(QMdiSubWindow& child, QString title)
    : QObject(&child), child_(child), title_(std::move(title)) {
  child_.installEventFilter(this);
  show();
}

bool ChildWindowTitle::eventFilter(QObject* watched, QEvent* event) {
  // Seen before the child handles its new state: a child about to be
  // maximised has already lost its title when Qt moves its buttons into
  // the menu bar, so the main window's title is never touched.
  if (watched == &child_ && event->type() == QEvent::WindowStateChange) show();
  return QObject::eventFilter(watched, event);
}

void ChildWindowTitle::show() { child_.setWindowTitle(child_.isMaximized() ? QString() : title_); }

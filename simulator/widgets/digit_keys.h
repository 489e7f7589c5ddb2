#pragma once

#include <QKeyEvent>

// A typed character that a digits-only box refuses: printable and not a
// digit. Editing keys (arrows, backspace, shortcuts) pass.
inline bool isNonDigitCharacter(const QKeyEvent& key) {
  const QString text = key.text();
  if (text.isEmpty() || key.modifiers().testFlag(Qt::ControlModifier)) return false;
  for (QChar c : text) {
    if (c.isPrint() && !c.isDigit()) return true;
  }
  return false;
}

inline bool isDigitCharacter(const QKeyEvent& key) {
  const QString text = key.text();
  return text.size() == 1 && text[0] >= QChar('0') && text[0] <= QChar('9');
}

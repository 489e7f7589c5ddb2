#pragma once

#include <QLocale>
#include <cstdint>
#include <memory>

class QTranslator;

// Qt's own texts (the standard buttons of message boxes, the file dialogs)
// in the language the program's interface speaks: for simplified Chinese
// (2052) Qt's translation is loaded from the folder Qt keeps its
// translations in and the default locale becomes zh_CN; English (1033 and
// anything else) needs nothing. The translation stays installed while the
// object lives.
class QtTranslations {
 public:
  explicit QtTranslations(std::uint16_t language);
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // True when a translation was found and installed.
  bool loaded() const { return translator_ != nullptr; }

 private:
  std::unique_ptr<QTranslator> translator_;
  QLocale previous_locale_;
};

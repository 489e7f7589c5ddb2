#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

constexpr std::uint16_t kSimplifiedChinese = 2052;

}  // namespace

QtTranslations::QtTranslations(std::uint16_t language) {
  if (language != kSimplifiedChinese) return;
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  auto translator = std::make_unique<QTranslator>();
  // "qtbase_zh_CN.qm": the texts of Qt's widgets, dialogs and message boxes.
  if (!translator->load(chinese, "qtbase", "_",
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator.get())) {
    return;
  }
  translator_ = std::move(translator);
  // Dates and sizes in the file dialogs follow the interface too.
  QLocale::setDefault(chinese);
}

QtTranslations::~QtTranslations() {
  if (!translator_) return;
  QCoreApplication::removeTranslator(translator_.get());
  QLocale::setDefault(previous_locale_);
}

#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

constexpr std::uint16_t kSimplifiedChinese = 2052;

// Qt 6 asks for the file types of the file dialogs ("Folder", "%1 File",
// ...) under QAbstractFileIconProvider; the translation shipped with it
// still holds them under QFileDialog, where Qt 5 asked.
class QtBaseTranslator : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
      text = QTranslator::translate("QFileDialog", source, disambiguation, n);
    }
    return text;
  }
};

}  // namespace

QtTranslations::QtTranslations(std::uint16_t language) {
  if (language != kSimplifiedChinese) return;
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  auto translator = std::make_unique<QtBaseTranslator>();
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

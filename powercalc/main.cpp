// Duvessa: checks whether a main module's supply can feed the extension
// modules a user places behind it.
#include <QApplication>

#include "calc_texts.h"
#include "power_calc_dialog.h"
#include "power_documents.h"
#include "qt_message_service.h"
#include "qt_translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const CalcLanguage language = language_from_settings();
  // Qt's own buttons and texts in the dialog's language.
  const QtTranslations translations(static_cast<std::uint16_t>(document_language(language)));
  QtMessageService messages;
  messages.setTitle(QString::fromUtf8(texts_for(language).title.data(),
                                      static_cast<qsizetype>(texts_for(language).title.size())));
  const ScopedMessageService use(messages);
  PowerCalcDialog dialog(language, power_document(language));
  messages.setParent(&dialog);
  // The window is the program: it is not modal to anything, and closing it
  // (Close, Escape or the close box) ends the program.
  QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
  dialog.show();
  app.exec();
  return 0;
}

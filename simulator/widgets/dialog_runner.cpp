/*
 * A file-scope runner, when set, replaces QDialog::exec for each runDialog call.
 */
#include "dialog_runner.h"

#include <QDialog>
#include <utility>

namespace {
DialogRunner g_runner;
}

int runDialog(QDialog& dialog) { return g_runner ? g_runner(dialog) : dialog.exec(); }

DialogRunner installDialogRunner(DialogRunner runner) {
  return std::exchange(g_runner, std::move(runner));
}

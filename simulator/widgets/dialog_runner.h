#pragma once

#include <functional>

class QDialog;

// Every modal dialog of the module pictures runs through here, so that
// tests can answer a dialog without a nested event loop.
using DialogRunner = std::function<int(QDialog&)>;

// Runs `dialog` modally (QDialog::exec) unless a test installed a runner.
int runDialog(QDialog& dialog);

// Installs `runner` and returns the one it replaces; an empty runner
// restores QDialog::exec.
DialogRunner installDialogRunner(DialogRunner runner);

#include "project_file_dialog.h"

#include <QFileInfo>
#include <string>

#include "platform/safe_replace.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

ProjectFileDialog::ProjectFileDialog(QWidget* parent, bool open) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setNameFilter(QString::fromUtf8("仿真工程文件(*.smp)"));
  setDefaultSuffix("smp");
  setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
}

void ProjectFileDialog::accept() {
  if (acceptMode() == QFileDialog::AcceptSave && refusesReadOnlyChoice()) return;
  QFileDialog::accept();
}

bool ProjectFileDialog::refusesReadOnlyChoice() {
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return false;
  const QFileInfo chosen(files.front());
  if (!chosen.exists() || chosen.isDir()) return false;
  const std::string path = chosen.absoluteFilePath().toStdString();
  // The same rule as the save itself: a file its owner made read-only is
  // refused also to a user (root) whom the system would let write it.
  if (platform::whyNotWritable(path) == 0) return false;
  showMessage(strings::kReadOnlyFileChosen, MessageButtons::kOk,
              strings::filled(strings::kReadOnlyFileChosen, path));
  return true;
}

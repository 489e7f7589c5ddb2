#include "project_file_dialog.h"

#include <QFileInfo>
#include <string>

#include "core/show_message.h"
#include "core/string_table.h"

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
  // Read-only as its owner marked it: refused even to a user (root) whom
  // the system would let write it.
  const bool read_only =
      !chosen.isWritable() || !chosen.permissions().testFlag(QFileDevice::WriteOwner);
  if (!chosen.exists() || chosen.isDir() || !read_only) return false;
  const std::string path = chosen.absoluteFilePath().toStdString();
  showMessage(strings::kReadOnlyFileChosen, MessageButtons::kOk,
              strings::filled(strings::kReadOnlyFileChosen, path));
  return true;
}

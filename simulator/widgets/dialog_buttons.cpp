/*
 * Assembles the right-aligned button row for a dialog: OK is the default button, so Enter triggers
 * it and runs `on_ok`, and an optional Cancel rejects the dialog.
 */
#include "dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* okCancelRow(QDialog* dialog, const std::function<void()>& on_ok, bool with_cancel) {
  auto* ok = new QPushButton(QString::fromUtf8("确定"), dialog);
  ok->setObjectName("IDOK");
  ok->setDefault(true);
  // The dialog is the context object, so this connection is dropped when the dialog is destroyed.
  QObject::connect(ok, &QPushButton::clicked, dialog, on_ok);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  if (with_cancel) {
    auto* cancel = new QPushButton(QString::fromUtf8("取消"), dialog);
    cancel->setObjectName("IDCANCEL");
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addWidget(cancel);
  }
  return row;
}

#pragma once

#include <functional>

class QDialog;
class QHBoxLayout;

// The row of buttons at the foot of the program's dialogs: "确定" (IDOK, the
// default button, calling `on_ok`) and, when asked for, "取消" (IDCANCEL,
// rejecting the dialog), right-aligned.
QHBoxLayout* okCancelRow(QDialog* dialog, const std::function<void()>& on_ok,
                         bool with_cancel = true);

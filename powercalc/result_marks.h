#pragma once

#include <QPixmap>

#include "power_budget.h"

// The result pictures of the calculator, drawn by our own code: a blue disc
// with a white tick (within capacity) and a red disc with a white cross
// (capacity exceeded).
namespace result_marks {

inline constexpr int kSize = 13;  // pixels, square

QPixmap mark(power_budget::Verdict verdict);
// The dialog's icon: a plug over a battery-blue square.
QPixmap icon();

}  // namespace result_marks

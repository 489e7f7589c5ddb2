// The high-speed input dialog driven by keyboard and mouse: each check box
// (found by its control id) stands for its own input, Enter keeps the
// choice and Escape drops it.
#include "high_speed_input_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QTest>
#include <array>

namespace {

using Flags = std::array<bool, CHighSpeedInputDlg::kInputs>;

struct BoxCase {
  int id;     // control id of the check box
  int input;  // the Xn it chooses
};

class HighSpeedInputDialogBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(HighSpeedInputDialogBoxes, EachBoxChoosesItsOwnInput) {
  const BoxCase& c = GetParam();
  CHighSpeedInputDlg dialog(Flags{});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* box = dialog.findChild<QCheckBox*>(QString::number(c.id));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QString("X%1").arg(c.input));
  QTest::mouseClick(box, Qt::LeftButton);
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  Flags expected{};
  expected[c.input] = true;
  EXPECT_EQ(dialog.GetFlags(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ids, HighSpeedInputDialogBoxes,
                         testing::Values(BoxCase{1064, 0}, BoxCase{1067, 1}, BoxCase{1065, 2},
                                         BoxCase{1068, 3}, BoxCase{1066, 4}, BoxCase{1069, 5}));

TEST(HighSpeedInputDialog, ShowsTheGivenFlagsAndEscapeDropsAChange) {
  const Flags given{false, true, false, false, true, false};
  CHighSpeedInputDlg dialog(given);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("高速输入设置"));
  auto* group = dialog.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), QString::fromUtf8("选择高速输入点"));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.GetFlags(), given);
  QTest::mouseClick(dialog.findChild<QCheckBox*>("1064"), Qt::LeftButton);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace

/*
 * Tests behaviour of the base module, using BlankModule, which only creates a 60 x 40 picture, and
 * a main module. The picture and the controls around it start on the interface grey (212, 208,
 * 200). Only a left double-click asks the hosting ModuleViewHost for a change, and speed sliders
 * show their tips. DestroyWindows removes every widget, and a main module with more inputs than
 * switch ids fails to create.
 */
#include "plc_module.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHelpEvent>
#include <QSlider>
#include <QTest>
#include <QToolTip>

#include "main_module.h"
#include "module_picture.h"
#include "module_test_support.h"

namespace picture_test {
namespace {

// A module that draws nothing of its own.
class BlankModule : public CPlcModule {
 public:
  // Lets the base Create run first, then adds its own picture at (x, y).
  bool Create(QWidget* view, int x, int y, int index) override {
    CPlcModule::Create(view, x, y, index);
    createPicture({x, y, x + 60, y + 40});
    return true;
  }
  PlcModuleState& state() override { return state_; }

 private:
  PlcModuleState state_{"RV30", "blank"};
};

class PlcModuleTest : public PictureFixture {};

TEST_F(PlcModuleTest, APictureStartsFromThePlainInterfaceGrey) {
  BlankModule module;
  ASSERT_TRUE(module.Create(&view_, 5, 5, 0));
  QCoreApplication::processEvents();
  const QImage image = module.picture()->grab().toImage();
  ASSERT_EQ(image.size(), QSize(60, 40));
  // Samples every third pixel in both directions; ASSERT stops at the first wrong pixel instead of
  // reporting hundreds.
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      ASSERT_EQ(image.pixelColor(x, y), QColor(212, 208, 200)) << x << "," << y;
    }
  }
  // Without windows DestroyWindows changes nothing; with them it hands them on.
  module.DestroyWindows();
  module.DestroyWindows();
  flushDeletes();
  EXPECT_TRUE(view_.findChildren<QWidget*>().isEmpty());
}

TEST_F(PlcModuleTest, ControlsAroundThePictureStandOnTheSameGrey) {
  services_.series = "RV30";
  CMainModule module("RV30", "1410QXA");
  ASSERT_TRUE(module.Load());
  ASSERT_TRUE(module.Create(&view_, 10, 50, 0));
  QCoreApplication::processEvents();
  auto* group = view_.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  const QImage face = group->grab().toImage();
  EXPECT_EQ(face.pixelColor(face.width() / 2, face.height() / 2), QColor(212, 208, 200));
  auto* slider = control<QSlider>(64000);
  const QImage behind = slider->grab().toImage();
  // The slider's corner shows what lies behind its groove, which must be the same grey.
  EXPECT_EQ(behind.pixelColor(0, 0), QColor(212, 208, 200));
}

// The view that records the module changes asked of it.
class ChangeRecordingView : public QWidget, public ModuleViewHost {
 public:
  void OnSwitchCommand(int) override {}
  void OnSliderMoved(QSlider*) override {}
  void OnModuleChange(CPlcModule* module) override { changes.push_back(module); }
  void OnFlashTimerStart() override {}
  std::vector<CPlcModule*> changes;
};

// Only a double-click of the left button asks for a module change.
TEST_F(PlcModuleTest, ADoubleClickOfTheLeftButtonAsksForOneModuleChange) {
  struct Case {
    Qt::MouseButton button;
    std::size_t changes;
  };
  // Each button gets a fresh view and module so counts do not carry over; the change arrives only
  // after processEvents.
  for (const Case& c : {Case{Qt::RightButton, 0}, Case{Qt::MiddleButton, 0},
                        Case{Qt::LeftButton, 1}}) {
    ChangeRecordingView view;
    view.resize(200, 200);
    view.show();
    BlankModule module;
    ASSERT_TRUE(module.Create(&view, 10, 10, 0));
    QTest::mouseDClick(module.picture(), c.button);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.changes.size(), c.changes) << c.button;
    if (c.changes == 1) {
      EXPECT_EQ(view.changes[0], &module);
    }
  }
}

TEST_F(PlcModuleTest, TheSpeedSliderOfAHighSpeedInputShowsItsTip) {
  services_.series = "RV30";
  CMainModule module("RV30", "1410QXA");
  ASSERT_TRUE(module.Load());
  ASSERT_TRUE(module.Create(&view_, 10, 50, 0));
  module.SetHighSpeedInputs({false, false, true, false, false, false});
  auto* slider = control<QSlider>(64102);
  slider->setValue(7);
  // A tooltip help event makes the slider show its tip through QToolTip, with the value 7 shown as
  // "7 K".
  QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), slider->mapToGlobal(QPoint(4, 4)));
  QCoreApplication::sendEvent(slider, &help);
  EXPECT_EQ(QToolTip::text(), "7 K");
  QToolTip::hideText();
}

TEST_F(PlcModuleTest, AMainModuleWithMoreInputsThanSwitchIdsIsRefused) {
  // Registers a 300T model with the test query so Load succeeds; only Create refuses it, leaving
  // no picture or widgets.
  query_->add("300T", {300, 8, false});
  services_.series = "RV50";
  CMainModule module("RV50", "300T");
  ASSERT_TRUE(module.Load());
  EXPECT_FALSE(module.Create(&view_, 10, 50, 0));
  EXPECT_EQ(module.picture(), nullptr);
  flushDeletes();
  EXPECT_TRUE(view_.findChildren<QWidget*>().isEmpty());
}

}  // namespace
}  // namespace picture_test

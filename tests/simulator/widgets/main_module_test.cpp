/*
 * Checks the main controller module through its public calls. Load reads the model from the query
 * service, and Create builds the picture, switches, potentiometers and speed sliders inside the
 * fixture's view. The scan exchange then moves state through CopyInputs and CopyOutputs. Controls
 * are found by id through the fixture's control helper: switch n is 65000 + n, the potentiometers
 * are 64000 and 64001 with text boxes 64005 and 64006, and the speed slider of high-speed input n
 * is 64100 + n. Most tests call make first, and pixel checks read the picture grabbed after
 * pending events have run.
 */
#include "main_module.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <array>

#include "dialog_runner.h"
#include "high_speed_input_dialog.h"
#include "module_artwork.h"
#include "module_picture.h"
#include "module_test_support.h"
#include "paint_pacer.h"
#include "texts/string_table.h"

namespace picture_test::main_module_test {
namespace {

// Top-left corner at which every test places the module; the expected rectangles below are written
// relative to it.
constexpr int kX = 10;
constexpr int kY = 50;

// Samples the centre pixel of a rectangle in picture coordinates, so lamp edges and antialiasing
// do not affect the colour; a lamp {266, 76, 273, 83} is read at (269, 79).
QColor colourAt(const QImage& image, const ModuleRect& r) {
  return image.pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Colours in the tests are written as 0xRRGGBB; fromRgb ignores the top byte.
QColor rgb(std::uint32_t value) { return QColor::fromRgb(value); }

class MainModuleTest : public PictureFixture {
 protected:
  // Sets the series on the fixture's services before constructing, since loading reads from them.
  // EXPECT rather than ASSERT still returns the module after a failed Load or Create, so later
  // checks are still reported. Pass create = false to test the layout arithmetic of core() without
  // any widgets.
  std::unique_ptr<CMainModule> make(const std::string& series, const std::string& name,
                                    bool create = true) {
    services_.series = series;
    auto module = std::make_unique<CMainModule>(series, name);
    EXPECT_TRUE(module->Load());
    if (create) {
      EXPECT_TRUE(module->Create(&view_, kX, kY, 0));
    }
    return module;
  }

  // Runs pending events first, so any paint that a change asked for has happened before the
  // picture is grabbed.
  QImage grab(CMainModule& module) {
    QCoreApplication::processEvents();
    return module.picture()->grab().toImage();
  }

  // Turns a widget's geometry into the exclusive right and bottom form that ModuleRect uses; a 16
  // x 24 switch at (310, 74) gives {310, 74, 326, 98}.
  ModuleRect at(QWidget* w) {
    const QRect g = w->geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  }
};

// Picture sizes and the places of the picture and the first switches, from
// the parts' widths (RV30 left 212, RV50 left 266, lamp parts 160, right 70)
// and the 16 x 24 switches.
struct GeometryCase {
  const char* series;
  const char* module;
  // Width of the picture alone; the module adds 88 pixels to its left for the potentiometers and
  // 48 above for the switch rows.
  int picture_width;
  // Copies of the 160-pixel lamp part beyond the first: width = left part + 160 × (lamp_copies +
  // 1) + 70, e.g. 212 + 320 + 70 = 602 for RV30 1410QXA.
  int lamp_copies;
  // Keyed by input index; each point is the absolute top-left in view coordinates, with kX and kY
  // included.
  std::vector<std::pair<int, ModulePoint>> switches;  // input -> top-left
};

class MainModuleGeometry : public MainModuleTest,
                           public ::testing::WithParamInterface<GeometryCase> {};

// Checks the picture rectangle, the module's total size, the image size and each listed switch,
// then that no switch exists for the first index past the input count.
TEST_P(MainModuleGeometry, PictureAndSwitchesStandWhereTheLayoutSays) {
  const GeometryCase& c = GetParam();
  auto module = make(c.series, c.module);
  auto* picture = module->picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(at(picture), (ModuleRect{kX + 88, kY + 48, kX + 88 + c.picture_width, kY + 48 + 259}));
  EXPECT_EQ(module->totalWidth(), c.picture_width + 88);
  EXPECT_EQ(module->totalHeight(), 259 + 48);
  EXPECT_EQ(module->image().size(), QSize(c.picture_width, 259));
  for (const auto& [input, top_left] : c.switches) {
    auto* button = control<SwitchButton>(65000 + input);
    ASSERT_NE(button, nullptr) << input;
    EXPECT_EQ(at(button), (ModuleRect{top_left.x, top_left.y, top_left.x + 16, top_left.y + 24}))
        << "switch " << input;
  }
  // inputCount() is one past the last switch index, so this id must find nothing.
  EXPECT_EQ(control<SwitchButton>(65000 + module->core().inputCount()), nullptr);
}

// Switches start where the picture's left part ends: 10 + 88 + 212 = 310 for RV30, and 364 for
// RV50.
const int kRv30Switches = kX + 88 + 212;
const int kRv50Switches = kX + 88 + 266;

// In two-row models each block of 16 inputs is 130 pixels wide (8 switches of 16 plus 2). Input 24
// is the first of the second block's lower row, at +130 and kY + 24; input 19 is column 3 of that
// block's top row, at +130 + 48.
INSTANTIATE_TEST_SUITE_P(
    Series, MainModuleGeometry,
    ::testing::Values(
        // One lamp row: one switch row right above the picture, 2 pixels
        // more after every 8.
        GeometryCase{"RV30",
                     "1410QXA",
                     602,
                     1,
                     {{0, {kRv30Switches, kY + 24}},
                      {7, {kRv30Switches + 7 * 16, kY + 24}},
                      {8, {kRv30Switches + 8 * 16 + 2, kY + 24}},
                      {13, {kRv30Switches + 13 * 16 + 2, kY + 24}}}},
        GeometryCase{"RV30",
                     "0808T",
                     442,
                     0,
                     {{0, {kRv30Switches, kY + 24}}, {7, {kRv30Switches + 112, kY + 24}}}},
        GeometryCase{"RV30", "0904T", 602, 1, {{8, {kRv30Switches + 130, kY + 24}}}},
        // Two lamp rows: blocks of 16 switches in two rows, X0-X7 on top.
        GeometryCase{"RV50",
                     "4040QXA",
                     816,
                     2,
                     {{0, {kRv50Switches, kY}},
                      {7, {kRv50Switches + 112, kY}},
                      {8, {kRv50Switches, kY + 24}},
                      {15, {kRv50Switches + 112, kY + 24}},
                      {16, {kRv50Switches + 130, kY}},
                      {24, {kRv50Switches + 130, kY + 24}},
                      {32, {kRv50Switches + 260, kY}},
                      {39, {kRv50Switches + 260 + 112, kY}}}},
        GeometryCase{"RV50",
                     "2012QXA",
                     656,
                     1,
                     {{16, {kRv50Switches + 130, kY}}, {19, {kRv50Switches + 130 + 48, kY}}}}));

// Checks the two potentiometer sliders and their text boxes left of the picture, and the six speed
// sliders, one above each of X0 to X5, each with range 1 to 50.
TEST_F(MainModuleTest, PotentiometersAndSpeedSlidersStandBesideAndAboveThePicture) {
  auto module = make("RV30", "1410QXA");
  const int top = kY + 48;
  const int bottom = top + 259;
  EXPECT_EQ(at(control<QSlider>(64000)), (ModuleRect{kX + 15, top + 30, kX + 35, bottom - 40}));
  EXPECT_EQ(at(control<QSlider>(64001)), (ModuleRect{kX + 45, top + 30, kX + 65, bottom - 40}));
  EXPECT_EQ(at(control<QLineEdit>(64005)), (ModuleRect{kX + 5, bottom - 30, kX + 37, bottom - 13}));
  EXPECT_EQ(at(control<QLineEdit>(64006)),
            (ModuleRect{kX + 40, bottom - 30, kX + 72, bottom - 13}));
  for (int n = 0; n < 6; ++n) {
    auto* slider = control<QSlider>(64100 + n);
    ASSERT_NE(slider, nullptr);
    // Two switch heights above the switch, hidden until X<n> is high-speed.
    EXPECT_EQ(at(slider),
              (ModuleRect{kRv30Switches + 16 * n, kY - 24, kRv30Switches + 16 * n + 16, kY + 24}));
    EXPECT_FALSE(slider->isVisible());
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 50);
  }
  // Only six inputs have a speed slider.
  EXPECT_EQ(control<QSlider>(64106), nullptr);
}

// Sets input 0, output 3, the running indicator and the error flag, then reads each lamp's centre.
// Lit lamps show 0x80FF00, unlit input and output lamps 0x474C52, ERR shows red, and unlit status
// lamps 0x404040.
TEST_F(MainModuleTest, LampsShowTheirStatesInTheirColours) {
  auto module = make("RV50", "4040QXA");
  module->core().inputs[0] = 1;
  stOutputData out;
  out.y.assign(40, 0);
  out.y[3] = 1;
  out.indicator = 1;
  out.err = 1;
  module->CopyOutputs(&out);
  const QImage image = grab(*module);
  const ModuleRect lamps = module->lampRect();
  // Lamp positions come from the core's layout for the same rectangle the picture draws into, so
  // the test samples where the picture drew.
  const auto inputs = module->core().inputLamps(lamps);
  const auto outputs = module->core().outputLamps(lamps);
  ASSERT_EQ(inputs.size(), 40u);
  EXPECT_EQ(colourAt(image, inputs[0].lamp), rgb(0x80FF00));
  EXPECT_EQ(colourAt(image, inputs[1].lamp), rgb(0x474C52));
  EXPECT_EQ(colourAt(image, inputs[39].lamp), rgb(0x474C52));
  EXPECT_EQ(colourAt(image, outputs[3].lamp), rgb(0x80FF00));
  EXPECT_EQ(colourAt(image, outputs[2].lamp), rgb(0x474C52));

  const auto status = module->core().statusLamps(lamps);
  ASSERT_EQ(status.size(), 4u);  // RV50 has a battery lamp
  EXPECT_STREQ(status[3].label.text, "BATT");
  EXPECT_EQ(colourAt(image, status[0].lamp), rgb(0x80FF00));  // RUN
  EXPECT_EQ(colourAt(image, status[1].lamp), rgb(0x80FF00));  // POWER
  EXPECT_EQ(colourAt(image, status[2].lamp), rgb(0xFF0000));  // ERR
  EXPECT_EQ(colourAt(image, status[3].lamp), rgb(0x404040));  // BATT, never lit

  // Clearing the indicator and the error turns RUN and ERR off, while POWER stays lit.
  out.indicator = 0;
  out.err = 0;
  module->CopyOutputs(&out);
  const QImage stopped = grab(*module);
  EXPECT_EQ(colourAt(stopped, status[0].lamp), rgb(0x404040));
  EXPECT_EQ(colourAt(stopped, status[1].lamp), rgb(0x80FF00));
  EXPECT_EQ(colourAt(stopped, status[2].lamp), rgb(0x404040));
}

// Uses the layout arithmetic alone, without widgets. Lamps are 7 x 7 and 20 pixels apart across,
// the second row sits 19 pixels lower, each block of 16 moves right by one 160-pixel lamp part,
// and output lamps start 109 pixels above the bottom.
TEST_F(MainModuleTest, InputLampsOfTwoRowsRunInBlocksOfSixteen) {
  auto module = make("RV50", "4040QXA", false);
  const ModuleRect lamp_rect{266, 0, 426, 259};
  const auto lamps = module->core().inputLamps(lamp_rect);
  EXPECT_EQ(lamps[0].lamp, (ModuleRect{266, 76, 273, 83}));
  EXPECT_EQ(lamps[7].lamp.left, 266 + 140);
  EXPECT_EQ(lamps[8].lamp, (ModuleRect{266, 95, 273, 102}));
  EXPECT_EQ(lamps[16].lamp, (ModuleRect{266 + 160, 76, 273 + 160, 83}));
  EXPECT_EQ(module->core().outputLamps(lamp_rect)[0].lamp.top, 259 - 109);
}

// Any nonzero indicator, 1, 2 or 3, lights RUN; the loop ends with 0 so the last check sees it
// off.
TEST_F(MainModuleTest, RunLampFollowsEveryRunningIndicator) {
  auto module = make("RV30", "1410QXA");
  const auto status = module->core().statusLamps(module->lampRect());
  ASSERT_EQ(status.size(), 3u);  // no battery lamp in RV30
  // Each pass copies fresh outputs and grabs again, so a lamp left lit by the previous value would
  // fail the 0 case.
  for (std::uint8_t indicator : {1, 2, 3, 0}) {
    stOutputData out;
    out.y.assign(10, 0);
    out.indicator = indicator;
    module->CopyOutputs(&out);
    const QImage image = grab(*module);
    EXPECT_EQ(colourAt(image, module->core().statusLamps(module->lampRect())[0].lamp),
              rgb(indicator != 0 ? 0x80FF00 : 0x404040))
        << int(indicator);
  }
}

// With an engine, a click flips the input, changes the switch picture and reports the pair (input,
// new value) as an interrupt, but only for inputs 0 to 7.
TEST_F(MainModuleTest, SwitchesToggleInputsAndRaiseInterruptsOfX0ToX7Only) {
  services_.engine = true;
  auto module = make("RV30", "1410QXA");
  QTest::mouseClick(control<SwitchButton>(65003), Qt::LeftButton);
  EXPECT_EQ(module->core().inputs[3], 1);
  EXPECT_EQ(control<SwitchButton>(65003)->picture(), "SwitchOn");
  QTest::mouseClick(control<SwitchButton>(65003), Qt::LeftButton);
  EXPECT_EQ(module->core().inputs[3], 0);
  EXPECT_EQ(control<SwitchButton>(65003)->picture(), "SwitchOff");
  using Call = std::pair<unsigned short, int>;
  // One interrupt per toggle, in order: on, then off.
  EXPECT_EQ(services_.interrupts, (std::vector<Call>{{3, 1}, {3, 0}}));

  services_.interrupts.clear();
  QTest::mouseClick(control<SwitchButton>(65008), Qt::LeftButton);  // X10, the ninth input
  EXPECT_EQ(module->core().inputs[8], 1);
  QTest::mouseClick(control<SwitchButton>(65007), Qt::LeftButton);
  // The click on input 8 added nothing; only input 7 appears.
  EXPECT_EQ(services_.interrupts, (std::vector<Call>{{7, 1}}));

  // A high-speed input flashes instead and raises no interrupt.
  services_.interrupts.clear();
  // Making X0 high-speed swaps its switch picture for flash frame 0. A click then sets the input,
  // shows frame 1 and marks high-speed as active instead of raising an interrupt.
  module->SetHighSpeedInputs({true, false, false, false, false, false});
  EXPECT_EQ(control<SwitchButton>(65000)->picture(), "IMG_FLASH_0");
  QTest::mouseClick(control<SwitchButton>(65000), Qt::LeftButton);
  EXPECT_EQ(module->core().inputs[0], 1);
  EXPECT_TRUE(services_.interrupts.empty());
  EXPECT_TRUE(module->IsHighSpeedActive());
  EXPECT_EQ(control<SwitchButton>(65000)->picture(), "IMG_FLASH_1");

  // Without an engine nothing is called.
  services_.engine = false;
  QTest::mouseClick(control<SwitchButton>(65002), Qt::LeftButton);
  // Services with engine false receive no interrupt call.
  EXPECT_TRUE(services_.interrupts.empty());
}

// The count for a high-speed input that is on is kHz times the scan length passed to CopyInputs,
// 20 × 5 = 100; an input that is off or not high-speed gives 0.
TEST_F(MainModuleTest, HighSpeedInputsCountPulsesOfThePreviousScan) {
  auto module = make("RV30", "1410QXA");
  module->SetHighSpeedInputs({true, false, false, false, false, false});
  auto* speed = control<QSlider>(64100);
  ASSERT_TRUE(speed->isVisible());
  // Moving the speed slider writes straight into the core's hs_khz.
  speed->setValue(20);
  EXPECT_EQ(module->core().hs_khz[0], 20);
  stInputData in;
  in.x.assign(14, 0);
  module->CopyInputs(&in, 5);
  EXPECT_EQ(in.pulses[0], 0);  // X0 off
  QTest::mouseClick(control<SwitchButton>(65000), Qt::LeftButton);
  module->CopyInputs(&in, 5);
  EXPECT_EQ(in.pulses[0], 100);
  EXPECT_EQ(in.x[0], 1);
  // An input that is on but not high-speed counts nothing.
  QTest::mouseClick(control<SwitchButton>(65001), Qt::LeftButton);
  module->CopyInputs(&in, 5);
  EXPECT_EQ(in.pulses[1], 0);
  // A scan long enough to overflow gives the largest count, not a negative one.
  speed->setValue(50);
  // 50 × 0xFFFFFFFF exceeds int32, so the count saturates at its largest value.
  module->CopyInputs(&in, 0xFFFFFFFFu);
  EXPECT_EQ(in.pulses[0], std::numeric_limits<std::int32_t>::max());
}

// installDialogRunner replaces running the dialog with the callback, which acts on the dialog and
// returns the result the module receives. It is reset to empty afterwards so later dialogs run
// unchanged.
TEST_F(MainModuleTest, HighSpeedDialogChoosesInputsFlashFramesAndTips) {
  auto module = make("RV30", "1410QXA");
  installDialogRunner([](QDialog& dialog) {
    auto& hs = dynamic_cast<CHighSpeedInputDlg&>(dialog);
    // The check box for X2 is also found by its object name.
    EXPECT_EQ(hs.findChild<QCheckBox*>("1065"), hs.checkBox(2));
    hs.checkBox(2)->setChecked(true);
    return int(QDialog::Accepted);
  });
  module->EditHighSpeedInputs();
  installDialogRunner({});
  // Accepting enables X2, shows its speed slider and gives its switch flash frame 0.
  EXPECT_TRUE(module->core().hs_enabled[2]);
  EXPECT_TRUE(control<QSlider>(64102)->isVisible());
  EXPECT_EQ(control<SwitchButton>(65002)->picture(), "IMG_FLASH_0");

  control<QSlider>(64102)->setValue(7);
  std::string tip;
  // The tip is the slider's kHz value followed by " K". Sliders of inputs that are not high-speed,
  // and the potentiometers, give no tip.
  ASSERT_TRUE(module->GetSliderTip(64102, &tip));
  EXPECT_EQ(tip, "7 K");
  EXPECT_FALSE(module->GetSliderTip(64101, &tip));  // X1 is not high-speed
  EXPECT_FALSE(control<QSlider>(64101)->isVisible());
  EXPECT_FALSE(module->GetSliderTip(64000, &tip));

  // Frames run 1, 2, 0, ... on a high-speed input that is on; one that is
  // off keeps its frame.
  QTest::mouseClick(control<SwitchButton>(65002), Qt::LeftButton);
  EXPECT_EQ(control<SwitchButton>(65002)->picture(), "IMG_FLASH_1");
  // FlashStep advances a high-speed input that is on by one frame, wrapping from 2 back to 0.
  module->FlashStep();
  EXPECT_EQ(control<SwitchButton>(65002)->picture(), "IMG_FLASH_2");
  module->FlashStep();
  EXPECT_EQ(control<SwitchButton>(65002)->picture(), "IMG_FLASH_0");
  QTest::mouseClick(control<SwitchButton>(65002), Qt::LeftButton);  // off: flash step, then kept
  const std::string kept = control<SwitchButton>(65002)->picture();
  module->FlashStep();
  EXPECT_EQ(control<SwitchButton>(65002)->picture(), kept);

  // Cancel changes nothing.
  installDialogRunner([](QDialog& dialog) {
    dynamic_cast<CHighSpeedInputDlg&>(dialog).checkBox(2)->setChecked(false);
    return int(QDialog::Rejected);
  });
  module->EditHighSpeedInputs();
  installDialogRunner({});
  // A rejected dialog leaves X2 enabled even though its box was cleared.
  EXPECT_TRUE(module->core().hs_enabled[2]);
}

// Drags the first potentiometer's handle with real mouse events past the slider's bottom. It
// expects the maximum 255 in the slider, the core, text box 64005 and vr0 of the next scan, while
// vr1 stays 0.
TEST_F(MainModuleTest, PotentiometerReads255AtTheBottomOfItsSlider) {
  auto module = make("RV30", "1410QXA");
  auto* slider = control<QSlider>(64000);
  QCoreApplication::processEvents();
  // Drag the handle to the bottom of the slider.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = Qt::Vertical;
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->value();
  option.sliderValue = slider->value();
  // As QSlider fills it: a vertical slider runs upside down unless inverted.
  option.upsideDown = !slider->invertedAppearance();
  const QRect handle =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  // Value 0 draws at the top, so the handle starts in the upper half.
  EXPECT_LT(handle.center().y(), slider->height() / 2);  // 0 is at the top
  const QPoint grip = handle.center();
  // Moving 40 pixels past the bottom makes the drag clamp at the maximum instead of depending on
  // exact pixel steps.
  const QPoint bottom(grip.x(), slider->height() + 40);
  QMouseEvent press(QEvent::MouseButtonPress, grip, slider->mapToGlobal(grip), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(slider, &press);
  QMouseEvent move(QEvent::MouseMove, bottom, slider->mapToGlobal(bottom), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(slider, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, bottom, slider->mapToGlobal(bottom),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(slider, &release);
  EXPECT_EQ(slider->value(), 255);
  EXPECT_EQ(module->core().pot_values[0], 255);
  EXPECT_EQ(control<QLineEdit>(64005)->text(), "255");
  stInputData in;
  in.x.assign(14, 0);
  module->CopyInputs(&in, 1);
  EXPECT_EQ(in.vr0, 255);
  EXPECT_EQ(in.vr1, 0);
}

// Sets a switch, a potentiometer, a high-speed input and its speed, then tears the widgets down
// and runs a scan without them. It then recreates the module and expects every control to show the
// kept state.
TEST_F(MainModuleTest, StateSurvivesDestroyWindowsAndCreate) {
  auto module = make("RV30", "1410QXA");
  QTest::mouseClick(control<SwitchButton>(65002), Qt::LeftButton);
  control<QSlider>(64001)->setValue(100);
  module->SetHighSpeedInputs({false, true, false, false, false, false});
  control<QSlider>(64101)->setValue(33);

  module->DestroyWindows();
  EXPECT_EQ(module->picture(), nullptr);
  EXPECT_EQ(module->view(), nullptr);
  // flushDeletes runs pending deferred deletions before the view is checked for leftover widgets.
  flushDeletes();
  EXPECT_TRUE(view_.findChildren<QWidget*>().isEmpty());

  // Without windows the module still takes part in the scan exchange.
  stInputData in;
  in.x.assign(14, 0);
  // Inputs and vr1 still come from the core: input 2 is on and vr1 is 100.
  module->CopyInputs(&in, 2);
  EXPECT_EQ(in.x[2], 1);
  EXPECT_EQ(in.vr1, 100);
  stOutputData out;
  out.y.assign(10, 1);
  out.indicator = 1;
  module->CopyOutputs(&out);
  EXPECT_EQ(module->core().outputs[9], 1);
  EXPECT_TRUE(module->core().run_lamp);

  // Recreating rebuilds each control from the core: switch 2 on, X1 flashing at frame 0 with its
  // slider visible at 33, and potentiometer 1 at 100 with matching text.
  ASSERT_TRUE(module->Create(&view_, kX, kY, 0));
  EXPECT_EQ(control<SwitchButton>(65002)->picture(), "SwitchOn");
  EXPECT_EQ(control<SwitchButton>(65001)->picture(), "IMG_FLASH_0");
  EXPECT_EQ(control<QSlider>(64001)->value(), 100);
  EXPECT_EQ(control<QLineEdit>(64006)->text(), "100");
  EXPECT_TRUE(control<QSlider>(64101)->isVisible());
  EXPECT_EQ(control<QSlider>(64101)->value(), 33);
}

// The label is the series, a dash and the model, with the series cut at "_V2" and everything after
// it.
TEST_F(MainModuleTest, ModuleLabelCutsTheSeriesBeforeV2) {
  EXPECT_EQ(MainModuleState("RV50", "2416QXA").label(), "RV50-2416QXA");
  EXPECT_EQ(MainModuleState("RV30_V2", "1410QXA").label(), "RV30-1410QXA");
  EXPECT_EQ(MainModuleState("RV30_V2_X", "1006QXB").label(), "RV30-1006QXB");
}

// Removes one needed picture at a time from a copy of the library. Each time, Create fails, shows
// exactly one picture-load message and leaves no picture or widget behind.
TEST_F(MainModuleTest, AMissingPictureGivesMessage61449AndNoWindows) {
  for (const char* missing : {"RV30_Sys", "rv30_right", "SwitchOn"}) {
    PictureLibrary library;
    library.erase(missing);
    ScopedPictureLibrary scoped(library);
    messages_.shown.clear();
    auto module = make("RV30", "1410QXA", false);
    EXPECT_FALSE(module->Create(&view_, kX, kY, 0)) << missing;
    EXPECT_EQ(messages_.ids(), std::vector<unsigned>{strings::kPictureLoadFailed}) << missing;
    EXPECT_EQ(module->picture(), nullptr);
    EXPECT_TRUE(view_.findChildren<QWidget*>().isEmpty()) << missing;
  }
}

// Without a query service, Load fails with the query message and the module knows no inputs.
// Create then fails too and adds the picture-load message after it.
TEST_F(MainModuleTest, NoQueryObjectGivesMessage61457) {
  services_.query = nullptr;
  CMainModule module("RV30", "1410QXA");
  EXPECT_FALSE(module.Load());
  EXPECT_EQ(messages_.ids(), std::vector<unsigned>{strings::kModuleQueryFailed});
  EXPECT_EQ(module.core().inputCount(), 0);
  // Without picture names the pictures cannot be found.
  EXPECT_FALSE(module.Create(&view_, kX, kY, 0));
  EXPECT_EQ(messages_.ids(),
            (std::vector<unsigned>{strings::kModuleQueryFailed, strings::kPictureLoadFailed}));
}

// The view that a module change goes to.
class RecordingView : public QWidget, public ModuleViewHost {
 public:
  // Records the id that a switch click sent to the view.
  void OnSwitchCommand(int id) override { commands.push_back(id); }
  void OnSliderMoved(QSlider*) override {}
  void OnModuleChange(CPlcModule* module) override {
    changes.push_back(module);
    // A module change replaces the module: its picture goes with it.
    if (owned != nullptr && module == owned->get()) owned->reset();
  }
  void OnFlashTimerStart() override { ++flash_starts; }

  std::vector<int> commands;
  std::vector<CPlcModule*> changes;
  // Set by a test to the pointer that holds the module, so that a change request for that module
  // deletes it from inside the view.
  std::unique_ptr<CMainModule>* owned = nullptr;
  // Counts OnFlashTimerStart calls.
  int flash_starts = 0;
};

// The double-click only queues the change, which reaches the view when events are processed. That
// is after the picture's handler has returned, so the view can delete the module and its picture
// there.
TEST_F(MainModuleTest, DoubleClickAsksForAModuleChangeThroughTheQueue) {
  RecordingView view;
  view.resize(1200, 400);
  view.show();
  services_.series = "RV30";
  auto module = std::make_unique<CMainModule>("RV30", "1410QXA");
  ASSERT_TRUE(module->Load());
  ASSERT_TRUE(module->Create(&view, kX, kY, 0));
  view.owned = &module;
  CPlcModule* identity = module.get();

  QTest::mouseDClick(module->picture(), Qt::LeftButton);
  EXPECT_TRUE(view.changes.empty());  // not inside the picture's own handler
  QCoreApplication::processEvents();
  ASSERT_EQ(view.changes, std::vector<CPlcModule*>{identity});
  // The view reset the pointer, which deleted the module.
  EXPECT_EQ(module, nullptr);  // deleted by the view, outside the handler
  flushDeletes();
  EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
}

// With a ModuleViewHost as parent, a switch click goes to OnSwitchCommand instead of changing the
// input. The view then calls OnCommand, which toggles the input and returns whether the id is a
// switch of this module.
TEST_F(MainModuleTest, OnAHostingViewSwitchesGoThroughTheView) {
  RecordingView view;
  view.resize(1200, 400);
  view.show();
  services_.series = "RV30";
  CMainModule module("RV30", "1410QXA");
  ASSERT_TRUE(module.Load());
  ASSERT_TRUE(module.Create(&view, kX, kY, 0));
  QTest::mouseClick(view.findChild<SwitchButton*>("65004"), Qt::LeftButton);
  EXPECT_EQ(view.commands, std::vector<int>{65004});
  EXPECT_TRUE(module.OnCommand(65004));
  EXPECT_EQ(module.core().inputs[4], 1);
  // Ids beyond the model's switches return false and change nothing.
  EXPECT_FALSE(module.OnCommand(65014));  // no such switch
  EXPECT_FALSE(module.OnCommand(65256));

  QTest::mouseClick(view.findChild<SwitchButton*>("65000"), Qt::LeftButton);
  module.OnCommand(65000);
  // Making an input high-speed asks the hosting view, once, to start its flash timer.
  module.SetHighSpeedInputs({true, false, false, false, false, false});
  EXPECT_EQ(view.flash_starts, 1);
}

// Scans that change the picture every time, with the loop served between
// them as the engine's messages are: the picture is painted again and
// again, but never more often than once per pacing interval, so painting
// cannot hold up the engine. A scan that changes nothing asks for nothing.
TEST_F(MainModuleTest, ScansArePaintedAtMostOncePerInterval) {
  auto module = make("RV50", "4040QXA");
  QCoreApplication::processEvents();
  const int before = module->picture()->paintCount();
  const auto paints = [&] { return module->picture()->paintCount() - before; };
  stInputData in;
  in.x.assign(40, 0);
  stOutputData out;
  out.y.assign(40, 0);
  // Scans run for 300 ms of wall time, each toggling one output and the indicator, so every scan
  // changes the picture.
  constexpr int kStretchMs = 300;
  QElapsedTimer stretch;
  stretch.start();
  for (int scan = 0; stretch.elapsed() < kStretchMs; ++scan) {
    module->CopyInputs(&in, 1);
    out.y[scan % 40] ^= 1;
    out.indicator = static_cast<std::uint8_t>(scan % 2);
    module->CopyOutputs(&out);
    // Serves the loop after each scan, as the engine's messages would be served.
    QCoreApplication::processEvents();
  }
  const qint64 elapsed = stretch.elapsed();
  const int interval = static_cast<int>(PaintPacer::kMinInterval.count());
  // At most one paint per interval of elapsed time, with a slack of two; at least three paints
  // shows that painting kept up.
  EXPECT_LE(paints(), elapsed / interval + 2);
  EXPECT_GE(paints(), 3);

  // The last change is painted once its interval ends; then nothing more.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !module->picture()->repaintDue(); }, 1000));
  QCoreApplication::processEvents();
  const int settled = paints();
  // Copies the same outputs again; with nothing changed, no paint follows within two intervals.
  module->CopyOutputs(&out);
  QTest::qWait(2 * interval);
  EXPECT_EQ(paints(), settled);
}

// Only as many entries are copied as the scan vectors hold. 16 of the 40 inputs go into a 16-entry
// x, and a 3-entry y sets outputs 0 to 2 while output 3 stays 0.
TEST_F(MainModuleTest, TheInputImageIsFilledOnlyAsFarAsItReaches) {
  auto module = make("RV50", "4040QXA", false);
  module->core().inputs.assign(40, 1);
  stInputData in;
  in.x.assign(16, 0);
  module->CopyInputs(&in, 1);
  EXPECT_EQ(in.x, std::vector<std::uint8_t>(16, 1));
  stOutputData out;
  out.y.assign(3, 1);
  module->CopyOutputs(&out);
  EXPECT_EQ(module->core().outputs[2], 1);
  EXPECT_EQ(module->core().outputs[3], 0);
}

}  // namespace
}  // namespace picture_test::main_module_test

/*
 * Tests CExtendModule, which shows one expansion module in a row, using the fixture's picture
 * library, query object, message log and view. Load must succeed before Create. Create places the
 * picture below two 24-pixel switch rows, adds one SwitchButton per input with control ids taken
 * from the row position, and refuses any placement whose ids would leave the module's range. The
 * lamp layout comes from core().lampColumns and statusLamps; the tests check it by geometry and by
 * pixel colours sampled from a grab of the picture. Input and output images pass through
 * CopyInputs and CopyOutputs at the offsets set on core().
 */
#include "extend_module.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "module_artwork.h"
#include "module_test_support.h"
#include "texts/string_table.h"

namespace picture_test {
namespace {

// Top of the module area: the switch rows start here and the picture starts 48 pixels lower.
constexpr int kY = 50;

class ExtendModuleTest : public PictureFixture {
 protected:
  // The series is set in services_ before construction so that Load queries the same series the
  // module is built for.
  std::unique_ptr<CExtendModule> make(const std::string& series, const std::string& name) {
    services_.series = series;
    auto module = std::make_unique<CExtendModule>(series, name);
    EXPECT_TRUE(module->Load());
    return module;
  }

  // Converts a widget's geometry to a ModuleRect whose right and bottom edges are exclusive, the
  // form the expected rectangles use.
  ModuleRect at(QWidget* w) {
    const QRect g = w->geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  }
};

// Every position of the row: the picture two switch rows below y, the
// switches of an 8-input module in one row right above it, ids 65240 + 16n.
TEST_F(ExtendModuleTest, EveryPositionGetsItsOwnSwitchIds) {
  // Each position from 1 to 16 is built, checked and destroyed in turn, so the buttons of one
  // position cannot answer lookups for the next.
  for (int index = 1; index <= 16; ++index) {
    auto module = make("RV50", "0808QXA");
    const int x = 100 + 40 * index;
    ASSERT_TRUE(module->Create(&view_, x, kY, index)) << index;
    EXPECT_EQ(at(module->picture()), (ModuleRect{x, kY + 48, x + 178, kY + 48 + 259}));
    EXPECT_EQ(module->totalWidth(), 178);
    EXPECT_EQ(module->totalHeight(), 259 + 48);
    // For example, 65256 at index 1 and 65496 at index 16.
    const int first = 65240 + 16 * index;
    for (int i = 0; i < 8; ++i) {
      auto* button = control<SwitchButton>(first + i);
      ASSERT_NE(button, nullptr) << index << " " << i;
      EXPECT_EQ(at(button), (ModuleRect{x + 16 * i, kY + 24, x + 16 * i + 16, kY + 48}));
    }
    // An 8-input module takes only the first 8 of its 16 ids.
    EXPECT_EQ(control<SwitchButton>(first + 8), nullptr);
    module.reset();
    // Runs the deferred deletions, so the destroyed module's widgets are gone before the next
    // position is tried.
    flushDeletes();
  }
  auto second = make("RV50", "0808QXA");
  ASSERT_TRUE(second->Create(&view_, 0, kY, 2));
  // Position 2 starts at 65240 + 32 = 65272, whatever the x coordinate.
  EXPECT_NE(control<SwitchButton>(65272), nullptr);
}

TEST_F(ExtendModuleTest, SixteenInputsTakeTwoSwitchRows) {
  auto module = make("RV50", "1600QX");
  ASSERT_TRUE(module->Create(&view_, 300, kY, 1));
  // Sixteen inputs fill the upper row from kY with eight 16-pixel switches, so the eighth ends at
  // 300 + 8 * 16 = 428, and the next eight fill the lower row.
  EXPECT_EQ(at(control<SwitchButton>(65256)), (ModuleRect{300, kY, 316, kY + 24}));
  EXPECT_EQ(at(control<SwitchButton>(65263)), (ModuleRect{412, kY, 428, kY + 24}));
  EXPECT_EQ(at(control<SwitchButton>(65264)), (ModuleRect{300, kY + 24, 316, kY + 48}));
  EXPECT_EQ(at(control<SwitchButton>(65271)), (ModuleRect{412, kY + 24, 428, kY + 48}));
}

// Ids outside the view's routed range, or more than a module's 16, would
// be another module's: such a module is refused and gets no windows.
TEST_F(ExtendModuleTest, SwitchIdsThatLeaveTheModulesRangeAreRefused) {
  struct Case {
    const char* module;
    int index;
  };
  // The last case is refused at a valid position, so the check depends on the module's switch
  // count as well as on the index.
  for (const Case& c :
       {Case{"0808QXA", 17}, Case{"0808QXA", 0}, Case{"0808QXA", -1}, Case{"2400T", 1}}) {
    auto module = make("RV50", c.module);
    EXPECT_FALSE(module->Create(&view_, 0, kY, c.index)) << c.module << " " << c.index;
    EXPECT_EQ(module->picture(), nullptr);
    flushDeletes();
    // A refused Create leaves no child windows once the deferred deletions have run.
    EXPECT_TRUE(view_.findChildren<QWidget*>().isEmpty()) << c.module << " " << c.index;
  }
  // A module without switches needs no ids.
  auto outputs_only = make("RV50", "0016QXA");
  EXPECT_TRUE(outputs_only->Create(&view_, 0, kY, 17));
}

struct LampCase {
  const char* module;
  std::vector<std::pair<const char*, std::vector<int>>> columns;  // label, points
};

class ExtendLampColumns : public ExtendModuleTest,
                          public ::testing::WithParamInterface<LampCase> {};

// Lamp columns: "IN" when the column shows inputs; every lamp, number and
// label inside the 178 x 259 picture, also for point counts no shipped
// module has.
TEST_P(ExtendLampColumns, ColumnsShowThePointsInsideThePicture) {
  const LampCase& c = GetParam();
  auto module = make("RV50", c.module);
  const ModuleRect picture{0, 0, 178, 259};
  // The picture rectangle is passed in explicitly, so the layout is checked in picture coordinates
  // without creating any windows.
  const auto columns = module->core().lampColumns(picture);
  ASSERT_EQ(columns.size(), c.columns.size());
  std::vector<ModuleRect> seen;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    EXPECT_STREQ(columns[k].label.text, c.columns[k].first);
    std::vector<int> points;
    for (const LampSpot& spot : columns[k].lamps) {
      points.push_back(spot.point);
      EXPECT_TRUE(picture.contains(spot.lamp)) << c.module;
      // These margins around text_at, and those around label.at below, keep numbers and labels
      // clear of the picture's left and bottom edges.
      EXPECT_GE(spot.text_at.x - 6, 0);
      EXPECT_LE(spot.text_at.y + 10, 259);
      // Each lamp is compared with every lamp before it in any column; rectangles that only share
      // an edge count as apart, because right and bottom are exclusive.
      for (const ModuleRect& other : seen) {
        const bool apart = spot.lamp.right <= other.left || other.right <= spot.lamp.left ||
                           spot.lamp.bottom <= other.top || other.bottom <= spot.lamp.top;
        EXPECT_TRUE(apart) << c.module << " lamp " << spot.point;
      }
      seen.push_back(spot.lamp);
    }
    EXPECT_EQ(points, c.columns[k].second) << c.module << " column " << k;
    EXPECT_GE(columns[k].label.at.x - 12, 0);
  }
  // AD4T has no columns, so the fixed-position checks are skipped for it.
  if (!columns.empty()) {
    EXPECT_EQ(columns[0].lamps[0].lamp, (ModuleRect{145, 7, 152, 14}));
    EXPECT_EQ(columns[0].label.at, (ModulePoint{123, 42}));
  }
  if (columns.size() > 1) {
    // A second column starts 85 pixels above the picture's bottom edge.
    EXPECT_EQ(columns[1].lamps[0].lamp.top, 259 - 85);
  }
}

const std::vector<int> k0To7{0, 1, 2, 3, 4, 5, 6, 7};
const std::vector<int> k8To15{8, 9, 10, 11, 12, 13, 14, 15};
const std::vector<int> k0To15{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

INSTANTIATE_TEST_SUITE_P(
    Modules, ExtendLampColumns,
    ::testing::Values(LampCase{"0800QX", {{"IN", k0To7}}},
                      LampCase{"0808QXA", {{"IN", k0To7}, {"OUT", k0To7}}},
                      LampCase{"1600QX", {{"IN", k0To7}, {"IN", k8To15}}},
                      LampCase{"0016QXA", {{"OUT", k0To7}, {"OUT", k8To15}}},
                      LampCase{"0404T", {{"IN", {0, 1, 2, 3}}, {"OUT", {0, 1, 2, 3}}}},
                      LampCase{"0816T", {{"IN", k0To7}, {"OUT", k0To15}}}, LampCase{"AD4T", {}}));

TEST_F(ExtendModuleTest, LampsAndPowerShowInTheirColours) {
  auto module = make("RV50", "0808QXA");
  ASSERT_TRUE(module->Create(&view_, 0, kY, 1));
  // With out_offset 2 the module reads its outputs from y[2] on, so setting y[7] lights output
  // lamp 5.
  module->core().out_offset = 2;
  stOutputData out;
  out.y.assign(16, 0);
  out.y[2 + 5] = 1;
  module->CopyOutputs(&out);
  // Clicking the second switch of position 1 lights input lamp 1.
  QTest::mouseClick(control<SwitchButton>(65256 + 1), Qt::LeftButton);
  QCoreApplication::processEvents();
  const QImage image = module->picture()->grab().toImage();
  const auto columns = module->core().lampColumns(module->lampRect());
  auto centre = [&](const ModuleRect& r) {
    return image.pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  // Only the clicked input and the set output show the lit colour; their neighbours keep the unlit
  // one.
  EXPECT_EQ(centre(columns[0].lamps[1].lamp), QColor(128, 255, 0));
  EXPECT_EQ(centre(columns[0].lamps[0].lamp), QColor(71, 76, 82));
  EXPECT_EQ(centre(columns[1].lamps[5].lamp), QColor(128, 255, 0));
  EXPECT_EQ(centre(columns[1].lamps[4].lamp), QColor(71, 76, 82));
  EXPECT_EQ(centre(ModuleRect{160, 20, 167, 27}), QColor(128, 255, 0));  // PWR
}

TEST_F(ExtendModuleTest, SwitchesChangeTheInputImageAndRaiseNoInterrupt) {
  services_.engine = true;
  auto module = make("RV50", "0808QXA");
  ASSERT_TRUE(module->Create(&view_, 0, kY, 1));
  // With in_offset 24 the module's inputs start at x[24], so switch 6 appears at x[30].
  module->core().in_offset = 24;
  QTest::mouseClick(control<SwitchButton>(65256 + 6), Qt::LeftButton);
  EXPECT_EQ(control<SwitchButton>(65256 + 6)->picture(), "SwitchOn");
  stInputData in;
  in.x.assign(32, 0);
  module->CopyInputs(&in);
  EXPECT_EQ(in.x[24 + 6], 1);
  EXPECT_TRUE(services_.interrupts.empty());
  // An offset past the image's end copies nothing.
  module->core().in_offset = 40;
  in.x.assign(32, 0);
  module->CopyInputs(&in);
  EXPECT_EQ(in.x, std::vector<std::uint8_t>(32, 0));
  // 65264 is one past position 1's eight switches, so OnCommand does not handle it.
  EXPECT_FALSE(module->OnCommand(65256 + 8));
}

TEST_F(ExtendModuleTest, ASpecialModuleHasStatusLampsButNoPointsOrSwitches) {
  auto module = make("RV50", "AD4T");
  // A special module reports no input or output points, so Create makes no switches even at a
  // valid position.
  EXPECT_EQ(module->GetKind(), ExtendModuleState::kSpecialModule);
  EXPECT_EQ(module->core().inputCount(), 0);
  EXPECT_EQ(module->core().outputCount(), 0);
  ASSERT_TRUE(module->Create(&view_, 0, kY, 3));
  EXPECT_TRUE(view_.findChildren<SwitchButton*>().isEmpty());
  const auto lamps = module->core().statusLamps();
  // The three status lamps sit at fixed spots, and all of them are drawn lit right after Create.
  ASSERT_EQ(lamps.size(), 3u);
  EXPECT_EQ(lamps[0].lamp, (ModuleRect{144, 55, 151, 62}));
  EXPECT_EQ(lamps[1].lamp, (ModuleRect{144, 205, 151, 212}));
  EXPECT_EQ(lamps[2].lamp, (ModuleRect{144, 230, 151, 237}));
  QCoreApplication::processEvents();
  const QImage image = module->picture()->grab().toImage();
  for (const auto& lamp : lamps) {
    EXPECT_EQ(image.pixelColor((lamp.lamp.left + lamp.lamp.right) / 2,
                               (lamp.lamp.top + lamp.lamp.bottom) / 2),
              QColor(128, 255, 0))
        << lamp.label.text;
  }
}

TEST_F(ExtendModuleTest, AFreeSlotIsAnEmptyRoundedBox) {
  // An empty name gives a free slot; it takes the same picture area below the two switch rows as a
  // real module.
  auto module = make("RV50", "");
  EXPECT_EQ(module->GetKind(), ExtendModuleState::kFreeSlot);
  ASSERT_TRUE(module->Create(&view_, 500, kY, 2));
  EXPECT_EQ(at(module->picture()), (ModuleRect{500, kY + 48, 678, kY + 48 + 259}));
  EXPECT_EQ(module->totalHeight(), 259 + 48);
  EXPECT_TRUE(module->lampRect().empty());
  EXPECT_TRUE(view_.findChildren<SwitchButton*>().isEmpty());
  QCoreApplication::processEvents();
  const QImage image = module->picture()->grab().toImage();
  // The inside shows the plain background colour.
  EXPECT_EQ(image.pixelColor(89, 130), QColor(212, 208, 200));
  EXPECT_EQ(image.pixelColor(160, 24), QColor(212, 208, 200));  // no PWR lamp
  EXPECT_LT(image.pixelColor(0, 130).lightness(), 100);         // the outline
  EXPECT_EQ(image.pixelColor(0, 0), QColor(212, 208, 200));     // outside the rounded corner
}

TEST_F(ExtendModuleTest, MissingPictureOrQueryObjectIsReported) {
  {
    // This library copy lacks the RV50_Ext picture and is installed only for this block, so Create
    // reports kPictureLoadFailed and leaves no windows behind.
    PictureLibrary library;
    library.erase("RV50_Ext");
    ScopedPictureLibrary scoped(library);
    auto module = make("RV50", "0808QXA");
    EXPECT_FALSE(module->Create(&view_, 0, kY, 1));
    EXPECT_EQ(messages_.ids(), std::vector<unsigned>{strings::kPictureLoadFailed});
    EXPECT_TRUE(view_.findChildren<QWidget*>().isEmpty());
  }
  messages_.shown.clear();
  services_.query = nullptr;
  CExtendModule module("RV50", "0808QXA");
  // Without a query object Load fails with kModuleQueryFailed, and the Create after it fails with
  // kPictureLoadFailed, so both messages appear in that order.
  EXPECT_FALSE(module.Load());
  EXPECT_FALSE(module.Create(&view_, 0, kY, 1));
  EXPECT_EQ(messages_.ids(),
            (std::vector<unsigned>{strings::kModuleQueryFailed, strings::kPictureLoadFailed}));
  // A free slot needs no query object.
  messages_.shown.clear();
  CExtendModule slot("RV50", "");
  // Load succeeds for a free slot even with the query object still removed.
  EXPECT_TRUE(slot.Load());
  EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace picture_test

/*
 * Checks the module pictures of the shipped layout document. For each series it loads every
 * extension module, normal and special, and every main module. It gathers each lamp, the box of
 * its octal point number and each label box into a PictureItems list, then expects every box to
 * lie inside the picture and no two boxes to meet. Main modules are laid out at the shipped
 * picture sizes and extension modules at the free-slot size. A last test pins the octal numbering
 * and where a text box sits around its spot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/extend_module_state.h"
#include "host/main_module_state.h"
#include "picture_text.h"
#include "qt_free_test_support.h"

// Every lamp, lamp number and label of the module pictures keeps clear of
// every other and stays inside its picture, for every module of every
// series the shipped layout document names. Texts are taken at the lamp
// font's width bounds (held to the font by a widget test).
namespace {

using picture_text::lampNumberBox;
using picture_text::lampTextBox;

// One box to check, with the name a failure reports.
struct Item {
  std::string what;
  ModuleRect box;
};

class PictureItems {
 public:
  void add(std::string what, const ModuleRect& box) { items_.push_back({std::move(what), box}); }
  // Each lamp adds two items, the lamp and its number box, named by the run and the octal number,
  // e.g. "IN 10 lamp" for point 8.
  void addLamps(const std::string& run, const std::vector<LampSpot>& lamps) {
    for (const LampSpot& spot : lamps) {
      const std::string point = run + " " + picture_text::lampNumber(spot.point);
      add(point + " lamp", spot.lamp);
      add(point + " number", lampNumberBox(spot));
    }
  }
  void addLabel(const TextSpot& label) {
    add(std::string("label ") + label.text, lampTextBox(label));
  }

  // Failures name the module and both items.
  void expectApartInside(const ModuleRect& picture, const std::string& module) const {
    // Every item is checked for containment, and each pair once, since j starts after i.
    for (std::size_t i = 0; i < items_.size(); ++i) {
      EXPECT_TRUE(picture.contains(items_[i].box)) << module << ": " << items_[i].what;
      for (std::size_t j = i + 1; j < items_.size(); ++j) {
        EXPECT_FALSE(items_[i].box.intersects(items_[j].box))
            << module << ": " << items_[i].what << " meets " << items_[j].what;
      }
    }
  }
  std::size_t size() const { return items_.size(); }

 private:
  std::vector<Item> items_;
};

// The shipped pictures' sizes (module_artwork).
MainPictureSizes shippedSizes(const std::string& series) {
  // Only the first size depends on the series, 266 wide for RV50 and 212 otherwise.
  const int left = series == "RV50" ? 266 : 212;
  return {{left, 259}, {160, 259}, {160, 259}, {70, 259}, {16, 24}};
}

class PictureTextLayout : public ::testing::Test {
 protected:
  qt_free_test::QueryPtr query_ = qt_free_test::shippedQuery();

  // EXPECT rather than ASSERT, as the helper returns a value; an empty list leaves the loops below
  // idle, which the final checked > 0 then reports.
  std::vector<std::string> series() {
    CStringList names;
    EXPECT_TRUE(query_->GetSeriesNames(&names));
    EXPECT_FALSE(names.empty());
    return names;
  }
};

TEST_F(PictureTextLayout, ExtensionModulesKeepTheirTextsApart) {
  int checked = 0;
  for (const std::string& s : series()) {
    CStringList normal;
    CStringList special;
    ASSERT_TRUE(query_->GetExtendModuleNames(s, &normal, &special)) << s;
    // Special modules join the normal list so that both kinds pass through the same checks.
    normal.insert(normal.end(), special.begin(), special.end());
    for (const std::string& name : normal) {
      ExtendModuleState module(s, name);
      ASSERT_TRUE(module.Load(query_.get()));
      const ModuleRect picture{0, 0, ExtendModuleState::kFreeSlotSize.width,
                               ExtendModuleState::kFreeSlotSize.height};
      PictureItems items;
      for (const auto& column : module.lampColumns(picture)) {
        items.addLabel(column.label);
        items.addLamps(column.inputs ? "IN" : "OUT", column.lamps);
      }
      for (const auto& lamp : module.statusLamps()) {
        items.add(std::string("lamp ") + lamp.label.text, lamp.lamp);
        items.addLabel(lamp.label);
      }
      // Guards against a module whose picture yields too little text to test anything meaningful.
      EXPECT_GT(items.size(), 2u) << s << " " << name;
      items.expectApartInside(picture, s + "-" + name);
      ++checked;
    }
  }
  // Fails if no module at all was checked, so an empty document cannot pass.
  EXPECT_GT(checked, 0);
}

TEST_F(PictureTextLayout, MainModulesKeepTheirTextsApart) {
  int checked = 0;
  for (const std::string& s : series()) {
    CStringList names;
    ASSERT_TRUE(query_->GetMainModuleNames(s, &names)) << s;
    for (const std::string& name : names) {
      MainModuleState module(s, name);
      ASSERT_TRUE(module.Load(query_.get()));
      // Laid out at origin 0,0 so that the boxes compare directly with the picture rectangle built
      // from 0,0 below.
      const auto layout = module.layout(shippedSizes(s), 0, 0);
      ASSERT_TRUE(layout.has_value()) << s << " " << name;
      const ModuleRect& lamps = layout->lamp_rect;
      PictureItems items;
      items.addLabel(module.inputLabel(lamps));
      items.addLamps("IN", module.inputLamps(lamps));
      items.addLabel(module.outputLabel(lamps));
      items.addLamps("OUT", module.outputLamps(lamps));
      for (const auto& lamp : module.statusLamps(lamps)) {
        items.add(std::string("lamp ") + lamp.label.text, lamp.lamp);
        items.addLabel(lamp.label);
      }
      items.expectApartInside({0, 0, layout->picture.width, layout->picture.height},
                              s + "-" + name);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(PictureText, NumbersAreOctalAndBoxesCentreOnTheirSpot) {
  EXPECT_EQ(picture_text::lampNumber(0), "0");
  EXPECT_EQ(picture_text::lampNumber(7), "7");
  // Point numbers are octal: 8 gives "10", and 39 = 4 * 8 + 7 gives "47".
  EXPECT_EQ(picture_text::lampNumber(8), "10");
  EXPECT_EQ(picture_text::lampNumber(39), "47");
  // A horizontal text is centred across its spot, here 95 to 105 around x = 100.
  EXPECT_EQ(lampTextBox({{100, 20}, "IN"}), (ModuleRect{95, 21, 105, 30}));
  // A vertical text runs down from its spot, its line centred across.
  EXPECT_EQ(lampTextBox({{164, 30}, "PWR", true}), (ModuleRect{159, 30, 170, 52}));
}

}  // namespace

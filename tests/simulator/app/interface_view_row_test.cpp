// The interface view's row of modules under a frame of the test's own: the
// slot maximum the query object gives (including none at all), special
// modules, and the scroll range and places after every change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_runner.h"
#include "extend_module.h"
#include "interface_view.h"
#include "main_module.h"
#include "module_picture.h"
#include "module_select_dialog.h"

#include "frame_test_support.h"
#include "module_test_support.h"

namespace {

using picture_test::OverridingQuery;

// Owns the modules as the main frame does and records the names handed back.
class RowFrame final : public InterfaceViewFrame {
 public:
  RowFrame(std::string series, IModuleDefSondrik* query, const std::string& main_name,
           const std::vector<std::string>& row)
      : series_(std::move(series)), query_(query) {
    main_ = std::make_unique<CMainModule>(series_, main_name);
    main_->Load();
    for (const std::string& name : row) {
      extensions_.push_back(std::make_unique<CExtendModule>(series_, name));
      extensions_.back()->Load();
    }
  }

  std::uint8_t runStateShown() const override { return 0; }
  std::string series() const override { return series_; }
  IModuleDefSondrik* query() const override { return query_; }
  void CopyModuleList(CMainModule*& main, std::vector<CExtendModule*>& list) const override {
    main = main_.get();
    list.clear();
    for (const auto& module : extensions_) list.push_back(module.get());
  }
  void ReplaceModules(CMainModule* main, const std::vector<CExtendModule*>& list,
                      unsigned flags) override {
    ++replacements;
    if ((flags & kReplaceMain) != 0 && main != main_.get()) main_.reset(main);
    if ((flags & kReplaceExtensions) != 0) {
      std::vector<std::unique_ptr<CExtendModule>> row;
      for (CExtendModule* module : list) {
        auto held = std::find_if(extensions_.begin(), extensions_.end(),
                                 [module](const auto& owned) { return owned.get() == module; });
        if (held != extensions_.end()) {
          row.push_back(std::move(*held));
        } else {
          row.emplace_back(module);
        }
      }
      extensions_ = std::move(row);
    }
  }

  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& module : extensions_) all.push_back(module->state().name);
    return all;
  }

  int replacements = 0;

 private:
  std::string series_;
  IModuleDefSondrik* query_;
  std::unique_ptr<CMainModule> main_;
  std::vector<std::unique_ptr<CExtendModule>> extensions_;
};

class InterfaceViewRowTest : public testing::Test {
 protected:
  InterfaceViewRowTest() {
    // The module-choice dialog answers with `answer_`: a module name, or
    // empty for "无"; a null answer cancels.
    previous_runner_ = installDialogRunner([this](QDialog& dialog) {
      auto* choice = dynamic_cast<CModuleSelectDlg*>(&dialog);
      if (choice == nullptr || answer_ == nullptr) return int(QDialog::Rejected);
      choice->show();
      opened_with_none_ = choice->noneButton()->isChecked() && !choice->moduleList()->isEnabled();
      return frame_test::answerModuleChoice(*choice, answer_);
    });
  }
  ~InterfaceViewRowTest() override { installDialogRunner(previous_runner_); }

  void SetUp() override { ASSERT_NE(picture_test::shippedQuery(), nullptr); }

  // Opens the view on `row` behind `main_name`, with the slot maximum
  // `maximum` (nullopt: the query fails).
  CInterfaceView& open(const std::string& series, const std::string& main_name,
                       const std::vector<std::string>& row, std::optional<int> maximum) {
    picture_query_ = std::make_unique<OverridingQuery>(*picture_test::shippedQuery());
    picture_query_->add("AD4T", {0, 0, true});  // a special module
    picture_query_->setMaxExtendModules(maximum);
    services_.query = picture_query_.get();
    services_.series = series;
    frame_ = std::make_unique<RowFrame>(series, picture_query_.get(), main_name, row);
    view_ = std::make_unique<CInterfaceView>(*frame_);
    view_->resize(400, 300);
    view_->show();
    view_->OnInitialUpdate();
    return *view_;
  }

  void doubleClick(CPlcModule* module, const char* answer) {
    answer_ = answer;
    module->OnDoubleClick();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // Each module 3 px right of its neighbour; the scroll range every module
  // with its gap plus 15 wide, the tallest module plus 55 high.
  void expectLaidOut() const {
    const CMainModule* main = view_->mainModule();
    ASSERT_NE(main, nullptr);
    int x = CInterfaceView::kFirstModuleX + main->totalWidth() + 3;
    int width = main->totalWidth() + 3;
    int height = main->totalHeight();
    for (std::size_t i = 0; i < view_->extensionModules().size(); ++i) {
      const CExtendModule* module = view_->extensionModules()[i];
      ASSERT_NE(module->picture(), nullptr) << i;
      EXPECT_EQ(module->picture()->x(), x) << i;
      x += module->totalWidth() + 3;
      width += module->totalWidth() + 3;
      height = std::max(height, module->totalHeight());
    }
    EXPECT_EQ(view_->canvas()->width(), width + 15);
    EXPECT_EQ(view_->canvas()->height(), height + 55);
  }

  picture_test::TestServices services_;
  ScopedSimulatorServices scoped_services_{services_};
  RecordingMessageService messages_;
  ScopedMessageService scoped_messages_{messages_};
  std::unique_ptr<OverridingQuery> picture_query_;
  std::unique_ptr<RowFrame> frame_;
  std::unique_ptr<CInterfaceView> view_;
  DialogRunner previous_runner_;
  const char* answer_ = nullptr;
  bool opened_with_none_ = false;
};

TEST_F(InterfaceViewRowTest, TheFreeSlotFollowsTheSeriesMaximum) {
  struct Step {
    std::size_t position;
    const char* answer;
    std::vector<std::string> row;
  };
  struct Case {
    const char* what;
    std::optional<int> maximum;
    std::vector<Step> steps;
  };
  const std::string kFree;
  const Case cases[] = {
      {"a maximum of one",
       1,
       {{0, "0808QXA", {"0808QXA"}},   // the only slot filled: no new free slot
        {0, "", {kFree}},              // removing the only module leaves a free slot
        {0, "0800QX", {"0800QX"}}}},
      {"a failing query counts as a maximum of none",
       std::nullopt,
       {{0, "0808QXA", {"0808QXA"}}, {0, "0808QXB", {"0808QXB"}}, {0, "", {kFree}}}},
      {"a maximum of two",
       2,
       {{0, "0808QXA", {"0808QXA", kFree}},
        {1, "0800QX", {"0808QXA", "0800QX"}},
        {0, "", {"0800QX", kFree}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open("RV30W", "1006QXA", {kFree}, c.maximum);
    expectLaidOut();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(std::to_string(step.position) + " " + step.answer);
      doubleClick(view_->extensionModules().at(step.position), step.answer);
      EXPECT_EQ(frame_->names(), step.row);
      expectLaidOut();
    }
    view_.reset();
  }
}

TEST_F(InterfaceViewRowTest, ASpecialModuleOpensTheChoiceOnNone) {
  const std::string kFree;
  struct Case {
    const char* answer;
    std::vector<std::string> row;
  };
  const Case cases[] = {
      {"", {"0808QXA", kFree}},                // "无" removes it; the free slot stays last
      {"0800QX", {"0808QXA", "0800QX", kFree}},  // replaced in place, no second free slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    open("RV30", "2416QXA", {"0808QXA", "AD4T", kFree}, 4);
    ASSERT_EQ(view_->extensionModules().at(1)->GetKind(), 1);
    opened_with_none_ = false;
    doubleClick(view_->extensionModules().at(1), c.answer);
    EXPECT_TRUE(opened_with_none_);
    EXPECT_EQ(frame_->names(), c.row);
    expectLaidOut();
    view_.reset();
  }
}

TEST_F(InterfaceViewRowTest, ChangesWhileScrolledKeepTheRowInPlace) {
  const std::string kFree;
  CInterfaceView& view = open("RV50", "2012QXA", {kFree}, 16);
  for (const char* name : {"0808QXA", "0808QXB", "0800QX", "0808QXA"}) {
    doubleClick(view.extensionModules().back(), name);
  }
  ASSERT_EQ(frame_->names().size(), 5u);
  QCoreApplication::processEvents();
  QScrollBar* bar = view.horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  // The main module, then an extension module in the middle: the row is
  // laid out on the canvas, wherever the view is scrolled.
  doubleClick(view.mainModule(), "4040QXA");
  EXPECT_EQ(view.mainModule()->state().name, "4040QXA");
  expectLaidOut();
  doubleClick(view.extensionModules().at(1), "");
  EXPECT_EQ(frame_->names(), (std::vector<std::string>{"0808QXA", "0800QX", "0808QXA", kFree}));
  expectLaidOut();
  // Nothing changed: the frame is not told.
  const int told = frame_->replacements;
  doubleClick(view.extensionModules().back(), "");
  doubleClick(view.mainModule(), "4040qxa");
  doubleClick(view.extensionModules().at(0), nullptr);
  EXPECT_EQ(frame_->replacements, told);
}

}  // namespace

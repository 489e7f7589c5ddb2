#include "power_calc_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include "message_service.h"
#include "power_documents.h"

namespace {

using power_budget::Verdict;
using power_budget::Verdicts;

constexpr Verdicts kAllWithin = {Verdict::kWithin, Verdict::kWithin, Verdict::kWithin,
                                 Verdict::kWithin};

class PowerCalcDialogTest : public testing::Test {
 protected:
  std::unique_ptr<PowerCalcDialog> open(CalcLanguage language, const char* document) {
    auto dialog = std::make_unique<PowerCalcDialog>(language, document);
    dialog->show();
    return dialog;
  }
  std::unique_ptr<PowerCalcDialog> openEnglish() {
    return open(CalcLanguage::kEnglish, power_document(CalcLanguage::kEnglish));
  }
  static QString cell(const PowerCalcDialog& dialog, int address, int column) {
    return dialog.grid()->item(address, column)->text();
  }
  static QStringList row(const PowerCalcDialog& dialog, int address) {
    QStringList cells;
    for (int column = 1; column < PowerCalcDialog::kColumns; ++column) {
      cells << cell(dialog, address, column);
    }
    return cells;
  }
  static void chooseMain(PowerCalcDialog& dialog, const QString& module) {
    dialog.mainModuleBox()->setCurrentIndex(dialog.mainModuleBox()->findText(module));
  }

  RecordingMessageService messages;
  ScopedMessageService use{messages};
};

TEST_F(PowerCalcDialogTest, StartsWithTheFirstSeriesAndNoMainModule) {
  auto dialog = openEnglish();
  EXPECT_EQ(dialog->seriesBox()->count(), 4);
  EXPECT_EQ(dialog->seriesBox()->currentText(), "RV30");
  EXPECT_GT(dialog->mainModuleBox()->count(), 0);
  EXPECT_EQ(dialog->mainModuleBox()->currentIndex(), -1);
  EXPECT_FALSE(dialog->resultShown());
  EXPECT_EQ(dialog->grid()->rowCount(), 32);
  EXPECT_EQ(dialog->grid()->columnCount(), 6);
  EXPECT_EQ(dialog->grid()->horizontalHeaderItem(1)->text(), "Module Type");
  EXPECT_EQ(cell(*dialog, 31, 0), "31");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PowerCalcDialogTest, MainModuleAloneShowsFourTicks) {
  auto dialog = openEnglish();
  chooseMain(*dialog, "1410QXA");
  EXPECT_TRUE(dialog->resultShown());
  EXPECT_EQ(dialog->verdicts(), kAllWithin);
  for (const char* id : {"1010", "1011", "1012", "1015"}) {
    EXPECT_TRUE(dialog->findChild<QLabel*>(id)->isVisible()) << id;
  }
}

TEST_F(PowerCalcDialogTest, RowsAreFilledFromTheDocumentAndChecked) {
  auto dialog = openEnglish();
  chooseMain(*dialog, "1410QXA");  // 500 / 300 / 400 mA, 8000 mW
  dialog->setModule(0, "0808QXA");
  EXPECT_EQ(row(*dialog, 0), (QStringList{"0808QXA", "60", "40", "50", "Passive"}));
  dialog->setModule(1, "PS24");
  EXPECT_EQ(row(*dialog, 1), (QStringList{"PS24", "-800", "-600", "-500", "Active"}));
  EXPECT_EQ(dialog->verdicts(), kAllWithin);

  // Four loads of 80 mA at 24 V/GND before the power module: 320 > 300,
  // and 5 x 240 + 24 x 320 = 8880 mW > 8000.
  dialog->setModule(0, "02DA");
  dialog->setModule(1, "02DA");
  dialog->setModule(2, "02DA");
  dialog->setModule(3, "02DA");
  dialog->setModule(4, "PS24");
  EXPECT_EQ(dialog->verdicts(),
            (Verdicts{Verdict::kWithin, Verdict::kExceeded, Verdict::kWithin, Verdict::kExceeded}));
}

TEST_F(PowerCalcDialogTest, AnUnknownModuleLeavesItsRowsFiguresAndCountsAsNone) {
  auto dialog = openEnglish();
  chooseMain(*dialog, "1410QXA");  // 500 / 300 / 400 mA, 8000 mW
  for (int address = 0; address < 4; ++address) dialog->setModule(address, "02DA");
  const QStringList figures = row(*dialog, 0).mid(1);
  ASSERT_EQ(figures, (QStringList{"60", "80", "0", "Passive"}));
  ASSERT_EQ(dialog->verdicts()[1], Verdict::kExceeded);  // 4 x 80 > 300

  // Three loads remain: 180 <= 500, 240 <= 300, 5 x 180 + 24 x 240 = 6660 mW.
  dialog->setModule(0, "NO-SUCH-MODULE");
  EXPECT_EQ(row(*dialog, 0), QStringList{"NO-SUCH-MODULE"} + figures);
  EXPECT_EQ(dialog->verdicts(), kAllWithin);
}

// A document whose main module lacks its capacities: they count as 0, no
// limit, and a power module behind it checks its own segment as usual.
TEST_F(PowerCalcDialogTest, AMainModuleWithoutCapacitiesHasNoLimit) {
  constexpr char kDocument[] = R"(<?xml version="1.0" encoding="gb2312"?>
<Modules><RV30-Series>
  <MainModule><PRE_NOFIGURES/></MainModule>
  <ExtendModule>
    <PRE_LOAD><GND_5V>5000</GND_5V><GND_24V>5000</GND_24V><COM_24V>5000</COM_24V></PRE_LOAD>
    <PRE_PS><GND_5V>-800</GND_5V><GND_24V>-600</GND_24V><COM_24V>-500</COM_24V></PRE_PS>
    <PRE_SMALL><GND_5V>900</GND_5V><GND_24V>100</GND_24V><COM_24V>100</COM_24V></PRE_SMALL>
  </ExtendModule>
</RV30-Series></Modules>)";
  auto dialog = open(CalcLanguage::kEnglish, kDocument);
  chooseMain(*dialog, "NOFIGURES");
  dialog->setModule(0, "LOAD");
  EXPECT_EQ(dialog->verdicts(), kAllWithin);
  // Behind the power module: 900 > 800 mA at 5 V, the rest within.
  dialog->setModule(1, "PS");
  dialog->setModule(2, "SMALL");
  EXPECT_EQ(dialog->verdicts(),
            (Verdicts{Verdict::kExceeded, Verdict::kWithin, Verdict::kWithin, Verdict::kWithin}));
}

TEST_F(PowerCalcDialogTest, DeleteEmptiesTheRowOnlyInTheModuleColumn) {
  auto dialog = openEnglish();
  chooseMain(*dialog, "1410QXA");
  for (int address = 0; address < 4; ++address) dialog->setModule(address, "02DA");
  ASSERT_EQ(dialog->verdicts()[1], Verdict::kExceeded);

  dialog->grid()->setCurrentCell(2, 3);
  QTest::keyClick(dialog->grid(), Qt::Key_Delete);
  EXPECT_EQ(cell(*dialog, 2, 1), "02DA");

  dialog->grid()->setCurrentCell(2, 1);
  QTest::keyClick(dialog->grid(), Qt::Key_Delete);
  EXPECT_EQ(row(*dialog, 2), (QStringList{"", "", "", "", ""}));
  EXPECT_EQ(dialog->verdicts(), kAllWithin);
}

TEST_F(PowerCalcDialogTest, OnlyTheModuleColumnCanBeEdited) {
  auto dialog = openEnglish();
  for (int column = 0; column < PowerCalcDialog::kColumns; ++column) {
    const bool editable = dialog->grid()->item(5, column)->flags() & Qt::ItemIsEditable;
    EXPECT_EQ(editable, column == PowerCalcDialog::kModuleColumn) << column;
  }
  dialog->grid()->setCurrentCell(5, 0);
  QTest::keyClick(dialog->grid(), Qt::Key_7);
  EXPECT_EQ(cell(*dialog, 5, 0), "5");
  EXPECT_EQ(dialog->grid()->findChild<QLineEdit*>(), nullptr);

  // The module column opens the drop-down list of the series' modules.
  dialog->grid()->setCurrentCell(5, 1);
  QTest::keyClick(dialog->grid(), Qt::Key_F2);
  auto* editor = dialog->grid()->findChild<QComboBox*>("moduleEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->itemText(0), "0800QX");
  editor->setCurrentIndex(editor->findText("0808QXB"));
  EXPECT_EQ(cell(*dialog, 5, 1), "0808QXB");
}

TEST_F(PowerCalcDialogTest, AnotherSeriesEmptiesTheGridAndHidesTheResults) {
  auto dialog = openEnglish();
  chooseMain(*dialog, "1410QXA");
  dialog->setModule(0, "0808QXA");
  ASSERT_TRUE(dialog->resultShown());

  dialog->seriesBox()->setCurrentIndex(dialog->seriesBox()->findText("RV50"));
  EXPECT_FALSE(dialog->resultShown());
  EXPECT_EQ(row(*dialog, 0), (QStringList{"", "", "", "", ""}));
  EXPECT_EQ(dialog->mainModuleBox()->currentIndex(), -1);
  EXPECT_EQ(dialog->mainModuleBox()->itemText(0), "2012QXA");

  // RV50's main modules have no power limit.
  chooseMain(*dialog, "2012QXA");
  for (int address = 0; address < 8; ++address) dialog->setModule(address, "0016QXA");
  EXPECT_EQ(dialog->verdicts()[3], Verdict::kWithin);
  EXPECT_EQ(dialog->verdicts()[2], Verdict::kExceeded);  // 8 x 120 > 600
}

TEST_F(PowerCalcDialogTest, ABrokenDocumentIsReportedAndNothingIsComputed) {
  for (const char* document : {static_cast<const char*>(nullptr), "<Modules><broken>"}) {
    messages.shown.clear();
    auto dialog = open(CalcLanguage::kEnglish, document);
    ASSERT_EQ(messages.ids(), std::vector<unsigned>{1});
    EXPECT_EQ(messages.shown[0].text, "Failed to read PLC module information.");
    EXPECT_EQ(dialog->seriesBox()->count(), 0);
    EXPECT_EQ(dialog->mainModuleBox()->count(), 0);
    dialog->setModule(0, "0808QXA");
    EXPECT_FALSE(dialog->resultShown());
  }
}

TEST_F(PowerCalcDialogTest, BothLanguagesHaveTheirTexts) {
  auto english = openEnglish();
  EXPECT_EQ(english->windowTitle(), "Check power supply capacity");
  EXPECT_EQ(english->findChild<QLabel*>("1013")->text(), "5V/GND\n24V/GND\n24V/COM\nPower");

  auto chinese = open(CalcLanguage::kChinese, power_document(CalcLanguage::kChinese));
  EXPECT_EQ(chinese->windowTitle(), "电源容量计算");
  EXPECT_EQ(chinese->grid()->horizontalHeaderItem(5)->text(), "有源/无源");
  EXPECT_EQ(chinese->seriesBox()->itemText(0), "RV30");
  chooseMain(*chinese, "1410QXA");
  chinese->setModule(0, "PS24");
  EXPECT_EQ(cell(*chinese, 0, 5), "有源");
  QDir().mkpath(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(chinese->grab().save(RV_SCREENSHOT_DIR "/power_calc_dialog_2052.png"));
}

TEST_F(PowerCalcDialogTest, WritesAScreenshotWithOneQuantityExceeded) {
  auto dialog = openEnglish();
  chooseMain(*dialog, "1410QXA");
  // 5 V 260 mA, 24 V/GND 290 mA, power 5 x 260 + 24 x 290 = 8260 mW > 8000.
  dialog->setModule(0, "04AD");
  dialog->setModule(1, "02DA");
  dialog->setModule(2, "02DA");
  dialog->setModule(3, "02DA");
  ASSERT_EQ(dialog->verdicts(),
            (Verdicts{Verdict::kWithin, Verdict::kWithin, Verdict::kWithin, Verdict::kExceeded}));
  QDir().mkpath(RV_SCREENSHOT_DIR);
  EXPECT_TRUE(dialog->grab().save(RV_SCREENSHOT_DIR "/power_calc_dialog.png"));
}

// Enter on a grid cell starts an edit (in the module column) or does
// nothing; Enter in the editor ends the edit. Neither ends the program:
// only Escape, the Close button and the close box do.
TEST_F(PowerCalcDialogTest, EnterOnAGridCellLeavesTheDialogOpen) {
  auto dialog = openEnglish();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  QTableWidget* grid = dialog->grid();
  grid->setFocus();

  grid->setCurrentCell(3, 0);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);

  grid->setCurrentCell(3, PowerCalcDialog::kModuleColumn);
  QTest::keyClick(grid, Qt::Key_Enter);
  EXPECT_TRUE(dialog->isVisible());
  QWidget* editor = grid->indexWidget(grid->currentIndex());
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->indexWidget(grid->currentIndex()) == nullptr; }));
  EXPECT_TRUE(dialog->isVisible());

  QTest::keyClick(grid, Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
}

// Every header text of the grid fits its column whole, with room on both
// sides and beside the others, in both languages, with all 32 addresses in
// use and the scroll bar shown; screenshots of both.
TEST_F(PowerCalcDialogTest, GridHeadersAreNotCut) {
  for (CalcLanguage language : {CalcLanguage::kEnglish, CalcLanguage::kChinese}) {
    auto dialog = open(language, power_document(language));
    chooseMain(*dialog, "1410QXA");
    for (int address = 0; address < PowerCalcDialog::kAddresses; ++address) {
      dialog->setModule(address, address % 8 == 7 ? "PS24" : "0808QXA");
    }
    QCoreApplication::processEvents();
    QTableWidget* grid = dialog->grid();
    grid->setCurrentCell(0, PowerCalcDialog::kActiveColumn);
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    const QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const char* name = language == CalcLanguage::kChinese ? "2052" : "1033";
    for (int column = 0; column < PowerCalcDialog::kColumns; ++column) {
      const QString text = grid->horizontalHeaderItem(column)->text();
      const int left = header->sectionViewportPosition(column);
      const int right = left + header->sectionSize(column);
      // The text with room on both sides, inside the visible part.
      EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(text) + 10)
          << name << " " << text.toStdString();
      EXPECT_GE(left, 0) << name << " " << text.toStdString();
      EXPECT_LE(right, grid->viewport()->width()) << name << " " << text.toStdString();
    }
    QDir().mkpath(RV_SCREENSHOT_DIR);
    EXPECT_TRUE(dialog->grab().save(
        QStringLiteral(RV_SCREENSHOT_DIR "/power_calc_full_grid_%1.png").arg(QLatin1String(name))));
  }
}

// The main module's box and its label stand on one line inside the module
// group's frame, below its title; the series' label is on its box's line
// too. In both languages.
TEST_F(PowerCalcDialogTest, ComboBoxesAndTheirLabelsStandOnOneLineInsideTheFrame) {
  for (CalcLanguage language : {CalcLanguage::kEnglish, CalcLanguage::kChinese}) {
    SCOPED_TRACE(language == CalcLanguage::kChinese ? "2052" : "1033");
    auto dialog = open(language, power_document(language));
    const CalcTexts& texts = texts_for(language);
    auto labelled = [&](std::string_view text) -> QLabel* {
      for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() == QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
          return label;
      }
      return nullptr;
    };
    QGroupBox* group = nullptr;
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
      if (box->title().toStdString() == texts.module_group) group = box;
    }
    ASSERT_NE(group, nullptr);
    const QRect inside = group->contentsRect().translated(group->pos());
    const QRect box = dialog->mainModuleBox()->geometry();
    EXPECT_TRUE(inside.contains(box)) << box.top() << " inside from " << inside.top();

    for (auto [text, combo] : {std::pair{texts.main_label, dialog->mainModuleBox()},
                               std::pair{texts.series_label, dialog->seriesBox()}}) {
      QLabel* label = labelled(text);
      ASSERT_NE(label, nullptr) << text;
      EXPECT_TRUE(label->alignment() & Qt::AlignVCenter) << text;
      EXPECT_EQ(label->geometry().center().y(), combo->geometry().center().y()) << text;
      EXPECT_LE(label->geometry().right(), combo->geometry().left()) << text;
    }
    if (language == CalcLanguage::kEnglish) {
      EXPECT_TRUE(inside.contains(labelled(texts.main_label)->geometry()));
    }
  }
}

// The calculator is a window of its own, not a dialog of another one: the
// window manager lists it in the task bar and in Alt+Tab and lets it be
// minimised. It is tied to no other window, even one active when it opens.
TEST_F(PowerCalcDialogTest, IsAnApplicationWindowNotADialog) {
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

  auto dialog = openEnglish();
  EXPECT_EQ(dialog->windowType(), Qt::Window);
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
  ASSERT_NE(dialog->windowHandle(), nullptr);
  EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
  EXPECT_FALSE(dialog->isModal());
}

// The keyboard's way through the dialog: Tab goes series, main module, the
// grid's module cells one by one (the read-only columns are no stops) and
// past the last address on to Close; Shift+Tab goes the same way back and
// out of the grid before its first address; Ctrl+Tab leaves the grid at
// once either way. With a cell's editor open, Tab opens the next cell's,
// and past the last one leaves the grid.
class GridKeyboardTest : public PowerCalcDialogTest {
 protected:
  void SetUp() override {
    dialog_ = openEnglish();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    close_ = dialog_->findChild<QPushButton*>("2");
    ASSERT_NE(close_, nullptr);
  }
  // A key as the user types it, to whatever has the focus.
  static void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }
  static void tab() { type(Qt::Key_Tab); }
  static void backTab() { type(Qt::Key_Backtab, Qt::ShiftModifier); }
  QWidget* focus() const { return QApplication::focusWidget(); }
  // The grid's current cell as (address, column).
  std::pair<int, int> current() const {
    return {dialog_->grid()->currentRow(), dialog_->grid()->currentColumn()};
  }
  QWidget* editor() const {
    QTableWidget* grid = dialog_->grid();
    return grid->indexWidget(grid->currentIndex());
  }

  std::unique_ptr<PowerCalcDialog> dialog_;
  QPushButton* close_ = nullptr;
  static constexpr int kModule = PowerCalcDialog::kModuleColumn;
  static constexpr int kLast = PowerCalcDialog::kAddresses - 1;
};

TEST_F(GridKeyboardTest, TabStepsThroughTheModuleCellsAndOnToClose) {
  dialog_->seriesBox()->setFocus(Qt::TabFocusReason);
  tab();
  EXPECT_EQ(focus(), dialog_->mainModuleBox());
  tab();
  EXPECT_EQ(focus(), dialog_->grid());
  EXPECT_EQ(current(), std::make_pair(0, kModule));
  for (int address = 1; address <= kLast; ++address) {
    tab();
    ASSERT_EQ(focus(), dialog_->grid()) << address;
    ASSERT_EQ(current(), std::make_pair(address, kModule));
  }
  tab();
  EXPECT_EQ(focus(), close_);
  tab();
  EXPECT_EQ(focus(), dialog_->seriesBox());

  // And back: into the grid where it was, through it, out before address 0.
  backTab();
  EXPECT_EQ(focus(), close_);
  backTab();
  EXPECT_EQ(focus(), dialog_->grid());
  EXPECT_EQ(current(), std::make_pair(kLast, kModule));
  for (int address = kLast - 1; address >= 0; --address) {
    backTab();
    ASSERT_EQ(current(), std::make_pair(address, kModule));
  }
  backTab();
  EXPECT_EQ(focus(), dialog_->mainModuleBox());
}

TEST_F(GridKeyboardTest, ReadOnlyCellsAreNoStops) {
  QTableWidget* grid = dialog_->grid();
  // A click on an address, then away and back with the keyboard.
  grid->setFocus(Qt::MouseFocusReason);
  grid->setCurrentCell(4, PowerCalcDialog::kAddressColumn);
  tab();
  EXPECT_EQ(current(), std::make_pair(4, kModule));
  grid->setCurrentCell(4, PowerCalcDialog::kActiveColumn);
  tab();
  EXPECT_EQ(current(), std::make_pair(5, kModule));
  grid->setCurrentCell(4, PowerCalcDialog::kGnd5VColumn);
  backTab();
  EXPECT_EQ(current(), std::make_pair(4, kModule));

  grid->setCurrentCell(7, PowerCalcDialog::kCom24VColumn);
  close_->setFocus(Qt::TabFocusReason);
  backTab();
  EXPECT_EQ(focus(), grid);
  EXPECT_EQ(current(), std::make_pair(7, kModule));
  dialog_->mainModuleBox()->setFocus(Qt::TabFocusReason);
  grid->setCurrentCell(2, PowerCalcDialog::kAddressColumn);
  tab();
  EXPECT_EQ(current(), std::make_pair(2, kModule));
}

TEST_F(GridKeyboardTest, CtrlTabLeavesTheGridAtOnce) {
  QTableWidget* grid = dialog_->grid();
  grid->setFocus(Qt::MouseFocusReason);
  grid->setCurrentCell(9, kModule);
  type(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(focus(), close_);

  grid->setFocus(Qt::MouseFocusReason);
  type(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(focus(), dialog_->mainModuleBox());
  EXPECT_EQ(current(), std::make_pair(9, kModule));
}

TEST_F(GridKeyboardTest, TabInAnOpenEditorGoesOnToTheNextCellOrOutOfTheGrid) {
  QTableWidget* grid = dialog_->grid();
  grid->setFocus(Qt::MouseFocusReason);
  grid->setCurrentCell(kLast - 1, kModule);
  QTest::keyClick(grid, Qt::Key_Return);  // opens the editor
  ASSERT_NE(editor(), nullptr);
  tab();
  EXPECT_EQ(current(), std::make_pair(kLast, kModule));
  ASSERT_NE(editor(), nullptr) << "the next cell's editor";
  tab();
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr; }));
  EXPECT_EQ(focus(), close_);

  grid->setCurrentCell(0, kModule);
  grid->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_NE(editor(), nullptr);
  backTab();
  EXPECT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr; }));
  EXPECT_EQ(focus(), dialog_->mainModuleBox());
}

}  // namespace

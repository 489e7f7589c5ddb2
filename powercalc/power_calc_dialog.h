#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "calc_texts.h"
#include "power_budget.h"

class IDuvessaSondrik;
class QComboBox;
class QLabel;
class QTableWidget;
class ModuleListDelegate;
class DialogUnits;

// The calculator's one dialog: a series and a main module, the 32 addresses
// of extension modules, and one result picture for each supply quantity.
// Widgets carry their control ids as object names ("1000" series, "1001"
// main module, "1003" grid, "1010"/"1011"/"1012"/"1015" results).
class PowerCalcDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kAddresses = 32;
  static constexpr int kColumns = 6;
  // Grid columns.
  static constexpr int kAddressColumn = 0;
  static constexpr int kModuleColumn = 1;
  static constexpr int kGnd5VColumn = 2;
  static constexpr int kGnd24VColumn = 3;
  static constexpr int kCom24VColumn = 4;
  static constexpr int kActiveColumn = 5;

  // `document` is the power-data document's text, or null when it could not
  // be found; a document the query object cannot use is reported with
  // string 1 and leaves the dialog empty.
  PowerCalcDialog(CalcLanguage language, const char* document, QWidget* parent = nullptr);
  ~PowerCalcDialog() override;

  // The result picture of each quantity: shown or hidden and its verdict.
  bool resultShown() const { return results_shown_; }
  power_budget::Verdicts verdicts() const { return verdicts_; }

  QComboBox* seriesBox() const { return series_; }
  QComboBox* mainModuleBox() const { return main_module_; }
  QTableWidget* grid() const { return grid_; }
  // Grid row of an address (0-31).
  static int rowOf(int address) { return address; }
  // Puts a module into an address as an edit in the grid would.
  void setModule(int address, const QString& module);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildWidgets(const DialogUnits& dlu);
  void setupGrid();
  void onSeriesChanged();
  void onModuleEdited(int row);
  void clearRow(int row);
  void recompute();
  void showResults(bool show);
  std::optional<power_budget::Supply> supplyOf(bool isMain, const QString& module) const;

  const CalcTexts& texts_;
  const bool chinese_;
  IDuvessaSondrik* query_ = nullptr;
  QComboBox* series_ = nullptr;
  QComboBox* main_module_ = nullptr;
  QTableWidget* grid_ = nullptr;
  ModuleListDelegate* module_list_ = nullptr;
  std::array<QLabel*, power_budget::kQuantities> result_pictures_{};
  QString remembered_series_;
  // Grid edits are evaluated only while this is set: not while a series
  // change empties the grid.
  bool ready_ = true;
  bool results_shown_ = false;
  power_budget::Verdicts verdicts_{};
};

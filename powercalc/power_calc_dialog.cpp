#include "power_calc_dialog.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <vector>

#include "message_service.h"
#include "module_grid.h"
#include "result_marks.h"
#include "sondrik/power_data.h"

// Dialog units: a quarter of the dialog font's average character width
// across and an eighth of its height down, so the layout grows with the
// font as a dialog template does.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    const QFontMetricsF metrics(font);
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    char_width_ = metrics.horizontalAdvance(QLatin1String(kAlphabet)) / 52.0;
    char_height_ = metrics.height();
  }
  int x(int units) const { return static_cast<int>(units * char_width_ / 4.0 + 0.5); }
  int y(int units) const { return static_cast<int>(units * char_height_ / 8.0 + 0.5); }
  QRect operator()(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
  }

 private:
  double char_width_ = 6.0;
  double char_height_ = 13.0;
};

namespace {

constexpr int kDialogWidth = 271;
// The dialog font's height: what an 8-point dialog font is on a 96 dpi screen.
constexpr int kFontPixels = 11;
constexpr int kDialogHeight = 255;
// The grid's column widths in twips, the unit its layout is given in (15 to
// a pixel on a 96 dpi screen); a title that needs more room widens its
// column (see the grid's set-up).
constexpr int kColumnWidths[] = {800, 1200, 800, 800, 800};
constexpr int kTwipsPerPixel = 15;
// The room a header keeps on each side of its title.
constexpr int kHeaderPadding = 6;
// The result pictures in the order of the quantities, with their ids and
// rows (dialog units).
struct ResultPicture {
  const char* id;
  int y;  // where the dialog template puts it; the names' lines decide
};
constexpr ResultPicture kResultPictures[power_budget::kQuantities] = {
    {"1010", 184}, {"1011", 193}, {"1012", 202}, {"1015", 211}};

// The top of the first row inside a group box: where the template puts it,
// or lower, when the style's title takes more room above the frame than
// the template's (which draws the frame line through its title), so that
// the row stays inside the frame, `gap` below its line.
int firstRowInside(const QGroupBox& box, int template_top, int gap) {
  return std::max(template_top, box.y() + box.contentsRect().top() + gap);
}

// A label from `left` up to its control, on the control's line.
void placeBeside(QLabel& label, const QWidget& control, int left) {
  label.setGeometry(left, control.y(), control.x() - left, control.height());
  label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool isEnter(const QEvent* event) {
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Column 1 is edited through a drop-down list of the series' extension
// modules; a choice goes into the cell at once.
class ModuleListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void setModules(const QStringList& modules) { modules_ = modules; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* editor = new QComboBox(parent);
    editor->setObjectName("moduleEditor");
    editor->addItems(modules_);
    connect(editor, &QComboBox::currentIndexChanged, this, [this, editor] {
      auto* self = const_cast<ModuleListDelegate*>(this);
      emit self->commitData(editor);
    });
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findText(index.data().toString()));
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    if (box->currentIndex() >= 0) model->setData(index, box->currentText());
  }

 private:
  QStringList modules_;
};

PowerCalcDialog::PowerCalcDialog(CalcLanguage language, const char* document, QWidget* parent)
    : QDialog(parent), texts_(texts_for(language)), chinese_(language == CalcLanguage::kChinese) {
  setObjectName("102");
  // The program's one window: an application window of its own, listed in
  // the task bar, reached by Alt+Tab and minimised like any other; not a
  // dialog, which the window manager would keep off the task bar and tie
  // to a window nobody sees.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(qs(texts_.title));
  setWindowIcon(QIcon(result_marks::icon()));
  // The dialog template's faces (Tahoma, 宋体) are not on the system: Latin
  // text in DejaVu Sans, Chinese text in a CJK face, so that the dialog
  // looks the same on every display.
  QFont font;
  font.setFamilies(language == CalcLanguage::kChinese
                       ? QStringList{"DejaVu Sans", "WenQuanYi Micro Hei"}
                       : QStringList{"DejaVu Sans"});
  font.setPixelSize(kFontPixels);
  setFont(font);
  const DialogUnits dlu(font);
  setFixedSize(dlu(0, 0, kDialogWidth, kDialogHeight).size());
  buildWidgets(dlu);

  if (document) {
    ISondrikCreater creater;
    query_ = creater.CreateDuvessaSondrik(document);
  }
  if (!query_) {
    MessageService::instance().show(1, MessageButtons::kOk, std::string(texts_.read_failed));
  }
  setupGrid();

  std::vector<std::string> names;
  if (query_ && query_->GetSeriesNames(&names)) {
    const QSignalBlocker block(series_);
    series_->clear();
    for (const std::string& name : names) series_->addItem(QString::fromStdString(name));
    series_->setCurrentIndex(names.empty() ? -1 : 0);
  }
  onSeriesChanged();
  connect(series_, &QComboBox::currentIndexChanged, this, &PowerCalcDialog::onSeriesChanged);
  connect(main_module_, &QComboBox::currentIndexChanged, this, &PowerCalcDialog::recompute);
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kModuleColumn) onModuleEdited(item->row());
  });
}

PowerCalcDialog::~PowerCalcDialog() {
  if (query_) {
    query_->Release();
    query_ = nullptr;
  }
}

void PowerCalcDialog::buildWidgets(const DialogUnits& dlu) {
  auto* module_group = new QGroupBox(qs(texts_.module_group), this);
  module_group->setGeometry(dlu(7, 30, 257, 137));
  auto* result_group = new QGroupBox(qs(texts_.result_group), this);
  result_group->setGeometry(dlu(7, 173, 257, 50));

  auto label = [this](std::string_view text, QRect where) {
    auto* l = new QLabel(qs(text), this);
    l->setGeometry(where);
    return l;
  };
  QLabel* series_label = label(texts_.series_label, {});
  QLabel* main_label = label(texts_.main_label, {});
  label(texts_.extension_label, dlu(13, 57, 64, 10));
  QLabel* names = label(texts_.result_names, dlu(19, 185, 41, 36));
  names->setObjectName("1013");
  names->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QLabel* note = label(texts_.note, dlu(7, 231, 257, 20));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  series_ = new QComboBox(this);
  series_->setObjectName("1000");
  // The Chinese labels are shorter, and the boxes start further left.
  const int box_left = chinese_ ? 52 : 61;
  series_->setGeometry(dlu(box_left, 11, 65, 12));
  main_module_ = new QComboBox(this);
  main_module_->setObjectName("1001");
  QRect main_box = dlu(box_left, 38, 65, 12);
  main_box.moveTop(firstRowInside(*module_group, main_box.top(), dlu.y(2)));
  main_module_->setGeometry(main_box);
  placeBeside(*series_label, *series_, dlu.x(11));
  placeBeside(*main_label, *main_module_, dlu.x(13));

  grid_ = new ModuleGrid(this);
  grid_->setObjectName("1003");
  grid_->setGeometry(dlu(13, 69, 251, 92));

  auto* close = new QPushButton(qs(texts_.close), this);
  close->setObjectName("2");
  close->setGeometry(dlu(214, 7, 50, 14));
  // Enter belongs to the grid (it starts and ends an edit there); only a
  // click, Escape or the close box end the program.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  // Each picture stands beside its line of the quantity names.
  const int line = names->fontMetrics().lineSpacing();
  for (std::size_t q = 0; q < power_budget::kQuantities; ++q) {
    auto* picture = new QLabel(this);
    picture->setObjectName(kResultPictures[q].id);
    const QRect cell = dlu(60, kResultPictures[q].y, 15, 9);
    const int y = names->y() + static_cast<int>(q) * line + (line - result_marks::kSize) / 2;
    picture->setGeometry(cell.x(), y, result_marks::kSize, result_marks::kSize);
    picture->hide();
    result_pictures_[q] = picture;
  }
}

void PowerCalcDialog::setupGrid() {
  grid_->setColumnCount(kColumns);
  grid_->setRowCount(kAddresses);
  grid_->setHorizontalHeaderLabels(qs(texts_.grid_header).split('|'));
  grid_->verticalHeader()->hide();
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // The widths were chosen for a narrower font than the one standing in for
  // it here: a column never gets narrower than its header text with room on
  // both sides, so that neighbouring titles stand apart. The last column
  // takes what is left beside the scroll bar, which is always shown (32
  // rows never fit); with these fonts its title fits there whole.
  QHeaderView* header = grid_->horizontalHeader();
  const QFontMetrics metrics(header->font());
  for (int column = 0; column < kColumns; ++column) {
    const QString title = grid_->horizontalHeaderItem(column)->text();
    const int fixed = column < kActiveColumn ? kColumnWidths[column] / kTwipsPerPixel : 0;
    grid_->setColumnWidth(column,
                          std::max(fixed, metrics.horizontalAdvance(title) + 2 * kHeaderPadding));
  }
  // The last column stretches from there (never below that width).
  header->setStretchLastSection(true);
  // Titles stay in the dialog's font: the current column's title is not
  // set in bold, which would no longer fit.
  header->setHighlightSections(false);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  module_list_ = new ModuleListDelegate(grid_);
  grid_->setItemDelegateForColumn(kModuleColumn, module_list_);

  const QSignalBlocker block(grid_);
  for (int row = 0; row < kAddresses; ++row) {
    grid_->setRowHeight(row, 18);
    for (int column = 0; column < kColumns; ++column) {
      auto* item = new QTableWidgetItem;
      // Only the module column is edited; every other cell refuses the edit.
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (column == kModuleColumn) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      if (column == kAddressColumn) {
        item->setText(QString::number(row));
        item->setBackground(palette().button());
      }
      grid_->setItem(row, column, item);
    }
  }
  grid_->installEventFilter(this);
}

void PowerCalcDialog::onSeriesChanged() {
  const QString series = series_->currentText();
  if (series == remembered_series_ && !series.isEmpty()) return;
  remembered_series_ = series;
  {
    const QSignalBlocker block(main_module_);
    main_module_->setCurrentIndex(-1);
  }
  ready_ = false;
  for (int row = 0; row < kAddresses; ++row) clearRow(row);
  ready_ = true;
  showResults(false);

  if (series_->currentIndex() < 0 || !query_) return;
  const std::string name = series.toStdString();
  std::vector<std::string> modules;
  if (query_->GetMainModuleNames(name, &modules)) {
    const QSignalBlocker block(main_module_);
    main_module_->clear();
    for (const std::string& module : modules) main_module_->addItem(QString::fromStdString(module));
    main_module_->setCurrentIndex(-1);
  }
  std::string list;
  if (query_->GetExtendModuleList(name, &list)) {
    module_list_->setModules(QString::fromStdString(list).split('|', Qt::SkipEmptyParts));
  }
}

void PowerCalcDialog::setModule(int address, const QString& module) {
  grid_->item(rowOf(address), kModuleColumn)->setText(module);
}

void PowerCalcDialog::clearRow(int row) {
  const QSignalBlocker block(grid_);
  for (int column = kModuleColumn; column < kColumns; ++column) grid_->item(row, column)->setText({});
}

void PowerCalcDialog::onModuleEdited(int row) {
  if (!ready_) return;
  const QSignalBlocker block(grid_);
  const QString module = grid_->item(row, kModuleColumn)->text();
  if (module.isEmpty()) {
    for (int column = kGnd5VColumn; column < kColumns; ++column) {
      grid_->item(row, column)->setText({});
    }
  } else if (const std::optional<power_budget::Supply> supply = supplyOf(false, module)) {
    grid_->item(row, kGnd5VColumn)->setText(QString::number(supply->gnd5v));
    grid_->item(row, kGnd24VColumn)->setText(QString::number(supply->gnd24v));
    grid_->item(row, kCom24VColumn)->setText(QString::number(supply->com24v));
    grid_->item(row, kActiveColumn)->setText(qs(supply->gnd5v < 0 ? texts_.active : texts_.passive));
  }
  // A module the document does not know leaves the row's figures as they
  // were; the budget counts it as no module.
  recompute();
}

std::optional<power_budget::Supply> PowerCalcDialog::supplyOf(bool isMain,
                                                              const QString& module) const {
  if (!query_) return std::nullopt;
  power_budget::Supply supply;
  if (!query_->GetModuleSupply(isMain, series_->currentText().toStdString(), module.toStdString(),
                               &supply.gnd5v, &supply.gnd24v, &supply.com24v, &supply.power)) {
    return std::nullopt;
  }
  return supply;
}

void PowerCalcDialog::recompute() {
  if (!query_ || series_->currentIndex() < 0 || main_module_->currentIndex() < 0) return;
  // Capacities the document does not give stay 0: no limit.
  const power_budget::Supply main =
      supplyOf(true, main_module_->currentText()).value_or(power_budget::Supply{});
  std::array<std::optional<power_budget::Supply>, kAddresses> rows;
  for (int row = 0; row < kAddresses; ++row) {
    const QString module = grid_->item(row, kModuleColumn)->text();
    if (!module.isEmpty()) rows[row] = supplyOf(false, module);
  }
  verdicts_ = power_budget::compute(main, rows);
  showResults(true);
}

void PowerCalcDialog::showResults(bool show) {
  results_shown_ = show;
  for (std::size_t q = 0; q < power_budget::kQuantities; ++q) {
    QLabel* picture = result_pictures_[q];
    if (!show) {
      picture->hide();
      continue;
    }
    picture->setPixmap(result_marks::mark(verdicts_[q]));
    picture->show();
  }
}

bool PowerCalcDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress && isEnter(event)) {
    // Enter on a cell edits it, as in any grid; the editor's own Enter ends
    // the edit before the grid sees the key.
    const QModelIndex cell = grid_->currentIndex();
    const bool editing = cell.isValid() && grid_->indexWidget(cell) != nullptr;
    if (cell.isValid() && (cell.flags() & Qt::ItemIsEditable) && !editing) grid_->edit(cell);
    return true;
  }
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (grid_->currentColumn() == kModuleColumn && grid_->currentRow() >= 0) {
      clearRow(grid_->currentRow());
      recompute();
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

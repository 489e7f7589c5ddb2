#include "time_chart_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <string>

#include "add_element_dialog.h"
#include "dialog_runner.h"
#include "paint_pacer.h"
#include "scale_dialog.h"
#include "texts/show_message.h"
#include "texts/string_table.h"
#include "time_chart/element_code.h"
#include "time_chart/time_chart_geometry.h"

namespace tc = time_chart;

namespace {

constexpr int kLabelLeft = 10;
constexpr int kLabelWidth = 60;
constexpr int kLabelHeight = 21;
constexpr int kBarGap = 5;
constexpr int kTimeBarHeight = 17;
constexpr int kRowBarWidth = 15;
const QColor kWaveColour(0, 0, 255);
const QColor kGridColour(128, 128, 128);

QFont chartFont() {
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  return font;
}

}  // namespace

QFont CTimeChartView::axisFont() {
  QFont font(tc::kAxisFontFamily);
  font.setPixelSize(tc::kAxisFontPixels);
  return font;
}

tc::AxisGlyphs CTimeChartView::axisGlyphs(const QFont& font) {
  const QFontMetricsF metrics(font);
  qreal digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, metrics.horizontalAdvance(QChar(c)));
  return {static_cast<int>(std::ceil(digit)),
          static_cast<int>(std::ceil(metrics.horizontalAdvance(QChar('-'))))};
}

// The plot: the grid and the rows of the labels shown, drawn from the
// chart's geometry.
class TimeChartPlot : public QWidget {
 public:
  explicit TimeChartPlot(CTimeChartView& view) : QWidget(&view), view_(view) {
    setObjectName("1056");
    // Every paint covers the whole plot.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // A sampling chart is painted up to once per pacing interval: the grid
  // comes from a picture kept for the plot's size, and the rows' lines go
  // to the painter in one call.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, grid());
    painter.setPen(QPen(kWaveColour, 1));
    const TimeChartModel& model = view_.model_;
    const int top = view_.topRow();
    const int page = tc::row_page(height());
    const int offset = view_.timeOffset();
    lines_.clear();
    for (int k = 0; k < page; ++k) {
      const int row = top + k;
      if (row < 0 || row >= static_cast<int>(model.size())) break;
      const SampleBuffer* buffer = model.buffer(model.codes()[static_cast<std::size_t>(row)]);
      if (buffer == nullptr) continue;
      const tc::RowDrawing drawing = tc::draw_row(*buffer, k, width(), offset, model.scale());
      for (const tc::Line& line : drawing.lines)
        lines_.emplace_back(line.x1, line.y1, line.x2, line.y2);
      for (const tc::HalfEllipse& arc : drawing.arcs) {
        painter.drawArc(arc.x, arc.y, arc.width, arc.height, arc.upper ? 0 : 180 * 16, 180 * 16);
      }
    }
    painter.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    view_.pacer_->painted();
  }

 private:
  // The white plot with its dotted grid, at the plot's size.
  const QPixmap& grid() {
    if (grid_.size() != size()) {
      grid_ = QPixmap(size());
      grid_.fill(Qt::white);
      QPainter painter(&grid_);
      painter.setPen(QPen(kGridColour, 0, Qt::DotLine));
      for (const tc::Line& line : tc::grid_lines(width(), height())) {
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
      }
    }
    return grid_;
  }

  CTimeChartView& view_;
  QPixmap grid_;
  std::vector<QLine> lines_;
};

CElemLabelEdit::CElemLabelEdit(std::uint32_t code, QWidget* parent)
    : QLineEdit(parent), code_(code) {
  setObjectName(QString::number(code));
  setReadOnly(true);
  setFont(chartFont());
  std::string text;
  if (CodeToLabel(code, &text)) setText(QString::fromStdString(text));
  setFocusedLook(false);
}

void CElemLabelEdit::setFocusedLook(bool focused) {
  QPalette colours = palette();
  colours.setColor(QPalette::Base, focused ? QColor(Qt::white) : QColor(212, 208, 200));
  setPalette(colours);
}

void CElemLabelEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  setFocusedLook(true);
  if (auto* view = dynamic_cast<CTimeChartView*>(parentWidget())) view->focus_label_ = this;
}

void CElemLabelEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  setFocusedLook(false);
}

void CElemLabelEdit::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::OtherFocusReason);
  auto* view = dynamic_cast<CTimeChartView*>(parentWidget());
  if (view == nullptr) return;
  QMenu menu(this);
  menu.setObjectName("183");
  for (unsigned id : {CTimeChartView::kAddElement, CTimeChartView::kInsertElement,
                      CTimeChartView::kDeleteElement, CTimeChartView::kDeleteAll}) {
    menu.addAction(view->action(id));
  }
  menu.exec(event->globalPos());
}

CTimeChartView::CTimeChartView(TimeChartModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      plot_(new TimeChartPlot(*this)),
      rows_(new QScrollBar(Qt::Vertical, this)),
      time_(new QScrollBar(Qt::Horizontal, this)),
      pacer_(new PaintPacer(this, [this] { repaintSamples(); })),
      axis_font_(axisFont()),
      axis_glyphs_(axisGlyphs(axis_font_)) {
  setObjectName("TimeChartView");
  setFont(chartFont());
  rows_->setObjectName("1054");
  time_->setObjectName("1055");
  // A drag moves rows and time when the thumb is let go, not while it moves.
  rows_->setTracking(false);
  time_->setTracking(false);
  // A new window starts without sampling, with empty buffers and at scale
  // 1: only the codes outlive a closed chart.
  model_.setSampling(true);
  model_.setSampling(false);
  model_.setScale(TimeChartModel::kMinScale);
  makeAction(kAddElement, "添加元件(&A)\tF2", Qt::Key_F2);
  makeAction(kInsertElement, "插入元件(&I)\tF3", Qt::Key_F3);
  makeAction(kSampling, "采样(&S)\tF4", Qt::Key_F4)->setCheckable(true);
  makeAction(kDeleteElement, "删除元件(&D)\tDel", Qt::Key_Delete);
  makeAction(kDeleteAll, "删除所有元件(&L)\tCtrl+Del", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  makeAction(kDisplayScale, "显示比例(&S)...", QKeySequence());

  for (std::uint32_t code : model_.codes()) labels_.push_back(createLabel(code));
  plot_->move(tc::kPlotLeft, tc::kPlotTop);
  setRowScroll();
  setTimeScroll();
  time_->setEnabled(false);
  layoutLabels(-1);

  connect(rows_, &QScrollBar::valueChanged, this, [this](int top) {
    // A label scrolled out of the page hands the focus on: to the new top
    // row when the rows moved up the plot, else to the last row shown.
    const bool down = top > shown_top_;
    if (layoutLabels(-1) && !labels_.empty()) {
      if (down) {
        focusTopLabel();
      } else {
        focusLastVisibleLabel();
      }
    }
  });
  connect(time_, &QScrollBar::valueChanged, this, [this] { redraw(); });
}

QAction* CTimeChartView::makeAction(unsigned id, const char* text, const QKeySequence& key) {
  auto* action = new QAction(QString::fromUtf8(text).section('\t', 0, 0), this);
  action->setObjectName(QString::number(id));
  action->setShortcut(key);
  // The chart's keys belong to its whole window: adding, sampling and
  // deleting all work whether a label has the focus or not, also while the
  // chart is the active child of the main frame, whose menu bar then holds
  // these commands. Insert and Delete act on the focused label, so their
  // keys stay with the labels and leave Del to other editors.
  const bool needs_label = id == kInsertElement || id == kDeleteElement;
  action->setShortcutContext(needs_label ? Qt::WidgetWithChildrenShortcut : Qt::WindowShortcut);
  addAction(action);
  actions_.push_back(action);
  switch (id) {
    case kAddElement:
      connect(action, &QAction::triggered, this, [this] { OnAddElement(); });
      break;
    case kInsertElement:
      connect(action, &QAction::triggered, this, [this] { OnInsertElement(); });
      break;
    case kSampling:
      connect(action, &QAction::triggered, this, [this] { OnSampling(); });
      break;
    case kDeleteElement:
      connect(action, &QAction::triggered, this, [this] { OnDeleteElement(); });
      break;
    case kDeleteAll:
      connect(action, &QAction::triggered, this, [this] { OnDeleteAllElements(); });
      break;
    case kDisplayScale:
      connect(action, &QAction::triggered, this, [this] { OnDisplayScale(); });
      break;
    default:
      break;
  }
  return action;
}

QAction* CTimeChartView::action(unsigned id) const {
  for (QAction* action : actions_) {
    if (action->objectName() == QString::number(id)) return action;
  }
  return nullptr;
}

QWidget* CTimeChartView::plot() const { return plot_; }

int CTimeChartView::topRow() const { return rows_->value(); }

int CTimeChartView::timeOffset() const {
  if (model_.sampling()) return 0;
  return std::max(time_->maximum() - time_->value(), 0);
}

void CTimeChartView::TakeSamples(const std::vector<SampleRecord*>& samples) {
  if (model_.takeSamples(samples)) {
    ++redraws_;
    pacer_->request();
  }
}

QRect CTimeChartView::axisRect() const { return {tc::kPlotLeft - 20, 5, plot_->width() + 40, 30}; }

void CTimeChartView::redraw() {
  plot_->update();
  update(axisRect());
}

void CTimeChartView::repaintSamples() {
  plot_->update();
  // While sampling the axis stands still (0 at the newest cell) until the
  // scale or the plot's width changes.
  if (axisShown() != painted_axis_) update(axisRect());
}

CTimeChartView::AxisShown CTimeChartView::axisShown() const {
  return {plot_->width(), timeOffset(), model_.scale()};
}

CElemLabelEdit* CTimeChartView::createLabel(std::uint32_t code) {
  auto* label = new CElemLabelEdit(code, this);
  label->hide();
  return label;
}

CElemLabelEdit* CTimeChartView::focusedLabel() const {
  QWidget* focus = QApplication::focusWidget();
  for (CElemLabelEdit* label : labels_) {
    if (label == focus) return label;
  }
  return nullptr;
}

void CTimeChartView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width() - tc::kPlotMarginWidth;
  const int h = height() - tc::kPlotMarginHeight;
  if (w > 0 && h > 0) {
    plot_->setGeometry(tc::kPlotLeft, tc::kPlotTop, w, h);
    time_->setGeometry(tc::kPlotLeft, tc::kPlotTop + h + kBarGap, w, kTimeBarHeight);
    rows_->setGeometry(tc::kPlotLeft + w + kBarGap, tc::kPlotTop, kRowBarWidth, h);
  }
  setRowScroll();
  const bool focus_lost = layoutLabels(-1);
  if (ready_ && focus_lost && !labels_.empty()) focusLastVisibleLabel();
  if (!model_.sampling()) {
    setTimeScroll();
    setTimePos(-1);
  }
}

void CTimeChartView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (ready_) return;
  // The window has its first size and its place among its siblings now, so
  // the focus given here stays where it is put.
  ready_ = true;
  if (!labels_.empty()) focusLabel(labels_.front());
}

void CTimeChartView::paintEvent(QPaintEvent* event) {
  // The time axis above the plot: 0 at the newest cell, then -scale, ...
  if (event->rect().contains(axisRect())) painted_axis_ = axisShown();
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setFont(axis_font_);
  painter.setPen(Qt::black);
  for (const tc::AxisLabel& label :
       tc::axis_labels(plot_->width(), timeOffset(), model_.scale(), axis_glyphs_)) {
    const int x = plot_->x() + label.x;
    painter.drawText(QRect(x - 30, 5, 60, 30), Qt::AlignHCenter | Qt::AlignBottom,
                     QString::number(label.value));
  }
}

void CTimeChartView::setRowScroll() {
  const tc::ScrollRange range = tc::row_scroll(plot_->height(), static_cast<int>(labels_.size()));
  const QSignalBlocker block(rows_);
  rows_->setRange(0, std::max(range.limit(), 0));
  rows_->setPageStep(std::max(range.page, 1));
}

void CTimeChartView::setTimeScroll() {
  const tc::ScrollRange range =
      tc::time_scroll(plot_->width(), model_.sampleCount(), model_.scale());
  const QSignalBlocker block(time_);
  time_->setRange(0, std::max(range.limit(), 0));
  time_->setPageStep(std::max(range.page, 1));
}

void CTimeChartView::setTimePos(int position) {
  const QSignalBlocker block(time_);
  time_->setValue(position < 0 ? time_->value() : std::min(position, time_->maximum()));
}

bool CTimeChartView::layoutLabels(int top) {
  const int count = static_cast<int>(labels_.size());
  const int page = tc::row_page(plot_->height());
  top = tc::clamp_top_row(top < 0 ? rows_->value() : top, count, page);
  {
    const QSignalBlocker block(rows_);
    rows_->setValue(top);
  }
  shown_top_ = top;
  const auto first = static_cast<std::size_t>(top);
  const auto end = static_cast<std::size_t>(std::min(top + page, count));
  // The widget with the focus. While the focus moves between windows (a
  // child window being opened or activated) no widget has it, and the label
  // that last had it in this chart stands for it. Hiding the focused widget
  // would pass the focus on along the tab order, to whichever label comes
  // next there; the focus is dropped instead, and the caller decides which
  // label takes it.
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) focus = focus_label_;
  for (std::size_t row = 0; row < labels_.size(); ++row) {
    if (row >= first && row < end) continue;
    if (labels_[row] == focus) labels_[row]->clearFocus();
    labels_[row]->hide();
  }
  for (std::size_t row = first; row < end; ++row) {
    CElemLabelEdit* label = labels_[row];
    label->setGeometry(
        kLabelLeft, tc::kPlotTop + tc::kGridStep + tc::kRowHeight * static_cast<int>(row - first),
        kLabelWidth, kLabelHeight);
    label->show();
  }
  plot_->update();
  // Shown within its window: the window itself may still be on its way to
  // the screen (its first size comes before it is visible).
  return focus == nullptr || !focus->isVisibleTo(window());
}

void CTimeChartView::focusLabel(CElemLabelEdit* label) {
  focus_label_ = label;
  label->setFocus();
}

void CTimeChartView::focusTopLabel() {
  const auto top = static_cast<std::size_t>(rows_->value());
  if (top < labels_.size()) focusLabel(labels_[top]);
}

void CTimeChartView::focusLastVisibleLabel() {
  for (auto i = static_cast<std::size_t>(rows_->value()); i < labels_.size(); ++i) {
    if (labels_[i]->isHidden()) break;
    focusLabel(labels_[i]);
  }
}

void CTimeChartView::OnSampling() {
  model_.setSampling(!model_.sampling());
  action(kSampling)->setChecked(model_.sampling());
  if (model_.sampling()) {
    time_->setEnabled(false);
  } else {
    time_->setEnabled(true);
    setTimeScroll();
    // The newest samples at the right.
    setTimePos(time_->maximum());
  }
  update();
  plot_->update();
}

void CTimeChartView::OnAddElement() {
  if (model_.full()) {
    showMessage(strings::kTooManyElements, MessageButtons::kOk);
    return;
  }
  CAddElementDlg dialog(this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  const std::uint32_t code = dialog.code();
  if (model_.add(code) != TimeChartModel::Change::kDone) {
    showMessage(strings::kElementExists, MessageButtons::kOk);
    return;
  }
  labels_.push_back(createLabel(code));
  setRowScroll();
  layoutLabels(static_cast<int>(labels_.size()) - 1);
  focusLabel(labels_.back());
}

void CTimeChartView::OnInsertElement() {
  if (model_.full()) {
    showMessage(strings::kTooManyElements, MessageButtons::kOk);
    return;
  }
  CElemLabelEdit* before = focusedLabel();
  if (before == nullptr) return;
  CAddElementDlg dialog(this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  const std::uint32_t code = dialog.code();
  if (model_.insertBefore(before->code(), code) != TimeChartModel::Change::kDone) {
    showMessage(strings::kElementExists, MessageButtons::kOk);
    return;
  }
  CElemLabelEdit* label = createLabel(code);
  labels_.insert(std::find(labels_.begin(), labels_.end(), before), label);
  setRowScroll();
  layoutLabels(-1);
  focusLabel(label);
}

void CTimeChartView::OnDeleteElement() {
  CElemLabelEdit* label = focusedLabel();
  if (label == nullptr) return;
  // "%s：..." with the label's text for the %s.
  const std::string question =
      strings::filled(strings::kConfirmDeleteElement, label->text().toStdString());
  if (showMessage(strings::kConfirmDeleteElement, MessageButtons::kYesNo, question) !=
      MessageAnswer::kYes) {
    return;
  }
  model_.remove(label->code());
  labels_.erase(std::find(labels_.begin(), labels_.end(), label));
  delete label;
  setRowScroll();
  layoutLabels(-1);
  if (!labels_.empty()) focusTopLabel();
}

void CTimeChartView::OnDeleteAllElements() {
  if (labels_.empty()) return;
  if (showMessage(strings::kConfirmDeleteAll, MessageButtons::kYesNo) != MessageAnswer::kYes) {
    return;
  }
  model_.removeAll();
  for (CElemLabelEdit* label : labels_) delete label;
  labels_.clear();
  setRowScroll();
  layoutLabels(0);
}

void CTimeChartView::OnDisplayScale() {
  CScaleDlg dialog(static_cast<std::uint16_t>(model_.scale()), this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  const int scale = static_cast<int>(dialog.scale());
  if (scale == model_.scale() || !model_.setScale(scale)) return;
  if (!model_.sampling()) {
    setTimeScroll();
    setTimePos(-1);
    update();
    plot_->update();
  }
}

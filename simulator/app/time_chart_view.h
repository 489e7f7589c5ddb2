#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "time_chart/time_chart_geometry.h"
#include "time_chart/time_chart_model.h"

class PaintPacer;
class QAction;
class QScrollBar;
class TimeChartPlot;

// The label beside one row of the time chart: read-only, white while it
// has the focus, with the chart's element commands on its context menu.
class CElemLabelEdit : public QLineEdit {
 public:
  CElemLabelEdit(std::uint32_t code, QWidget* parent);
  std::uint32_t code() const { return code_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void setFocusedLook(bool focused);
  std::uint32_t code_;
};

// The time chart's window: a column of element labels, the plot of their
// recorded states (newest at the right), a row scroll bar and a time
// scroll bar, and the element, sampling and scale commands. The codes and
// samples live in the main frame's TimeChartModel; the window shows and
// edits them.
class CTimeChartView : public QWidget {
 public:
  // Command ids, also the actions' object names.
  static constexpr unsigned kAddElement = 32858;
  static constexpr unsigned kDeleteElement = 32859;
  static constexpr unsigned kDeleteAll = 32861;
  static constexpr unsigned kSampling = 32863;
  static constexpr unsigned kInsertElement = 32864;
  static constexpr unsigned kDisplayScale = 32866;

  explicit CTimeChartView(TimeChartModel& model, QWidget* parent = nullptr);

  // The time axis' font, and the room its glyphs take (what the axis'
  // geometry keeps labels apart by).
  static QFont axisFont();
  static time_chart::AxisGlyphs axisGlyphs(const QFont& font);

  // One scan's samples, inside the engine's output message. The chart is due
  // for a repaint once per `scale` samples; it is painted at most once per
  // PaintPacer interval, so a sampling chart never holds up the engine.
  void TakeSamples(const std::vector<SampleRecord*>& samples);

  void OnSampling();
  void OnAddElement();
  void OnInsertElement();
  void OnDeleteElement();
  void OnDeleteAllElements();
  void OnDisplayScale();

  QAction* action(unsigned id) const;
  const std::vector<CElemLabelEdit*>& labels() const { return labels_; }
  QWidget* plot() const;
  QScrollBar* rowBar() const { return rows_; }
  QScrollBar* timeBar() const { return time_; }
  const TimeChartModel& model() const { return model_; }
  // Cells back from the newest sample at the plot's right edge.
  int timeOffset() const;
  int topRow() const;
  // Repaints the samples were due for (one per `scale` samples).
  unsigned redraws() const { return redraws_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TimeChartPlot;
  friend class CElemLabelEdit;
  QAction* makeAction(unsigned id, const char* text, const QKeySequence& key);
  CElemLabelEdit* createLabel(std::uint32_t code);
  CElemLabelEdit* focusedLabel() const;
  void setRowScroll();
  void setTimeScroll();
  void setTimePos(int position);  // -1: the current one
  // Shows the page of labels from row `top` (-1: the current one). True
  // when no window had the focus or the one that had it is now hidden, so
  // the caller chooses the label that takes it.
  bool layoutLabels(int top);
  void focusLabel(CElemLabelEdit* label);
  void focusTopLabel();
  void focusLastVisibleLabel();
  // The plot and the time axis.
  void redraw();
  // What new samples change: the plot, and the axis when its labels moved.
  void repaintSamples();
  QRect axisRect() const;
  // What the axis shows: the plot's width, the time offset and the scale.
  struct AxisShown {
    int width = -1, offset = 0, scale = 0;
    bool operator==(const AxisShown&) const = default;
  };
  AxisShown axisShown() const;

  TimeChartModel& model_;
  TimeChartPlot* plot_;
  QScrollBar* rows_;
  QScrollBar* time_;
  std::vector<CElemLabelEdit*> labels_;
  std::vector<QAction*> actions_;
  PaintPacer* pacer_;
  AxisShown painted_axis_;
  const QFont axis_font_;
  const time_chart::AxisGlyphs axis_glyphs_;
  unsigned redraws_ = 0;
  int shown_top_ = 0;  // the first row of the labels shown
  // The label that last had the focus; null once it is deleted.
  QPointer<CElemLabelEdit> focus_label_;
  // The first label was given the focus when the window first showed; until
  // then a new size does not move the focus.
  bool ready_ = false;
};

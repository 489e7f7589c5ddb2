#pragma once

#include <cstdint>
#include <vector>

#include "time_chart/sample_buffer.h"

// The time chart's geometry and drawing, as plain values: the widget turns
// the primitives into painter calls, and tests check them without pixels.
// Plot coordinates: origin at the plot's top-left; one cell of 38 pixels
// per shown sample, newest at the right; element row k in the band
// 44k .. 44k + 44, its high level at 44k + 22, its low level at 44k + 44.
namespace time_chart {

inline constexpr int kCellWidth = 38;
inline constexpr int kRowHeight = 44;
inline constexpr int kGridStep = 22;
// Where the plot sits in the view and what the view keeps around it.
inline constexpr int kPlotLeft = 75;
inline constexpr int kPlotTop = 35;
inline constexpr int kPlotMarginWidth = 115;
inline constexpr int kPlotMarginHeight = 70;
inline constexpr int kAxisLimit = SampleBuffer::kLength;

struct ScrollRange {
  int minimum = 0;
  int maximum = 0;
  int page = 0;
  // The highest position that still fills a page.
  int limit() const { return maximum - page + 1; }
};

// Rows of labels the plot shows at once.
int row_page(int plot_height);
// The row scroll bar: one position per label.
ScrollRange row_scroll(int plot_height, int labels);
// The time scroll bar: one position per cell of recorded samples.
ScrollRange time_scroll(int plot_width, unsigned sample_count, int scale);
// A wanted time position kept inside the bar (0 when the samples fit).
int clamp_time_position(int position, const ScrollRange& range);
// The first label row shown for a wanted top row.
int clamp_top_row(int top, int labels, int page);

// Cells the plot shows, the one cut at the left included.
int cell_count(int plot_width);
// Left edge of cell j (0 = the newest, at the right). The newest cell always
// ends at the plot's right edge, so it is wholly visible.
int cell_left(int plot_width, int j);

// The time axis' font: a condensed face, so that the longest label
// ("-4000") leaves room on both sides within one cell. Its glyphs' advances
// in pixels, rounded up; a widget test holds the font to them.
inline constexpr char kAxisFontFamily[] = "DejaVu Sans Condensed";
inline constexpr int kAxisFontPixels = 12;
struct AxisGlyphs {
  int digit = 7;  // every digit
  int minus = 4;
};
// The least room kept between two labels of the axis.
inline constexpr int kAxisLabelGap = 3;

struct AxisLabel {
  int value;  // scans back from the newest sample: 0, -scale, ...
  int x;      // plot x of the cell's left edge, where the label is centred
};
// The width `value`'s label takes.
int axis_text_width(int value, const AxisGlyphs& glyphs = {});
struct Span {
  int left, right;  // plot x, right exclusive
};
// Where `label`'s text falls: centred on its grid line.
Span axis_label_span(const AxisLabel& label, const AxisGlyphs& glyphs = {});
// The time axis above the chart, newest first; it stops past -4000 and at
// the plot's left edge (the oldest cell, only partly shown, has its edge
// outside the plot: its label would stand over the element labels). A
// label that would come closer than kAxisLabelGap to the one at its right
// is left out (with the axis font every label fits its cell).
std::vector<AxisLabel> axis_labels(int plot_width, int offset, int scale,
                                   const AxisGlyphs& glyphs = {});

struct Line {
  int x1, y1, x2, y2;
  bool operator==(const Line&) const = default;
};
// Half of an ellipse inscribed in the box (x, y, width, height): the upper
// half or the lower half, drawn from its right end to its left end (upper)
// or its left end to its right end (lower).
struct HalfEllipse {
  int x, y, width, height;
  bool upper;
  bool operator==(const HalfEllipse&) const = default;
};
struct RowDrawing {
  std::vector<Line> lines;
  std::vector<HalfEllipse> arcs;
};

// The waveform of one element in row `row`: `offset` cells back from the
// newest sample, every `scale`-th sample. Value 0 is drawn low, 2 (a pulse
// train running) as one wave period per cell around the middle, anything
// else high; a change between two cells is a vertical edge on the older
// cell's right boundary. Places without a sample end the row.
RowDrawing draw_row(const SampleBuffer& buffer, int row, int plot_width, int offset, int scale);

// The dotted grid: horizontal lines every 22 and vertical lines every 38
// pixels, from the right edge so that they meet the cells.
std::vector<Line> grid_lines(int plot_width, int plot_height);

}  // namespace time_chart

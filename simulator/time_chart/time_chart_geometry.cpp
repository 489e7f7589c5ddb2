/*
 * Computes the time chart's scroll ranges, cell positions, axis labels, waveform pieces and grid
 * as plain numbers. Cells are laid out leftwards from the plot's right edge. In both draw_row and
 * axis_labels, cell j stands (offset + j) * scale samples back from the newest sample. The scroll
 * helpers turn the plot's size and the recorded sample count into bar ranges, and the clamp
 * helpers keep the widget's positions inside them.
 */
#include "time_chart/time_chart_geometry.h"

#include <algorithm>
#include <cstdlib>

namespace time_chart {

// (height - 1) / 44 rows: a height of 88 gives 1 row and 89 gives 2; a height below 1 gives 0.
int row_page(int plot_height) { return std::max(0, (plot_height - 1) / kRowHeight); }

ScrollRange row_scroll(int plot_height, int labels) {
  // With no labels the maximum is 0 and not -1.
  return {0, std::max(labels - 1, 0), row_page(plot_height)};
}

ScrollRange time_scroll(int plot_width, unsigned sample_count, int scale) {
  ScrollRange range;
  range.page = std::max(0, plot_width / kCellWidth);
  if (sample_count > 1 && scale > 0) {
    // There is one position for each `scale` samples after the first: 101 samples at scale 10 give
    // a maximum of 10. With fewer than 2 samples, or a scale of 0 or less, the maximum stays 0.
    range.maximum = static_cast<int>((sample_count - 1) / static_cast<unsigned>(scale));
  }
  return range;
}

int clamp_time_position(int position, const ScrollRange& range) {
  const int limit = range.limit();
  // When the page covers every position, limit() is 0 or less and the position is pinned to 0;
  // this also keeps std::clamp from getting an upper bound below its lower one.
  if (limit <= 0) return 0;
  return std::clamp(position, 0, limit);
}

int clamp_top_row(int top, int labels, int page) {
  // The last page starts at labels - page: with 10 labels and a page of 4, tops 0 to 6 are
  // allowed.
  if (labels - page <= 0) return 0;
  return std::clamp(top, 0, labels - page);
}

// Whole cells plus the one cut at the left: a width of 100 gives 100 / 38 + 1 = 3 cells.
int cell_count(int plot_width) { return std::max(0, plot_width) / kCellWidth + 1; }

// With a width of 100, cell 0 spans 62 to 100 and cell 2 starts at -14.
int cell_left(int plot_width, int j) { return plot_width - kCellWidth * (j + 1); }

int axis_text_width(int value, const AxisGlyphs& glyphs) {
  int width = value < 0 ? glyphs.minus : 0;
  // The magnitude is taken through unsigned arithmetic, so the most negative int does not
  // overflow.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  // A do/while loop, so 0 still counts one digit; -4000 takes 4 + 4 * 7 = 32 pixels.
  do {
    width += glyphs.digit;
    magnitude /= 10;
  } while (magnitude != 0);
  return width;
}

Span axis_label_span(const AxisLabel& label, const AxisGlyphs& glyphs) {
  const int width = axis_text_width(label.value, glyphs);
  // An odd width puts the extra pixel on the left: width 7 at x 62 spans 58 to 65.
  const int left = label.x - (width + 1) / 2;
  return {left, left + width};
}

std::vector<AxisLabel> axis_labels(int plot_width, int offset, int scale,
                                   const AxisGlyphs& glyphs) {
  std::vector<AxisLabel> labels;
  const int cells = cell_count(plot_width);
  for (int i = 0; i < cells; ++i) {
    // long long keeps the product exact until it is compared with the limit.
    const long long value = -static_cast<long long>(i + offset) * scale;
    const int x = cell_left(plot_width, i);
    // Both the value's size and the distance past the left edge only grow for later cells, so the
    // axis can stop here.
    if (std::llabs(value) > kAxisLimit || x < 0) break;
    const AxisLabel label{static_cast<int>(value), x};
    // Only this label is skipped; a later label further left may still fit next to the last one
    // kept.
    if (!labels.empty() && axis_label_span(label, glyphs).right + kAxisLabelGap >
                               axis_label_span(labels.back(), glyphs).left) {
      continue;
    }
    labels.push_back(label);
  }
  return labels;
}

namespace {

constexpr std::uint8_t kLow = 0;
constexpr std::uint8_t kHigh = 1;
constexpr std::uint8_t kPulseTrain = 2;

// The y of a value's level in a row whose high level is at `top`; -1 for a
// value that has no level for edges.
int edge_level(std::uint8_t value, int top) {
  switch (value) {
    case kLow: return top + kGridStep;
    case kHigh: return top;
    case kPulseTrain: return top + kGridStep / 2;
    default: return -1;
  }
}

}  // namespace

RowDrawing draw_row(const SampleBuffer& buffer, int row, int plot_width, int offset, int scale) {
  RowDrawing drawing;
  const int cells = cell_count(plot_width);
  // Row 1's high level is at 66 and its low level at 88.
  const int top = kRowHeight * row + kGridStep;
  std::uint8_t previous = 0;
  for (int j = 0; j < cells; ++j) {
    // A scale below 1 is treated as 1. With offset 2 and scale 5, cell 0 reads sample 3999 - 10 =
    // 3989.
    const long long index =
        SampleBuffer::kLength - 1 - static_cast<long long>(offset + j) * std::max(scale, 1);
    if (index < 0) break;
    const std::uint8_t value = buffer.at(static_cast<int>(index));
    // An unfilled place ends the row.
    if (value == SampleBuffer::kNoSample) break;
    // The newest cell has no newer neighbour, so it gets no edge.
    if (j == 0) previous = value;
    const int x = cell_left(plot_width, j);
    int pen_y;
    if (value == kPulseTrain) {
      const int half = kCellWidth / 2;
      // An upper half in the left half-cell and a lower half in the right one make one wave period
      // between the high and low levels.
      drawing.arcs.push_back({x, top, half, kGridStep, true});
      drawing.arcs.push_back({x + half, top, half, kGridStep, false});
      pen_y = top + kGridStep / 2;
    } else {
      pen_y = value == kLow ? top + kGridStep : top;
      drawing.lines.push_back({x, pen_y, x + kCellWidth, pen_y});
    }
    // Cells go from right to left, so `previous` holds the newer cell's value; the edge runs from
    // this cell's level to the newer cell's level. A value with no edge level gets no edge.
    if (value != previous) {
      const int newer_level = edge_level(previous, top);
      if (newer_level >= 0) drawing.lines.push_back({x + kCellWidth, pen_y, x + kCellWidth, newer_level});
    }
    previous = value;
  }
  return drawing;
}

std::vector<Line> grid_lines(int plot_width, int plot_height) {
  std::vector<Line> lines;
  for (int y = kGridStep; y < plot_height; y += kGridStep) lines.push_back({0, y, plot_width, y});
  // Vertical lines start at the newest cell's left edge and stop before x 0, so they fall on cell
  // boundaries.
  for (int x = plot_width - kCellWidth; x > 0; x -= kCellWidth) {
    lines.push_back({x, 0, x, plot_height});
  }
  return lines;
}

}  // namespace time_chart

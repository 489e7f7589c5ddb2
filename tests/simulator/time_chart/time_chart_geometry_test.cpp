#include "time_chart/time_chart_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace time_chart;

// A buffer whose newest samples are `values`, oldest first.
SampleBuffer recorded(std::initializer_list<std::uint8_t> values) {
  SampleBuffer buffer;
  for (std::uint8_t v : values) buffer.push(v);
  return buffer;
}

TEST(TimeChartGeometryTest, ScrollRangesOfA495By370View) {
  // The plot keeps 115 x 70 pixels of the view for labels, axis and bars.
  const int plot_width = 495 - kPlotMarginWidth;
  const int plot_height = 370 - kPlotMarginHeight;
  ASSERT_EQ(plot_width, 380);
  ASSERT_EQ(plot_height, 300);
  EXPECT_EQ(row_page(plot_height), 6);
  const ScrollRange rows = row_scroll(plot_height, 10);
  EXPECT_EQ(rows.maximum, 9);
  EXPECT_EQ(rows.limit(), 4);
  EXPECT_EQ(clamp_top_row(9, 10, rows.page), 4);
  EXPECT_EQ(clamp_top_row(3, 4, rows.page), 0);

  const ScrollRange time = time_scroll(plot_width, 4000, 1);
  EXPECT_EQ(time.page, 10);
  EXPECT_EQ(time.maximum, 3999);
  EXPECT_EQ(clamp_time_position(4000, time), 3990);
  EXPECT_EQ(clamp_time_position(-3, time), 0);
  EXPECT_EQ(time_scroll(plot_width, 4000, 5).maximum, 799);
  EXPECT_EQ(time_scroll(plot_width, 1, 1).maximum, 0);
  EXPECT_EQ(clamp_time_position(7, time_scroll(plot_width, 3, 1)), 0);
}

// A row's low level is drawn on the pixel row at 44k + 44, so k rows need
// 44k + 1 pixels: a plot exactly six rows high shows five.
TEST(TimeChartGeometryTest, RowPageAtEveryEdgeOfA44PixelRow) {
  struct Case {
    int plot_height;
    int page;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{44, 0}, Case{45, 1}, Case{88, 1}, Case{89, 2},
                        Case{264, 5}, Case{265, 6}, Case{300, 6}}) {
    EXPECT_EQ(row_page(c.plot_height), c.page) << c.plot_height;
    EXPECT_EQ(row_scroll(c.plot_height, 10).page, c.page) << c.plot_height;
  }
}

TEST(TimeChartGeometryTest, ThreeSamplesAtScaleOneFillThreeCellsAtTheRight) {
  // Oldest 1, then 0, newest 1; the plot 380 wide: cells end at 380.
  const RowDrawing row = draw_row(recorded({1, 0, 1}), 0, 380, 0, 1);
  EXPECT_TRUE(row.arcs.empty());
  const std::vector<Line> expected = {
      {342, 22, 380, 22},  // newest: high
      {304, 44, 342, 44},  // low
      {342, 44, 342, 22},  // edge on the older cell's right boundary
      {266, 22, 304, 22},  // oldest: high
      {304, 22, 304, 44},
  };
  EXPECT_EQ(row.lines, expected);
}

TEST(TimeChartGeometryTest, TheNewestCellIsWhollyVisibleAtAnyWidth) {
  for (int width : {380, 381, 399, 417}) {
    const RowDrawing row = draw_row(recorded({1}), 0, width, 0, 1);
    ASSERT_EQ(row.lines.size(), 1u) << width;
    EXPECT_EQ(row.lines[0].x2, width) << width;
    EXPECT_EQ(row.lines[0].x1, width - kCellWidth) << width;
  }
}

TEST(TimeChartGeometryTest, ScaleFiveShowsEveryFifthSampleInItsRow) {
  // Newest first: samples 1,1,1,1,0 | 0,0,0,0,1 -> cells show the newest
  // of each five (0 at j = 0, 1 at j = 1).
  const RowDrawing row = draw_row(recorded({1, 0, 0, 0, 0, 0, 1, 1, 1, 1}), 2, 76, 0, 5);
  const int top = 2 * kRowHeight + 22;
  const std::vector<Line> expected = {
      {38, top, 76, top},  // newest sample: 1
      {0, top + 22, 38, top + 22},
      {38, top + 22, 38, top},
  };
  EXPECT_EQ(row.lines, expected);
}

TEST(TimeChartGeometryTest, APulseTrainIsOneWavePerCellJoinedToAHighNeighbour) {
  // Oldest 2 (a pulse train), newest 1.
  const RowDrawing row = draw_row(recorded({2, 1}), 0, 76, 0, 1);
  const std::vector<HalfEllipse> arcs = {{0, 22, 19, 22, true}, {19, 22, 19, 22, false}};
  EXPECT_EQ(row.arcs, arcs);
  const std::vector<Line> lines = {
      {38, 22, 76, 22},  // newest: high
      {38, 33, 38, 22},  // from the middle of the wave up to the high level
  };
  EXPECT_EQ(row.lines, lines);
}

TEST(TimeChartGeometryTest, OtherValuesAreHighWithoutAnEdgeToTheirOlderNeighbour) {
  // Oldest 0, then 7, newest 0.
  const RowDrawing row = draw_row(recorded({0, 7, 0}), 0, 114, 0, 1);
  const std::vector<Line> expected = {
      {76, 44, 114, 44},
      {38, 22, 76, 22},  // 7: high
      {76, 22, 76, 44},  // edge to the newer 0
      {0, 44, 38, 44},   // no edge between 0 and the newer 7
  };
  EXPECT_EQ(row.lines, expected);
}

TEST(TimeChartGeometryTest, ScrolledBackRowsStartOffsetCellsBeforeTheNewest) {
  const RowDrawing row = draw_row(recorded({0, 1, 1}), 0, 38, 2, 1);
  ASSERT_EQ(row.lines.size(), 1u);
  EXPECT_EQ(row.lines[0], (Line{0, 44, 38, 44}));
  EXPECT_TRUE(draw_row(recorded({0, 1, 1}), 0, 38, 3, 1).lines.empty());
}

TEST(TimeChartGeometryTest, AxisCountsScansBackAndStopsPast4000) {
  // Three whole cells: a label on each left edge, none left of the plot.
  const std::vector<AxisLabel> one = axis_labels(114, 0, 1);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0].value, 0);
  EXPECT_EQ(one[0].x, 76);
  EXPECT_EQ(one[2].value, -2);
  EXPECT_EQ(one[2].x, 0);
  EXPECT_EQ(axis_labels(120, 0, 1).back().x, 6);
  EXPECT_EQ(axis_labels(114, 0, 5)[1].value, -5);
  EXPECT_EQ(axis_labels(114, 2, 5)[0].value, -10);
  const std::vector<AxisLabel> wide = axis_labels(38 * 200, 0, 40);
  ASSERT_EQ(wide.size(), 101u);
  EXPECT_EQ(wide.back().value, -4000);
}

// With the axis font no two labels meet, at any scale and scroll position,
// and every grid line inside the plot keeps its time; a wider face (a font
// that stood in for it) leaves labels out rather than let them touch.
TEST(TimeChartGeometryTest, AxisLabelsNeverMeet) {
  struct Face {
    AxisGlyphs glyphs;
    bool every_line;
  };
  for (const Face& face : {Face{AxisGlyphs{}, true}, Face{AxisGlyphs{9, 5}, false}}) {
    for (int scale = 1; scale <= 40; ++scale) {
      for (int plot_width : {38, 379, 1000, 38 * 120 + 17}) {
        for (int offset = 0; offset * scale <= kAxisLimit; ++offset) {
          const std::vector<AxisLabel> labels = axis_labels(plot_width, offset, scale, face.glyphs);
          int lines = 0;  // grid lines inside the plot with a time up to 4000
          while (lines < cell_count(plot_width) && cell_left(plot_width, lines) >= 0 &&
                 (lines + offset) * scale <= kAxisLimit) {
            ++lines;
          }
          if (face.every_line) {
            ASSERT_EQ(static_cast<int>(labels.size()), lines) << scale << " " << offset;
          } else {
            ASSERT_GE(static_cast<int>(labels.size()), lines / 2) << scale << " " << offset;
          }
          for (std::size_t i = 1; i < labels.size(); ++i) {
            // Newest first: each label stands left of the one before it.
            ASSERT_LT(axis_label_span(labels[i], face.glyphs).right,
                      axis_label_span(labels[i - 1], face.glyphs).left)
                << "scale " << scale << ", width " << plot_width << ", offset " << offset << ": "
                << labels[i].value << " meets " << labels[i - 1].value;
          }
        }
      }
    }
  }
  EXPECT_EQ(axis_text_width(-4000), 4 + 4 * 7);
  EXPECT_EQ(axis_text_width(0), 7);
}

TEST(TimeChartGeometryTest, GridMeetsTheCells) {
  const std::vector<Line> grid = grid_lines(100, 50);
  const std::vector<Line> expected = {{0, 22, 100, 22}, {0, 44, 100, 44}, {62, 0, 62, 50},
                                      {24, 0, 24, 50}};
  EXPECT_EQ(grid, expected);
}

}  // namespace

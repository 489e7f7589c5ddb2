#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarvex/host_records.h"
#include "time_chart/sample_buffer.h"

// What the time chart records: the monitored element codes in row order
// (at most 64, each once), one sample buffer per code, whether sampling is
// on, how many samples were taken since it was switched on, and the display
// scale (samples per chart cell). The widgets show it; the main frame feeds
// it one scan's samples at a time.
class TimeChartModel {
 public:
  static constexpr std::size_t kMaxElements = 64;
  static constexpr int kMinScale = 1;
  static constexpr int kMaxScale = 40;

  enum class Change { kDone, kFull, kAlreadyMonitored, kNotFound };

  // The codes in row order.
  const std::vector<std::uint32_t>& codes() const { return codes_; }
  std::size_t size() const { return codes_.size(); }
  bool full() const { return codes_.size() >= kMaxElements; }
  bool monitored(std::uint32_t code) const;

  // Appends a code.
  Change add(std::uint32_t code);
  // Puts a code before the row of `before` (at the top when `before` is not
  // monitored).
  Change insertBefore(std::uint32_t before, std::uint32_t code);
  Change remove(std::uint32_t code);
  void removeAll();
  // Takes the codes of a project: duplicates and codes beyond the 64th are
  // dropped, the first of each kept. The buffers start empty.
  void setCodes(std::span<const std::uint32_t> codes);

  bool sampling() const { return sampling_; }
  // On: every buffer emptied and the count restarted. Off: the buffers stand.
  void setSampling(bool on);
  unsigned sampleCount() const { return sample_count_; }

  int scale() const { return scale_; }
  // False (and nothing changes) outside 1..40.
  bool setScale(int scale);

  // Takes one scan's samples (only while sampling): each record's low byte
  // goes into its code's buffer. True when the chart is due for a redraw,
  // which is every `scale` samples.
  bool takeSamples(std::span<SampleRecord* const> samples);
  // Makes `list` ask for one sample per monitored code, in row order, with
  // records kept in `storage`. Nothing is allocated while the number of
  // codes stays the same, so the main frame can do this every scan.
  void rebuildRequestList(std::vector<SampleRecord*>& list,
                          std::vector<SampleRecord>& storage) const;

  // The buffer of a code, or null when it is not monitored.
  const SampleBuffer* buffer(std::uint32_t code) const;

 private:
  std::size_t index_of(std::uint32_t code) const;  // size() when absent
  SampleBuffer* buffer_for(std::uint32_t code, std::size_t hint);

  std::vector<std::uint32_t> codes_;
  std::vector<std::unique_ptr<SampleBuffer>> buffers_;  // parallel to codes_
  bool sampling_ = false;
  unsigned sample_count_ = 0;
  unsigned since_redraw_ = 0;
  int scale_ = 1;
};

/*
 * Keeps the monitored codes and their sample buffers in two parallel vectors, and every change
 * touches both at the same index so that row i's code and buffer stay matched. The main frame
 * calls rebuildRequestList to get one request record per code, then hands the filled records to
 * takeSamples. takeSamples pushes each value into its code's buffer and reports when a redraw is
 * due. setSampling(true) restarts the recording, and the scale sets the redraw period.
 */
#include "time_chart/time_chart_model.h"

#include <algorithm>

std::size_t TimeChartModel::index_of(std::uint32_t code) const {
  // find returns end() when the code is absent, so the index is then size(), which callers compare
  // against.
  return static_cast<std::size_t>(std::find(codes_.begin(), codes_.end(), code) - codes_.begin());
}

bool TimeChartModel::monitored(std::uint32_t code) const { return index_of(code) < codes_.size(); }

TimeChartModel::Change TimeChartModel::add(std::uint32_t code) {
  // Full is checked before duplicates, so a full chart answers kFull even for a code it already
  // shows.
  if (full()) return Change::kFull;
  if (monitored(code)) return Change::kAlreadyMonitored;
  codes_.push_back(code);
  // Each buffer sits behind a unique_ptr, so its address does not change when rows are inserted or
  // removed around it.
  buffers_.push_back(std::make_unique<SampleBuffer>());
  return Change::kDone;
}

TimeChartModel::Change TimeChartModel::insertBefore(std::uint32_t before, std::uint32_t code) {
  if (full()) return Change::kFull;
  if (monitored(code)) return Change::kAlreadyMonitored;
  const std::size_t at = std::min(index_of(before), codes_.size());
  // An unmonitored `before` gives size(), which becomes row 0, so the code goes in at the top.
  const std::size_t row = at == codes_.size() ? 0 : at;
  codes_.insert(codes_.begin() + static_cast<std::ptrdiff_t>(row), code);
  buffers_.insert(buffers_.begin() + static_cast<std::ptrdiff_t>(row),
                  std::make_unique<SampleBuffer>());
  return Change::kDone;
}

TimeChartModel::Change TimeChartModel::remove(std::uint32_t code) {
  const std::size_t row = index_of(code);
  if (row == codes_.size()) return Change::kNotFound;
  codes_.erase(codes_.begin() + static_cast<std::ptrdiff_t>(row));
  buffers_.erase(buffers_.begin() + static_cast<std::ptrdiff_t>(row));
  return Change::kDone;
}

void TimeChartModel::removeAll() {
  codes_.clear();
  buffers_.clear();
}

void TimeChartModel::setCodes(std::span<const std::uint32_t> codes) {
  removeAll();
  for (std::uint32_t code : codes) {
    // Going through add drops duplicates and stops after 64 codes.
    if (full()) break;
    add(code);
  }
}

void TimeChartModel::setSampling(bool on) {
  sampling_ = on;
  // Switching off keeps the buffers and counts as they are.
  if (!on) return;
  sample_count_ = 0;
  since_redraw_ = 0;
  for (const auto& buffer : buffers_) buffer->clear();
}

bool TimeChartModel::setScale(int scale) {
  if (scale < kMinScale || scale > kMaxScale) return false;
  scale_ = scale;
  return true;
}

SampleBuffer* TimeChartModel::buffer_for(std::uint32_t code, std::size_t hint) {
  // The request list is in row order, so the record at `hint` is nearly
  // always the code of that row.
  if (hint < codes_.size() && codes_[hint] == code) return buffers_[hint].get();
  // When the record at `hint` holds another code, the code is searched for; a code no longer
  // monitored gets null, and its sample is dropped.
  const std::size_t row = index_of(code);
  return row < codes_.size() ? buffers_[row].get() : nullptr;
}

bool TimeChartModel::takeSamples(std::span<SampleRecord* const> samples) {
  // Samples of a scan that asked for them before sampling was switched off
  // (or on again) belong to no recording.
  if (!sampling_) return false;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (SampleBuffer* buffer = buffer_for(samples[i]->code, i)) {
      // Only the low byte is kept, so 0x101 is stored as 1.
      buffer->push(static_cast<std::uint8_t>(samples[i]->value & 0xFF));
    }
  }
  // The count stops at the buffer's length, since older samples are overwritten.
  if (sample_count_ < static_cast<unsigned>(SampleBuffer::kLength)) ++sample_count_;
  // Counts once per call, however many records it holds: at scale 3, the 3rd, 6th and 9th calls
  // return true.
  if (++since_redraw_ < static_cast<unsigned>(scale_)) return false;
  since_redraw_ = 0;
  return true;
}

void TimeChartModel::rebuildRequestList(std::vector<SampleRecord*>& list,
                                        std::vector<SampleRecord>& storage) const {
  // Storage is rebuilt when the code count changed or when the list no longer points into
  // `storage`. Otherwise the records are only reset in place.
  if (storage.size() != codes_.size() || list.size() != storage.size() ||
      (!list.empty() && list.front() != storage.data())) {
    storage.resize(codes_.size());
    list.clear();
    for (SampleRecord& record : storage) list.push_back(&record);
  }
  // Each record gets its code and a zero value for the reply to fill.
  for (std::size_t i = 0; i < codes_.size(); ++i) storage[i] = SampleRecord{codes_[i], 0};
}

const SampleBuffer* TimeChartModel::buffer(std::uint32_t code) const {
  const std::size_t row = index_of(code);
  return row < codes_.size() ? buffers_[row].get() : nullptr;
}

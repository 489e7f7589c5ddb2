#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CExecEnv;
class CExecUCode;
class CPLCElems;

// Reads the programming tool's element items for the monitor and turns each
// into a value record: the item's header as it arrived, then the value,
// big-endian (1 byte for a bit, 2 for a word or a 16-bit group, 4 for a
// 32-bit value or group). Local relays and words are read at the call level
// of the monitored program unit, and only while the capture runs there.
// Runs on the worker thread.
class CElemReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = 10;

  // Takes the engine's element memory and environment.
  void bind_elements(CExecUCode* engine);

  // Each reads one item of its form, whose header must lie wholly in
  // memory: 0x33 when it was read and record() holds its record, 0x34 when
  // the item is refused (an area or width the form does not reach, a number
  // outside its area, a local element that cannot be read now).
  std::uint8_t read_item(const std::uint8_t* item);
  std::uint8_t read_bit_group(const std::uint8_t* item);
  std::uint8_t read_indexed(const std::uint8_t* item);
  std::uint8_t read_indexed_group(const std::uint8_t* item);

  // The record of the last item read.
  const std::uint8_t* record() const { return record_.data(); }
  std::size_t record_size() const { return record_size_; }

 private:
  std::uint8_t read_at(const std::uint8_t* item, std::size_t header_bytes, std::uint32_t address);
  std::uint8_t read_group(const std::uint8_t* item);
  // The call level whose LM and V the monitor may read now; false when the
  // capture does not run in the monitored program unit.
  bool local_level(std::uint8_t& level) const;
  std::uint8_t keep_record(const std::uint8_t* item, std::size_t header_bytes, std::uint32_t value,
                           std::size_t value_bytes);

  CPLCElems* elems_ = nullptr;
  CExecEnv* env_ = nullptr;
  std::array<std::uint8_t, kMaxRecordBytes> record_{};
  std::size_t record_size_ = 0;
};

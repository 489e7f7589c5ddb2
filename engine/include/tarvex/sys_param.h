#pragma once

#include <array>
#include <cstdint>

class CExecEnv;
class CExecUCode;
class CPLCElems;

// Applies the stored system block, the controller's parameters as the
// programming tool wrote them, to the engine: special registers and relays,
// the option bits, the STOP outputs and the interrupt priorities, and a few
// tables that are only reported back. Each model family walks the records
// in its own way. Runs on the worker thread.
class CSysParam {
 public:
  static constexpr unsigned kRecord11Words = 8;
  static constexpr unsigned kRecord14Entries = 8;

  // Takes the engine's objects; clears the record-14 entries and the
  // priorities of all interrupts.
  void bind(CExecUCode* engine);

  // Walks the system block record by record, as the model code in SD0 reads
  // it. True when the walk reached the CRC; false when it ended early at a
  // record the model does not walk or one that does not fit the block, or
  // when nothing was applied.
  bool apply_system_block();

  // Record 14 is taken once per engine start; start-up clears this mark.
  void clear_record14_mark() { record14_taken_ = false; }

  // Reported by the PLC-information command.
  std::uint16_t record14_entry(unsigned i) const { return i < kRecord14Entries ? record14_[i] : 0; }
  // Kept as the programming tool wrote them; nothing in the engine uses them.
  std::uint8_t record11_count() const { return record11_count_; }
  std::uint16_t record11_word(unsigned i) const { return i < kRecord11Words ? record11_[i] : 0; }

 private:
  void apply_record(std::uint16_t id, const std::uint8_t* record, const std::uint8_t* end);
  void apply_stop_output(const std::uint8_t* record);
  void apply_record5(std::uint16_t value);
  void apply_options(std::uint16_t word);
  void apply_record8(std::uint16_t value);
  void apply_record11(const std::uint8_t* record);
  void apply_priorities(const std::uint8_t* record, const std::uint8_t* end);
  void apply_record14(const std::uint8_t* record);
  unsigned model() const;

  CExecEnv* env_ = nullptr;
  CExecUCode* engine_ = nullptr;
  CPLCElems* elems_ = nullptr;
  std::array<std::uint16_t, kRecord14Entries> record14_{};
  std::uint32_t record12_pos_ = 0;  // offset in the block; 0 while none was seen
  std::uint8_t record11_count_ = 0;
  std::array<std::uint16_t, kRecord11Words> record11_{};
  bool record14_taken_ = false;
};

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CExecUCode;
class CPLCElems;

// Writes the programming tool's element items into the element memory, once
// or as forces: a forced element gets its value again at the start of every
// cycle, after the inputs are read, and at its end, before the outputs go to
// the host, whatever the program did in between. The force table lives in
// two fixed pools (bits and words) so that forcing allocates nothing. Runs
// on the worker thread.
class CElemForcer {
 public:
  static constexpr std::size_t kBitEntries = 128;
  static constexpr std::size_t kWordEntries = 16;
  static constexpr std::size_t kHeaderBytes = 4;  // kind, area, address

  struct BitEntry {
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::uint8_t value = 0;
    bool in_use = false;
    BitEntry* next = nullptr;
  };
  struct WordEntry {
    std::array<std::uint8_t, kHeaderBytes> header{};
    // The request's value bytes in order; a 16-bit force uses the first two.
    std::array<std::uint8_t, 4> value{};
    bool in_use = false;
    WordEntry* next = nullptr;
  };

  CElemForcer() = default;
  // The lists point into the pools of this very object.
  CElemForcer(const CElemForcer&) = delete;
  CElemForcer& operator=(const CElemForcer&) = delete;

  // Takes the engine's element memory.
  void bind_elements(CExecUCode* engine);

  // Adds or replaces forces. `list` holds `length` bytes: an item count,
  // then per item a 4-byte header and its value (1 byte for kind 1, 2 for
  // kinds 2 and 3, 4 for any other kind). 0x33 when the last item was
  // stored; 0x34 when it found its pool full, when the count is 0, or when
  // the items claimed do not fit `length` (then nothing is stored).
  std::uint8_t add_forces(const std::uint8_t* list, std::size_t length);
  // Removes the forces of the 4-byte headers after the item count; headers
  // not forced are ignored. 0x33, or 0x34 (removing nothing) when the
  // headers claimed do not fit `length`.
  std::uint8_t remove_forces(const std::uint8_t* list, std::size_t length);
  // Writes `count` items, each a header and its value, from the `length`
  // bytes at `items`. The first item that cannot be written ends the
  // request with 0x34, those before it stay written; items that do not fit
  // `length` refuse the request before anything is written. Else 0x33.
  std::uint8_t write_items(const std::uint8_t* items, std::uint8_t count, std::size_t length);
  // Writes every forced value again, bits first, in the order they were
  // forced. An entry that cannot be written at all ends the pass (0x34);
  // one out of range is passed over.
  std::uint8_t apply_forces();
  // Empties both lists; 0x33.
  std::uint8_t clear_forces();

  // The lists, for the programming tool's force listing; null when empty.
  const BitEntry* bit_head() const { return bit_head_; }
  const WordEntry* word_head() const { return word_head_; }

 private:
  enum class Stored { Added, Replaced, PoolFull };

  Stored force_bit(const std::uint8_t* header, std::uint8_t value);
  Stored force_word(const std::uint8_t* header, const std::uint8_t* value, std::size_t size);
  // Writes one item given as header and value; 0, 0x41 or 0x34.
  std::uint8_t write_item(const std::uint8_t* item);
  std::uint8_t write_single(std::uint8_t kind, std::uint8_t area, std::uint32_t address,
                            const std::uint8_t* value);
  std::uint8_t write_group(const std::uint8_t* item);
  // Writes a forced value: the header and value must form a single item.
  std::uint8_t write_forced(const std::uint8_t* header, const std::uint8_t* value);

  CPLCElems* elems_ = nullptr;
  std::array<BitEntry, kBitEntries> bit_pool_{};
  BitEntry* bit_head_ = nullptr;
  std::array<WordEntry, kWordEntries> word_pool_{};
  WordEntry* word_head_ = nullptr;
};

/*
 * Builds the default flash blocks that the engine falls back on for each model family. These are a
 * compiled program that only ends the scan, a system block of numbered records, and empty data,
 * POU-table and global-variable blocks, plus a data-source block for some families. BlockWriter
 * lays out each block with words high byte first: a header of start mark, index, version,
 * identification bytes and a length placeholder, then the payload, then the CRC and end mark.
 * of_model builds one CDefaultBlocks per family once, and CExecEnv::InitDefaultFile points the
 * environment at it. default_block then serves a block by flash type, or null where the model has
 * none of that type.
 */
#include "tarvex/default_blocks.h"

#include <array>
#include <initializer_list>

#include "image/block_crc.h"
#include "image/model_family.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"
#include "tarvex/instruction_set.h"

namespace {

// Block indexes, the blocks' own field.
constexpr std::uint16_t kUCodeIndex = 0;
constexpr std::uint16_t kSystemIndex = 1;
constexpr std::uint16_t kDataIndex = 2;
constexpr std::uint16_t kPouTableIndex = 3;
constexpr std::uint16_t kGlobalVarsIndex = 4;
constexpr std::uint16_t kDataSourceIndex = 5;

constexpr std::uint16_t kFend = instruction_set::opcode::FEND;  // ends the main program's scan
constexpr std::uint16_t kStreamEnd = 0xFFFF;                    // ends the instruction stream

constexpr unsigned kInterrupts = CExecEnv::kInterrupts;

// Writes one block: the header first, then the payload, and on finish the
// length, the CRC and the end mark.
class BlockWriter {
 public:
  // The identification bytes run 0, 1, 2, … when numbered_ident is true and are all zero
  // otherwise; the zero word after them is where finish() later puts the length.
  BlockWriter(std::uint16_t index, std::uint16_t version, bool numbered_ident = true) {
    word(stFlashBlock::kStartMark).word(index).word(version);
    for (std::uint8_t i = 0; i < stFlashBlock::kIdentSize; ++i) {
      byte(numbered_ident ? i : 0);
    }
    word(0);  // the length, written by finish()
  }

  BlockWriter& byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  BlockWriter& word(std::uint16_t value) {
    return byte(static_cast<std::uint8_t>(value >> 8)).byte(static_cast<std::uint8_t>(value));
  }
  BlockWriter& words(std::initializer_list<std::uint16_t> values) {
    for (std::uint16_t value : values) {
      word(value);
    }
    return *this;
  }

  std::vector<std::uint8_t> finish() {
    // The length counts the trailer before it is appended, and it is stored before the CRC is
    // taken, so the CRC covers the header with its final length plus the payload, but not the
    // trailer.
    const auto length = static_cast<std::uint16_t>(bytes_.size() + stFlashBlock::kTrailerSize);
    put_be16(bytes_.data() + stFlashBlock::kLengthOffset, length);
    word(block_crc(bytes_.data(), bytes_.size()));
    word(stFlashBlock::kEndMark);
    // bytes_ is moved out, so a writer serves for one block only.
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Header and trailer only, with no payload.
std::vector<std::uint8_t> empty_block(std::uint16_t index, std::uint16_t version) {
  return BlockWriter(index, version).finish();
}

// What the default system block and compiled program of one model family
// hold.
struct Family {
  std::uint16_t ucode_version;
  // Record 1: first element and count of M, M2, S, S2, C, C2, T, T2, D, D2.
  std::array<std::uint16_t, 20> retentive;
  std::uint16_t record5;
  std::uint8_t record6;
  std::uint16_t records_9_10_first;  // the first of the eight words of records 9 and 10
  bool has_records_11_to_14;
  std::array<std::uint8_t, kInterrupts> priorities;  // record 13
  bool has_record15;
  bool numbered_system_ident;
  bool has_data_source;
};

// Interrupt priorities of record 13: 1 puts an interrupt into the priority
// queue; 0xFF marks a number the model does not use.
constexpr std::array<std::uint8_t, kInterrupts> Priorities(
    std::initializer_list<unsigned> unused, std::initializer_list<unsigned> priority) {
  std::array<std::uint8_t, kInterrupts> table{};
  // Unused numbers are marked before the priority ones, so a number in both lists ends as 1; every
  // other number stays 0. For kFamily201, 8, 9, 38 and 39 become 0xFF, while 18, 19 and 29 to 37
  // become 1.
  for (unsigned n : unused) table[n] = 0xFF;
  for (unsigned n : priority) table[n] = 1;
  return table;
}

constexpr std::initializer_list<unsigned> kCommPortInterrupts = {29, 30, 31, 32, 33,
                                                                 34, 35, 36, 37};

// The retentive ranges of record 1, as (first, count) of M, M2, S, S2, C,
// C2, T, T2, D, D2. The families of model codes 10 and 110 differ only in
// where their retentive M and D ranges lie.
constexpr std::array<std::uint16_t, 20> Retentive(std::uint16_t first_m, std::uint16_t first_d) {
  // With Retentive(1280, 5120), M is retentive from 1280 for 200, S from 256 for 100, C from 236
  // for 20 and D from 5120 for 140; M2, S2, C2, T, T2 and D2 have count 0.
  return {first_m, 200, 0, 0, 256, 100, 0, 0, 236, 20, 0, 0, 0, 0, 0, 0, first_d, 140, 0, 0};
}
// Every area has a range here, for example M from 500 for 1500 and C from 100 for 100.
constexpr std::array<std::uint16_t, 20> kWideRetentive{500, 1500, 500, 1500, 500, 492, 500,
                                                       492, 100,  100, 220,  36,  246, 10,
                                                       246, 10,   500, 1500, 500, 1500};

const Family kFamily10{
    .ucode_version = 2,
    .retentive = Retentive(1280, 5120),
    .record5 = 20,
    .record6 = 8,
    .records_9_10_first = 2,
    .has_records_11_to_14 = true,
    .priorities = Priorities({18, 19}, kCommPortInterrupts),
    .has_record15 = false,
    .numbered_system_ident = true,
    .has_data_source = false,
};
const Family kFamily110{
    .ucode_version = 2,
    .retentive = Retentive(800, 3000),
    .record5 = 20,
    .record6 = 8,
    .records_9_10_first = 2,
    .has_records_11_to_14 = true,
    .priorities = Priorities({18, 19}, kCommPortInterrupts),
    .has_record15 = false,
    .numbered_system_ident = true,
    .has_data_source = false,
};
// This family has no records 11 to 14, so its empty priority table is never written.
const Family kFamily20{
    .ucode_version = 1,
    .retentive = kWideRetentive,
    .record5 = 10,
    .record6 = 10,
    .records_9_10_first = 2,
    .has_records_11_to_14 = false,
    .priorities = {},
    .has_record15 = false,
    .numbered_system_ident = true,
    .has_data_source = true,
};
// This is the only family whose system block has all-zero identification bytes, a record 15, and 0
// as the first word of records 9 and 10.
const Family kFamily201{
    .ucode_version = 2,
    .retentive = kWideRetentive,
    .record5 = 10,
    .record6 = 10,
    .records_9_10_first = 0,
    .has_records_11_to_14 = true,
    .priorities = Priorities({8, 9, 38, 39}, {18, 19, 29, 30, 31, 32, 33, 34, 35, 36, 37}),
    .has_record15 = true,
    .numbered_system_ident = false,
    .has_data_source = true,
};

// A version 2 payload is 0, FEND, 0xFFFF, while version 1 starts straight with FEND.
std::vector<std::uint8_t> default_ucode(std::uint16_t version) {
  BlockWriter writer(kUCodeIndex, version);
  if (version != 1) {
    writer.word(0);  // the word before the stream that the engine passes over
  }
  return writer.words({kFend, kStreamEnd}).finish();
}

// Each record starts with its number as a word. Record 1 holds the 20 retentive words, record 2
// holds a zero byte, the stop-all-off flag and 16 STOP-pattern bytes, and record 3 holds the 200
// ms watchdog.
std::vector<std::uint8_t> default_system_block(const Family& f) {
  constexpr std::uint8_t kStopAllOff = 1;
  constexpr std::uint16_t kWatchdogMs = 200;
  BlockWriter writer(kSystemIndex, 1, f.numbered_system_ident);
  writer.word(1);
  for (std::uint16_t value : f.retentive) {
    writer.word(value);
  }
  writer.word(2).byte(0).byte(kStopAllOff);
  for (unsigned i = 0; i < 16; ++i) {
    writer.byte(0);  // the STOP pattern
  }
  writer.words({3, kWatchdogMs, 4, 0, 5, f.record5, 6});
  // Record 6 is the family's byte followed by three zero bytes.
  writer.byte(f.record6).byte(0).byte(0).byte(0);
  writer.words({7, 0, 8, 0});
  // Records 9 and 10 are each their number followed by eight words, of which only the first comes
  // from the family.
  for (std::uint16_t id : {9, 10}) {
    writer.words({id, f.records_9_10_first, 0, 0, 0, 0, 0, 0, 0});
  }
  if (f.has_records_11_to_14) {
    writer.words({11, 0, 12, 4}).byte(0xA0).byte(0xB0).byte(0xC0).byte(0xD0);
    // The count word equals the length of the priorities array, so one priority byte follows for
    // each interrupt number.
    writer.words({13, kInterrupts});
    for (std::uint8_t priority : f.priorities) {
      writer.byte(priority);
    }
    writer.words({14, 0});
  }
  if (f.has_record15) {
    writer.words({15, 0});
  }
  return writer.finish();
}

// kRv30 and kRv30W share one family; any code not listed has no family and gets nullptr.
const Family* family_of(unsigned short model) {
  switch (model) {
    case model_code::kUnknownSeries:
      return &kFamily10;
    case model_code::kRv30:
    case model_code::kRv30W:
      return &kFamily110;
    case model_code::kCode20:
      return &kFamily20;
    case model_code::kRv50:
      return &kFamily201;
    default:
      return nullptr;
  }
}

}  // namespace

// The data, POU-table and global-variable blocks are built for every model, including unknown
// ones. The program and system blocks exist only for a known family, and the data-source block
// only where the family has one; otherwise they stay empty.
CDefaultBlocks::CDefaultBlocks(unsigned short model)
    : data_(empty_block(kDataIndex, 1)),
      pou_table_(empty_block(kPouTableIndex, 2)),
      global_vars_(empty_block(kGlobalVarsIndex, 1)) {
  const Family* family = family_of(model);
  if (family == nullptr) {
    return;
  }
  ucode_ = default_ucode(family->ucode_version);
  system_ = default_system_block(*family);
  if (family->has_data_source) {
    data_source_ = empty_block(kDataSourceIndex, 1);
  }
}

// Each static is built on the first call and lives until program exit, so the returned reference
// can be kept, as InitDefaultFile does. These cases must map codes to the same families as
// family_of.
const CDefaultBlocks& CDefaultBlocks::of_model(unsigned short model) {
  static const CDefaultBlocks family10(model_code::kUnknownSeries);
  static const CDefaultBlocks family110(model_code::kRv30);
  static const CDefaultBlocks family20(model_code::kCode20);
  static const CDefaultBlocks family201(model_code::kRv50);
  static const CDefaultBlocks unknown(0);
  switch (model) {
    case model_code::kUnknownSeries:
      return family10;
    case model_code::kRv30:
    case model_code::kRv30W:
      return family110;
    case model_code::kCode20:
      return family20;
    case model_code::kRv50:
      return family201;
    default:
      return unknown;
  }
}

const std::uint8_t* CDefaultBlocks::block(std::uint16_t type) const {
  const std::vector<std::uint8_t>* found = nullptr;
  switch (type) {
    case FLASH_UCODE:
      found = &ucode_;
      break;
    case FLASH_SYSTEM:
      found = &system_;
      break;
    case FLASH_DATA_BLOCK:
      found = &data_;
      break;
    case FLASH_POU_TABLE:
      found = &pou_table_;
      break;
    case FLASH_GLOBAL_VARS:
      found = &global_vars_;
      break;
    case FLASH_DATA_SOURCE:
      found = &data_source_;
      break;
    default:
      return nullptr;
  }
  // An unlisted type, and a block this model lacks, both give nullptr.
  return found->empty() ? nullptr : found->data();
}

void CExecEnv::InitDefaultFile(unsigned short model) {
  default_blocks = &CDefaultBlocks::of_model(model);
}

// Every type gives null until InitDefaultFile has set default_blocks.
const std::uint8_t* CExecEnv::default_block(std::uint16_t type) const {
  return default_blocks != nullptr ? default_blocks->block(type) : nullptr;
}

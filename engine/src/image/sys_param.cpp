#include "tarvex/sys_param.h"

#include <algorithm>
#include <optional>

#include "image/model_family.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

enum RecordId : std::uint16_t {
  kRetentive = 1,  // read by the retained-element operations, not applied
  kStopOutput = 2,
  kWatchdog = 3,
  kConstantScan = 4,
  kRecord5 = 5,
  kRecord6 = 6,
  kOptions = 7,
  kRecord8 = 8,
  kRecord9 = 9,
  kRecord10 = 10,
  kRecord11 = 11,
  kRecord12 = 12,
  kPriorities = 13,
  kRecord14 = 14,
  kRecord15 = 15,
  kEndOfRecords = 0xFFFF,
};

constexpr std::uint16_t kRv30Record5 = 10;
constexpr std::uint16_t kRecord5Min = 10;
constexpr std::uint16_t kRecord5Max = 100;

bool walks(ModelFamily family, std::uint16_t id) {
  switch (family) {
    case ModelFamily::Rv30:
      return id >= kRetentive && id <= kRecord14;
    case ModelFamily::Code20:
      return (id >= kRetentive && id <= kRecord10) || id == kEndOfRecords;
    case ModelFamily::Rv50:
      return (id >= kRetentive && id <= kRecord15 && id != kRecord11) || id == kEndOfRecords;
    case ModelFamily::Unknown:
      break;
  }
  return false;
}

// Reads the records' 16-bit fields, none of them at or beyond `end`.
class RecordReader {
 public:
  RecordReader(const std::uint8_t* record, const std::uint8_t* end) : record_(record), end_(end) {}

  // The word at a byte offset into the record; nothing when it lies past the end.
  std::optional<std::uint16_t> word(std::uint32_t offset) const {
    if (offset + 2 > static_cast<std::uint32_t>(end_ - record_)) {
      return std::nullopt;
    }
    return get_be16(record_ + offset);
  }

  // The record's size in bytes, id included, when the whole record lies
  // before the end; nothing when it runs past it or holds a count the
  // record cannot have.
  std::optional<std::uint32_t> size(std::uint16_t id) const {
    const std::optional<std::uint32_t> words = size_in_words(id);
    if (!words || *words * 2 > static_cast<std::uint32_t>(end_ - record_)) {
      return std::nullopt;
    }
    return *words * 2;
  }

 private:
  std::optional<std::uint32_t> size_in_words(std::uint16_t id) const {
    switch (id) {
      case kRetentive:
        return 21;
      case kStopOutput:
        return 10;
      case kRecord6:
        return 3;
      case kRecord9:
      case kRecord10:
        return 9;
      case kEndOfRecords:
        return 1;
      case kRecord11:
        return record11_words();
      case kRecord12:
      case kPriorities:
        return counted_bytes_words();
      case kRecord14:
        return record14_words();
      case kRecord15:
        return counted_words(2);
      default:
        return 2;  // id and one value
    }
  }

  std::optional<std::uint32_t> record11_words() const {
    const std::optional<std::uint16_t> count = word(2);
    const unsigned n = count ? (*count & 0xFF) : CSysParam::kRecord11Words + 1;
    if (n > CSysParam::kRecord11Words) {
      return std::nullopt;
    }
    return 2 + n;
  }

  // Id, a byte count n, then n bytes.
  std::optional<std::uint32_t> counted_bytes_words() const {
    const std::optional<std::uint16_t> count = word(2);
    if (!count) return std::nullopt;
    return 2 + *count / 2u;
  }

  // Id, a word count n at `offset`, then n words.
  std::optional<std::uint32_t> counted_words(std::uint32_t offset) const {
    const std::optional<std::uint16_t> count = word(offset);
    if (!count) return std::nullopt;
    return offset / 2 + 1 + *count;
  }

  // Id, a count k, then k sub-records of x, y, a word count m and m words.
  std::optional<std::uint32_t> record14_words() const {
    const std::optional<std::uint16_t> count = word(2);
    if (!count) return std::nullopt;
    std::uint32_t words = 2;
    for (unsigned k = 0; k < *count; ++k) {
      const std::optional<std::uint16_t> m = word(words * 2 + 4);
      if (!m) return std::nullopt;
      words += 3 + *m;
    }
    return words;
  }

  const std::uint8_t* record_;
  const std::uint8_t* end_;
};

// The integer base-2 logarithm: how often the value halves until it is 1.
std::uint16_t halvings(std::uint16_t value) {
  std::uint16_t n = 0;
  while (value > 1) {
    value >>= 1;
    ++n;
  }
  return n;
}

}  // namespace

void CSysParam::bind(CExecUCode* engine) {
  engine_ = engine;
  env_ = &engine->env();
  elems_ = &engine->elems();
  record14_.fill(0);
  for (std::atomic<std::uint8_t>& priority : env_->intr_priority) {
    priority.store(0, std::memory_order_relaxed);
  }
}

unsigned CSysParam::model() const { return elems_->Get_SD(SD_MODEL); }

bool CSysParam::apply_system_block() {
  const ModelFamily family = model_family(model());
  if (family == ModelFamily::Unknown) {
    return false;
  }
  // The RV30 family does not trust a system block that was found bad when
  // the engine started, not even the default that replaced it.
  if (family == ModelFamily::Rv30 && env_->has_error(CExecEnv::kErrSystemBlock)) {
    env_->options = 0;
    return false;
  }
  const stPLCFlash* flash = engine_->flash();
  if (flash == nullptr) {
    return false;
  }
  const std::uint8_t* block = flash->buffer[stPLCFlash::kSystemBlock];
  const std::uint32_t length =
      usable_block_length(block, flash->capacity[stPLCFlash::kSystemBlock]);
  if (length == 0) {
    return false;
  }
  const std::uint8_t* const end = block + length - stFlashBlock::kTrailerSize;
  const std::uint8_t* record = block + stFlashBlock::kPayloadOffset;
  while (record < end) {
    const RecordReader reader(record, end);
    const std::optional<std::uint16_t> id = reader.word(0);
    if (!id || !walks(family, *id)) {
      return false;
    }
    const std::optional<std::uint32_t> size = reader.size(*id);
    if (!size) {
      return false;
    }
    apply_record(*id, record, end);
    if (*id == kRecord12) {
      record12_pos_ = static_cast<std::uint32_t>(record - block);
    }
    record += *size;
  }
  return true;
}

void CSysParam::apply_record(std::uint16_t id, const std::uint8_t* record,
                             const std::uint8_t* end) {
  const std::uint16_t value = id != kEndOfRecords ? get_be16(record + 2) : 0;
  switch (id) {
    case kStopOutput:
      apply_stop_output(record);
      break;
    case kWatchdog:
      elems_->Set_SD(SD_WATCHDOG, value);
      break;
    case kConstantScan:
      elems_->Set_SD(SD_CONSTANT_SCAN, value);
      if (value != 0) {
        elems_->Set_SM(SM_CONSTANT_SCAN, 1);  // a time of 0 leaves SM8 as it is
      }
      break;
    case kRecord5:
      apply_record5(value);
      break;
    case kRecord6:
      elems_->Set_SD(SD_RECORD6, record[2]);
      break;
    case kOptions:
      apply_options(value);
      break;
    case kRecord8:
      apply_record8(value);
      break;
    case kRecord11:
      apply_record11(record);
      break;
    case kPriorities:
      apply_priorities(record, end);
      break;
    case kRecord14:
      apply_record14(record);
      break;
    default:
      break;  // records 1, 9, 10, 12, 15 and the end mark change nothing
  }
}

void CSysParam::apply_stop_output(const std::uint8_t* record) {
  constexpr std::uint32_t kModeOffset = 3;
  constexpr std::uint32_t kPatternOffset = 4;
  env_->stop_mode = record[kModeOffset];
  std::copy_n(record + kPatternOffset, env_->stop_pattern.size(), env_->stop_pattern.begin());
  if (env_->state() == EngineState::Stop) {
    engine_->stop_output();
  }
}

void CSysParam::apply_record5(std::uint16_t value) {
  if (model_family(model()) == ModelFamily::Rv30) {
    elems_->Set_SD(SD_RECORD5, kRv30Record5);
  } else {
    elems_->Set_SD(SD_RECORD5, std::clamp(value, kRecord5Min, kRecord5Max));
  }
}

void CSysParam::apply_options(std::uint16_t word) {
  const ModelFamily family = model_family(model());
  if (family == ModelFamily::Rv30) {
    env_->options = word;
    return;
  }
  // The other families take only the bits they know, each from its own
  // place in the word; bit 5 of the options comes from bit 0.
  std::uint32_t options = env_->options;
  const auto take = [&options](std::uint32_t option, bool on) {
    options = on ? (options | option) : (options & ~option);
  };
  take(CExecEnv::kOptionSm7, (word & 1u) != 0);
  take(CExecEnv::kOptionKeepElements, (word & CExecEnv::kOptionKeepElements) != 0);
  take(CExecEnv::kOptionLoadDataBlock, (word & CExecEnv::kOptionLoadDataBlock) != 0);
  if (family == ModelFamily::Rv50) {
    take(CExecEnv::kOptionLockDefaults, (word & CExecEnv::kOptionLockDefaults) != 0);
  }
  env_->options = options;
  if ((options & CExecEnv::kOptionSm7) != 0) {
    elems_->Set_SM(SM_OPTION_BIT5, 1);
  }
}

void CSysParam::apply_record8(std::uint16_t value) {
  elems_->Set_SM(SM_STATE_STEP, value != 0 ? 1 : 0);
  elems_->Set_SD(SD_RECORD8, value != 0 ? halvings(value) : 0);
}

void CSysParam::apply_record11(const std::uint8_t* record) {
  record11_count_ = record[3];
  for (unsigned i = 0; i < record11_count_; ++i) {
    record11_[i] = get_be16(record + 4 + 2 * i);
  }
}

void CSysParam::apply_priorities(const std::uint8_t* record, const std::uint8_t* end) {
  const std::uint16_t count = get_be16(record + 2);
  const std::uint8_t* bytes = record + 4;
  for (unsigned i = 0; i < count && i < CExecEnv::kInterrupts && bytes + i < end; ++i) {
    env_->intr_priority[i].store(bytes[i], std::memory_order_relaxed);
  }
}

void CSysParam::apply_record14(const std::uint8_t* record) {
  if (record14_taken_) {
    return;
  }
  record14_taken_ = true;
  record14_.fill(0);
  const std::uint16_t count = get_be16(record + 2);
  const std::uint8_t* sub = record + 4;
  for (unsigned k = 0; k < count && k < kRecord14Entries; ++k) {
    const std::uint16_t x = get_be16(sub);
    const std::uint16_t y = get_be16(sub + 2);
    record14_[k] = static_cast<std::uint16_t>(0x2000 + (y % 16) * 512 + x % 16);
    sub += 6 + 2 * get_be16(sub + 4);
  }
}

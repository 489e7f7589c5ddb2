// The retained-element operations of the command handler: the values of the
// retentive ranges go into the retained-element area before the element
// memory is cleared and come back after it.
#include <algorithm>
#include <array>
#include <cstring>

#include "image/block_crc.h"
#include "image/model_family.h"
#include "tarvex/data_block_init.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/retain_area.h"
#include "tarvex/special_elements.h"

namespace {

// Where a retained value lives in the element memory.
enum class Slot { M, S, CContact, CValue, TContact, TValue, D };

// One retentive range of record 1: first element and count.
struct Range {
  std::uint16_t first = 0;
  std::uint16_t count = 0;
};

// Record 1 holds ten ranges, M, M2, S, S2, C, C2, T, T2, D, D2, right
// after its id at the start of the payload.
constexpr unsigned kRanges = 10;
constexpr std::uint32_t kRangesOffset = stFlashBlock::kPayloadOffset + 2;
using Ranges = std::array<Range, kRanges>;

// N is a 16-bit field, so the values must end below 64 KiB.
constexpr std::uint32_t kLargestValuesEnd = 0xFFFC;

// The ranges of the stored system block; empty ranges when the block is too
// short to hold record 1.
Ranges retentive_ranges(const stPLCFlash& flash) {
  Ranges ranges{};
  const std::uint8_t* block = flash.buffer[stPLCFlash::kSystemBlock];
  const std::uint32_t length = usable_block_length(block, flash.capacity[stPLCFlash::kSystemBlock]);
  if (length < kRangesOffset + kRanges * 4 + stFlashBlock::kTrailerSize) {
    return ranges;
  }
  for (unsigned i = 0; i < kRanges; ++i) {
    ranges[i] = {get_be16(block + kRangesOffset + 4 * i),
                 get_be16(block + kRangesOffset + 4 * i + 2)};
  }
  return ranges;
}

unsigned value_size(Slot slot, unsigned n) {
  switch (slot) {
    case Slot::CValue:
      return n < CPLCElems::kFirstCounter32 ? 2 : 4;
    case Slot::TValue:
    case Slot::D:
      return 2;
    default:
      return 1;
  }
}

// Calls visit(slot, n) for every retained element in the area's order, as
// long as it answers true. Each range is cut to its element area. The RV30
// family keeps only the first M, S, C and D ranges.
template <typename Visit>
void for_each_retained(const CPLCElems& elems, const Ranges& ranges, bool all_ranges, Visit visit) {
  const auto walk = [&](Slot slot, const Range& range, unsigned area) {
    const unsigned end = std::min<unsigned>(range.first + range.count, area);
    for (unsigned n = range.first; n < end; ++n) {
      if (!visit(slot, n)) return false;
    }
    return true;
  };
  const unsigned counters = std::min<unsigned>(elems.C_RANG(), CPLCElems::kCounters);
  const unsigned timers = std::min<unsigned>(elems.T_RANG(), CPLCElems::kTimers);
  for (unsigned i = 0; i < kRanges; ++i) {
    const bool second = i % 2 == 1;
    const Range& range = ranges[i];
    bool more = true;
    switch (i / 2) {
      case 0:
        if (all_ranges || !second) more = walk(Slot::M, range, elems.M_RANG());
        break;
      case 1:
        if (all_ranges || !second) more = walk(Slot::S, range, elems.S_RANG());
        break;
      case 2:
        if (all_ranges || !second) {
          more = walk(Slot::CContact, range, counters) && walk(Slot::CValue, range, counters);
        }
        break;
      case 3:
        if (all_ranges) {
          more = walk(Slot::TContact, range, timers) && walk(Slot::TValue, range, timers);
        }
        break;
      default:
        if (all_ranges || !second) more = walk(Slot::D, range, elems.D_RANG());
        break;
    }
    if (!more) return;
  }
}

template <typename T>
void put_host(std::uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
T get_host(const std::uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void store(std::uint8_t* at, Slot slot, unsigned n, const CPLCElems& elems) {
  switch (slot) {
    case Slot::M:
      *at = elems.Get_M(n);
      break;
    case Slot::S:
      *at = elems.Get_S(n);
      break;
    case Slot::CContact:
      *at = elems.Get_C(n);
      break;
    case Slot::TContact:
      *at = elems.Get_T(n);
      break;
    case Slot::TValue:
      put_host(at, elems.Get_TV(n));
      break;
    case Slot::D:
      put_host(at, elems.Get_D(n));
      break;
    case Slot::CValue:
      if (n < CPLCElems::kFirstCounter32) {
        put_host(at, elems.Get_C_CV16(n));
      } else if (n < CPLCElems::kFirstHighSpeedCounter) {
        put_host(at, elems.Get_C_CV32(n - CPLCElems::kFirstCounter32));
      } else {
        put_host(at, elems.Get_C_HCD32(n - CPLCElems::kFirstHighSpeedCounter));
      }
      break;
  }
}

void load(const std::uint8_t* at, Slot slot, unsigned n, CPLCElems& elems) {
  switch (slot) {
    case Slot::M:
      elems.Set_M(n, *at);
      break;
    case Slot::S:
      elems.Set_S(n, *at);
      break;
    case Slot::CContact:
      elems.Set_C(n, *at);
      break;
    case Slot::TContact:
      elems.Set_T(n, *at);
      break;
    case Slot::TValue:
      elems.Set_TV(n, get_host<unsigned short>(at));
      break;
    case Slot::D:
      elems.Set_D(n, get_host<unsigned short>(at));
      break;
    case Slot::CValue:
      if (n < CPLCElems::kFirstCounter32) {
        elems.Set_C_CV16(n, get_host<unsigned short>(at));
      } else if (n < CPLCElems::kFirstHighSpeedCounter) {
        elems.Set_C_CV32(n - CPLCElems::kFirstCounter32, get_host<unsigned int>(at));
      } else {
        elems.Set_C_HCD32(n - CPLCElems::kFirstHighSpeedCounter, get_host<unsigned int>(at));
      }
      break;
  }
}

bool keeps_all_ranges(const CPLCElems& elems) {
  const ModelFamily family = model_family(elems.Get_SD(special_elements::SD_MODEL));
  return family == ModelFamily::Code20 || family == ModelFamily::Rv50;
}

}  // namespace

std::uint32_t CProgCmd::save_retained() {
  if (flash_ == nullptr) {
    return 0;
  }
  std::uint8_t* area = flash_->buffer[stPLCFlash::kRetained];
  const std::uint32_t capacity = flash_->capacity[stPLCFlash::kRetained];
  if (area == nullptr || capacity < stRetainArea::kValuesOffset + stRetainArea::kTrailerSize) {
    return 0;
  }
  // An even limit leaves room for the padding, the CRC and the end mark.
  const std::uint32_t limit =
      std::min((capacity - stRetainArea::kTrailerSize) & ~1u, kLargestValuesEnd);
  put_host(area, stRetainArea::kStartMark);
  std::uint32_t pos = stRetainArea::kValuesOffset;
  for_each_retained(*elems_, retentive_ranges(*flash_), keeps_all_ranges(*elems_),
                    [&](Slot slot, unsigned n) {
                      const unsigned size = value_size(slot, n);
                      if (pos + size > limit) return false;
                      store(area + pos, slot, n, *elems_);
                      pos += size;
                      return true;
                    });
  if (pos % 2 != 0) {
    area[pos++] = 0;
  }
  const auto end_mark_at = static_cast<std::uint16_t>(pos + 2);
  put_host(area + stRetainArea::kEndOffsetField, end_mark_at);
  put_host(area + pos, block_crc(area, pos));
  put_host(area + end_mark_at, stRetainArea::kEndMark);
  return end_mark_at + 2u;
}

void CProgCmd::restore_retained() {
  if (flash_ == nullptr) {
    return;
  }
  const std::uint8_t* area = flash_->buffer[stPLCFlash::kRetained];
  const std::uint32_t capacity = flash_->capacity[stPLCFlash::kRetained];
  if (area == nullptr || capacity < stRetainArea::kValuesOffset) {
    return;
  }
  const std::uint32_t end_mark_at = get_host<std::uint16_t>(area + stRetainArea::kEndOffsetField);
  if (end_mark_at < stRetainArea::kValuesOffset + 2 || end_mark_at + 2 > capacity) {
    return;  // nothing saved, or an end mark outside the area
  }
  const std::uint32_t values_end = end_mark_at - 2;
  // A damaged area (marks or CRC wrong) would put arbitrary values into the
  // retentive elements; they keep their values instead.
  if (get_host<std::uint16_t>(area) != stRetainArea::kStartMark ||
      get_host<std::uint16_t>(area + end_mark_at) != stRetainArea::kEndMark ||
      get_host<std::uint16_t>(area + values_end) != block_crc(area, values_end)) {
    return;
  }
  std::uint32_t pos = stRetainArea::kValuesOffset;
  for_each_retained(*elems_, retentive_ranges(*flash_), keeps_all_ranges(*elems_),
                    [&](Slot slot, unsigned n) {
                      const unsigned size = value_size(slot, n);
                      if (pos + size > values_end) return false;
                      load(area + pos, slot, n, *elems_);
                      pos += size;
                      return true;
                    });
}

std::uint8_t CProgCmd::clear_retained_area() {
  if (flash_ != nullptr && flash_->buffer[stPLCFlash::kRetained] != nullptr) {
    std::memset(flash_->buffer[stPLCFlash::kRetained], 0,
                std::min(stRetainArea::kClearedBytes, flash_->capacity[stPLCFlash::kRetained]));
  }
  restore_retained();
  if ((env_->options & CExecEnv::kOptionLoadDataBlock) != 0) {
    engine_->data_block_init().load_data_block();
  }
  save_retained();
  env_->stop_req = true;
  return REPLY_ACK;
}

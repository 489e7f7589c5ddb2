/*
 * Sizes the engine's flash buffers for a series and points the shared stPLCFlash view at the
 * storage that owns them.
 */
#include "tarvex/plc_flash.h"

#include "mondrel/module_def_sondrik.h"

bool PlcFlashStorage::allocate(IModuleDefSondrik& query, const std::string& series) {
  std::array<int, stPLCFlash::kBufferCount> sizes{};
  // Each size lands in its own slot by index, so the argument order follows the query's signature,
  // not the slot order.
  if (!query.GetFlashSizes(series, &sizes[stPLCFlash::kUCode], &sizes[stPLCFlash::kSystemBlock],
                           &sizes[stPLCFlash::kDataBlock], &sizes[stPLCFlash::kDataBlockSource],
                           &sizes[stPLCFlash::kPouTable], &sizes[stPLCFlash::kGlobalVars],
                           &sizes[stPLCFlash::kRetained])) {
    return false;
  }
  std::array<std::uint32_t, stPLCFlash::kBufferCount> capacities{};
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    // A size the query reports as zero or negative gives a buffer with no room.
    capacities[i] = sizes[i] > 0 ? static_cast<std::uint32_t>(sizes[i]) : 0;
  }
  allocate(capacities);
  return true;
}

void PlcFlashStorage::allocate(const std::array<std::uint32_t, stPLCFlash::kBufferCount>& sizes) {
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    storage_[i].assign(sizes[i], 0);
    // A zero-size buffer gets a null pointer, which the block readers and writers treat as absent.
    flash_.buffer[i] = storage_[i].empty() ? nullptr : storage_[i].data();
    flash_.capacity[i] = sizes[i];
  }
}

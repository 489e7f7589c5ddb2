#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IModuleDefSondrik;

// The program image of one controller as the engine sees it: six program
// blocks and the retained-element area, each a host-owned buffer with its
// capacity in bytes. The engine reads and writes them in place.
struct stPLCFlash {
  enum Buffer : unsigned {
    kUCode = 0,         // compiled program
    kSystemBlock,       // system block
    kDataBlock,         // data block (D initial values)
    kDataBlockSource,   // data-block source
    kPouTable,          // POU table
    kGlobalVars,        // global-variable table
    kRetained,          // retained-element area
    kBufferCount
  };

  std::array<std::uint8_t*, kBufferCount> buffer{};
  std::array<std::uint32_t, kBufferCount> capacity{};
};

// Owns the buffers of one stPLCFlash, as the host's project does.
class PlcFlashStorage {
 public:
  // Sizes every buffer from the series' flash sizes, zero-filled; false when
  // the query object does not know the series.
  bool allocate(IModuleDefSondrik& query, const std::string& series);
  // Sizes every buffer explicitly (a project file brings its own sizes).
  void allocate(const std::array<std::uint32_t, stPLCFlash::kBufferCount>& sizes);

  stPLCFlash& flash() { return flash_; }

 private:
  std::array<std::vector<std::uint8_t>, stPLCFlash::kBufferCount> storage_;
  stPLCFlash flash_;
};

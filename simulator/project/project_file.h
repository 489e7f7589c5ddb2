#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class IModuleDefSondrik;

// The simulator's project file (".smp"): a plain sequence of fields,
// little-endian DWORDs and length-prefixed strings (project_file.cpp gives
// the length prefix). The ".smp" files users already have are written in
// this encoding, and it stays so: every one of them opens here, and a
// project saved here is read like them.
//
//   "RV_SIMULATOR"  version 10  series  main module  n  n slot names
//   seven blocks (DWORD length, then the bytes)  m  m element codes
//
// Nothing here touches Qt; the message boxes go through MessageService.
namespace project_file {

inline constexpr char kMagic[] = "RV_SIMULATOR";
inline constexpr std::uint32_t kVersion = 10;
// The compiled program, system block, data block, data-block source, POU
// table, global-variable table and retained-element area, in file order.
inline constexpr std::size_t kBlockCount = 7;
// The time chart records at most this many elements.
inline constexpr std::size_t kMaxElementCodes = 64;

using BlockSizes = std::array<std::uint32_t, kBlockCount>;

// One project as the file holds it.
struct ProjectData {
  std::string series;
  std::string model;                    // main-module name
  std::vector<std::string> extensions;  // left to right; empty = free slot
  std::array<std::vector<std::uint8_t>, kBlockCount> blocks;
  std::vector<std::uint32_t> codes;  // time-chart elements, in order

  bool operator==(const ProjectData&) const = default;
};

// The flash sizes of a series (false when the series is unknown).
using FlashSizeQuery = std::function<bool(const std::string& series, BlockSizes& sizes)>;
FlashSizeQuery flashSizesOf(IModuleDefSondrik* query);

// The most extension slots a series shows (0 when the series is unknown).
using SlotLimitQuery = std::function<int(const std::string& series)>;
SlotLimitQuery slotLimitOf(IModuleDefSondrik* query);

// Why a read failed, in the order the reader checks.
enum class ReadResult {
  kOk,
  kFormatError,     // empty file, wrong magic, unknown series, a bad block length
  kVersionTooHigh,  // version above 10
  kTruncated,       // the file ends inside a field
  kNoMemory,        // what the file holds does not fit in memory (load only)
};

// Reads fields 1 to 15 from `file`, of which `size` bytes are left. Every
// length is checked against the bytes left before anything is allocated.
// Bytes after the last field are ignored. No messages. With a slot limit
// only the extension names that normalise() keeps are kept: the free slots
// and the names after the first `limit` others are read past, their lengths
// checked, so that a file of millions of names takes no more memory than a
// file of a few.
ReadResult read(std::FILE* file, std::uint64_t size, const FlashSizeQuery& flash_sizes,
                ProjectData& out, const SlotLimitQuery& slot_limit = {});
// The same over bytes in memory.
ReadResult read(const std::uint8_t* bytes, std::size_t size, const FlashSizeQuery& flash_sizes,
                ProjectData& out, const SlotLimitQuery& slot_limit = {});

// The file's bytes for `project`, exactly as written.
std::vector<std::uint8_t> serialize(const ProjectData& project);

// Brings a loaded project into the shape the simulator keeps: at most
// `max_slots` extension slots, at most one free slot and that one last (and
// present while the row has room), at most 64 element codes and no code
// twice (the first is kept).
void normalise(ProjectData& project, int max_slots);

// Loads the file at `path`, showing the system's messages on failure (a
// format error first 61455 or 61456, then 61454 with the path; a file that
// cannot be opened, ends early or does not fit in memory only 61454, with
// why on a second line when it is not there, is not a plain file or does
// not fit in memory). Anything but a regular
// file is refused before it is opened, so a FIFO or a device never blocks.
// On success the project is normalised with the series' maximum number of
// extension slots.
bool load(const std::string& path, IModuleDefSondrik* query, ProjectData& out);
// Shows 61454 with the path as a failed load does, with why on a second
// line for a file that is not there (ENOENT, ENOTDIR), is not a plain file
// (file_access::kNotARegularFile) or does not fit in memory (ENOMEM); any
// other `error` adds nothing.
void showOpenFailed(const std::string& path, int error = 0);

// Writes `project` to `path` (file_access::writeWhole: atomic where it can
// be, in place where only the file can be written), from where the project
// keeps its names and blocks: the file is never gathered in memory. 0, or
// why it failed (a file_access error; ENOMEM when even the little memory
// the writing takes cannot be had, with the file unchanged); no messages.
int write(const std::string& path, const ProjectData& project);
// Writes `project` to `path`, showing 61453 with the path and the reason
// on failure.
bool save(const std::string& path, const ProjectData& project);
// The text of 61453 for `path`, with why the save failed on a second line
// (`error` as write() answers it; 0 adds nothing).
std::string saveFailedText(const std::string& path, int error);
// Shows 61453 as a failed save does.
void showSaveFailed(const std::string& path, int error = 0);

}  // namespace project_file

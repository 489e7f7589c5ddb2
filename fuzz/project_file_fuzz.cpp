// Feeds arbitrary bytes to the project-file reader, from memory and through a
// file stream, as a damaged or hostile .smp file would reach it. Both ways
// must agree; a file that reads must be written back to one that reads to the
// same project; after normalising, the project keeps the shape the simulator
// relies on, and is the same whether the reader kept every extension name
// or only those a series can show.
//
// Two series are known: "RV30" with its real flash sizes, and "T" with a few
// bytes per block, so that short inputs reach every field.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "message_service.h"
#include "project/project_file.h"

namespace {

using project_file::BlockSizes;
using project_file::ProjectData;
using project_file::ReadResult;

bool flashSizes(const std::string& series, BlockSizes& sizes) {
  if (series == "RV30") {
    sizes = {24676, 5220, 9316, 0, 4196, 4196, 1124};
    return true;
  }
  if (series == "T") {
    sizes = {4, 2, 0, 1, 3, 0, 2};
    return true;
  }
  return false;
}

[[noreturn]] void fail() { __builtin_trap(); }

void checkShape(const ProjectData& project, int max_slots) {
  if (project.extensions.size() > static_cast<std::size_t>(max_slots)) fail();
  for (std::size_t i = 0; i + 1 < project.extensions.size(); ++i) {
    if (project.extensions[i].empty()) fail();
  }
  if (project.codes.size() > project_file::kMaxElementCodes) fail();
  std::unordered_set<std::uint32_t> seen(project.codes.begin(), project.codes.end());
  if (seen.size() != project.codes.size()) fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ProjectData from_memory;
  const ReadResult result = project_file::read(data, size, flashSizes, from_memory);

  if (size > 0) {
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file != nullptr) {
      ProjectData from_file;
      if (project_file::read(file, size, flashSizes, from_file) != result) fail();
      if (result == ReadResult::kOk && !(from_file == from_memory)) fail();
      std::fclose(file);
    }
  }
  if (result != ReadResult::kOk) return 0;

  const std::vector<std::uint8_t> written = project_file::serialize(from_memory);
  ProjectData again;
  if (project_file::read(written.data(), written.size(), flashSizes, again) != ReadResult::kOk ||
      !(again == from_memory)) {
    fail();
  }
  for (int max_slots : {0, 1, 4, 16}) {
    ProjectData shaped = from_memory;
    project_file::normalise(shaped, max_slots);
    checkShape(shaped, max_slots);
    // Reading only the names a series can show comes to the same project.
    ProjectData limited;
    const auto slot_limit = [max_slots](const std::string&) { return max_slots; };
    if (project_file::read(data, size, flashSizes, limited, slot_limit) != ReadResult::kOk) fail();
    project_file::normalise(limited, max_slots);
    if (!(limited == shaped)) fail();
  }
  return 0;
}

/*
 * Moves a saved project's blocks into and out of the headless host's program image.
 * openSavedProject builds a temporary image whose buffers point into the project's vectors, which
 * reopen copies. takeProgramImage copies the host's image back, block by block, for saving.
 */
#include "host_project.h"

#include <algorithm>

bool openSavedProject(HeadlessHost& host, const project_file::ProjectData& project,
                      std::unique_ptr<CExecUCode> engine) {
  // Block i of the project fills buffer i of the image, so the counts must match.
  static_assert(project_file::kBlockCount == stPLCFlash::kBufferCount);
  stPLCFlash image;
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    const std::vector<std::uint8_t>& block = project.blocks[i];
    // reopen() copies the blocks; it only reads through these pointers.
    image.buffer[i] = block.empty() ? nullptr : const_cast<std::uint8_t*>(block.data());
    image.capacity[i] = static_cast<std::uint32_t>(block.size());
  }
  return host.reopen(project.series, project.model, project.extensions, image, std::move(engine));
}

void takeProgramImage(HeadlessHost& host, project_file::ProjectData& project) {
  const stPLCFlash& image = host.flash();
  for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
    std::vector<std::uint8_t>& block = project.blocks[i];
    // A buffer never allocated is saved as an empty block, the same form openSavedProject reads as
    // a null buffer.
    if (image.buffer[i] == nullptr) {
      block.clear();
    } else {
      block.assign(image.buffer[i], image.buffer[i] + image.capacity[i]);
    }
  }
}

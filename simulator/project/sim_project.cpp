/*
 * Holds the state of one open project and converts it to and from project_file::ProjectData. The
 * setters change the names, the slots or the image, and mark the project modified. load replaces
 * everything from a file and clears the flag. fileData builds the data for a save, and markSaved,
 * called once that save succeeds, adopts its codes and clears the flag.
 */
#include "sim_project.h"

#include <algorithm>
#include <utility>

void SimProject::setNames(const std::string& series, const std::string& model, bool add_free_slot) {
  series_ = series;
  model_ = model;
  // The free slot is an empty extension name appended to the list.
  if (add_free_slot) extensions_.emplace_back();
  modified_ = true;
}

void SimProject::setModel(const std::string& model) {
  model_ = model;
  modified_ = true;
}

void SimProject::setExtensionNames(const std::vector<std::string>& names) {
  extensions_ = names;
  modified_ = true;
}

void SimProject::allocFlash(const project_file::BlockSizes& sizes) {
  image_.allocate(sizes);
  modified_ = true;
}

bool SimProject::load(const std::string& path, IModuleDefSondrik* query,
                      std::vector<std::uint32_t>& codes) {
  project_file::ProjectData data;
  // When loading fails nothing here has changed, since fields are only moved in after
  // project_file::load succeeds.
  if (!project_file::load(path, query, data)) return false;
  series_ = std::move(data.series);
  model_ = std::move(data.model);
  extensions_ = std::move(data.extensions);
  project_file::BlockSizes sizes{};
  // The buffers are sized from the loaded blocks first, so each copy below fills its buffer
  // exactly.
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    sizes[i] = static_cast<std::uint32_t>(data.blocks[i].size());
  }
  image_.allocate(sizes);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::copy(data.blocks[i].begin(), data.blocks[i].end(), image_.flash().buffer[i]);
  }
  codes_ = std::move(data.codes);
  // The caller gets its own copy, while codes_ keeps the loaded set as the last saved state.
  codes = codes_;
  modified_ = false;
  return true;
}

project_file::ProjectData SimProject::fileData(const std::vector<std::uint32_t>& codes) {
  project_file::ProjectData data;
  data.series = series_;
  data.model = model_;
  data.extensions = extensions_;
  const stPLCFlash& flash = image_.flash();
  for (std::size_t i = 0; i < data.blocks.size(); ++i) {
    // A null buffer leaves that block empty in the data; otherwise the buffer's whole capacity is
    // copied.
    if (flash.buffer[i] != nullptr) {
      data.blocks[i].assign(flash.buffer[i], flash.buffer[i] + flash.capacity[i]);
    }
  }
  data.codes = codes;
  return data;
}

void SimProject::markSaved(project_file::ProjectData&& data) {
  // Only the codes are taken, because the names and the image in `data` came from this project
  // already.
  codes_ = std::move(data.codes);
  modified_ = false;
}

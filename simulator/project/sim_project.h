#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/project_file.h"
#include "tarvex/plc_flash.h"

class IModuleDefSondrik;

// One open simulation project: series, main module, extension slots, the
// controller's program image and the time chart's element codes as last
// saved or loaded. The engine reads and writes the image in place.
class SimProject {
 public:
  // Sets both names; with `add_free_slot` the slot row starts with one free
  // slot. Marks the project modified.
  void setNames(const std::string& series, const std::string& model, bool add_free_slot);
  void setModel(const std::string& model);
  void setExtensionNames(const std::vector<std::string>& names);
  const std::vector<std::string>& extensionNames() const { return extensions_; }
  // Zero-filled buffers of the given sizes, in file order.
  void allocFlash(const project_file::BlockSizes& sizes);

  // Reads the project from `path` (messages shown on failure) and gives
  // the stored element codes.
  bool load(const std::string& path, IModuleDefSondrik* query, std::vector<std::uint32_t>& codes);
  // The project as a file holds it, with `codes` as its element codes. Call
  // only while no engine writes the image (between scans, or with none).
  project_file::ProjectData fileData(const std::vector<std::uint32_t>& codes);
  // After a successful save of `data`: its codes are the project's now,
  // taken over without a copy.
  void markSaved(project_file::ProjectData&& data);

  const std::string& series() const { return series_; }
  const std::string& model() const { return model_; }
  const std::vector<std::uint32_t>& codes() const { return codes_; }
  stPLCFlash& flash() { return image_.flash(); }
  bool modified() const { return modified_; }
  void setModified(bool modified) { modified_ = modified; }

 private:
  std::string series_;
  std::string model_;
  std::vector<std::string> extensions_;
  PlcFlashStorage image_;
  std::vector<std::uint32_t> codes_;
  bool modified_ = false;
};

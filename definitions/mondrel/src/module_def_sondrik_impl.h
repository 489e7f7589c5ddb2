#pragma once

#include <cstdint>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "mondrel/module_def_sondrik.h"

// The query object over a parsed copy of the layout document. The user
// interface thread and the engine's worker thread both ask it questions, so
// every operation holds the object's own lock while it reads the document.
class CModuleDefSondrik final : public IModuleDefSondrik {
 public:
  CModuleDefSondrik() = default;
  ~CModuleDefSondrik() = default;
  CModuleDefSondrik(const CModuleDefSondrik&) = delete;
  CModuleDefSondrik& operator=(const CModuleDefSondrik&) = delete;

  // Parses the document's text, in the encoding its declaration names;
  // false when it is not well-formed XML in that encoding.
  bool LoadDocument(std::string_view text);

  bool Release() override;
  bool GetSeriesNames(CStringList* names) override;
  bool GetMainModuleNames(const std::string& series, CStringList* names) override;
  bool GetModulePictures(const std::string& series, std::string* left_side, std::string* sys_states,
                         std::string* in_out_lamps, std::string* right_side) override;
  bool GetExtensionPicture(const std::string& series, std::string* extension) override;
  bool GetModuleIOPoints(const std::string& series, const std::string& module, bool is_main,
                         int* in_points, int* out_points) override;
  bool GetFlashSizes(const std::string& series, int* ucode_len, int* sys_len, int* db_len,
                     int* db_src_len, int* pou_table_len, int* gvt_len,
                     int* save_elem_len) override;
  bool GetDisplayPositions(const std::string& series, int* module_name_x, int* module_name_y,
                           int* space_sys_text, int* sys_text_x, int* sys_text_y, int* sys_led_x,
                           int* sys_led_y, int* sys_led_w, int* sys_led_h) override;
  bool GetModuleSpecials(const std::string& series, bool* has_battery,
                         bool* single_led_row) override;
  bool IsSpecialModule(const std::string& series, const std::string& module,
                       bool* special) override;
  bool GetExtendModuleNames(const std::string& series, CStringList* normal,
                            CStringList* special) override;
  bool GetMaxExtendModules(const std::string& series, int* max_modules) override;
  bool GetSoftElementRanges(const std::string& series, CSoftElemRangeMap* ranges) override;
  bool IsSoftElementAddrValid(const std::string& series, const std::string& element,
                              std::uint16_t address) override;
  bool ModuleExists(const std::string& series, const std::string& module, bool is_main) override;
  bool GetModuleID(const std::string& series, int* module_id) override;

 private:
  // The section `name` ("Pictures", "MainModule", ...) of a series.
  pugi::xml_node sectionNode(const std::string& series, std::string_view name) const;
  // A module's element in the main-module or the extension-module catalogue.
  pugi::xml_node moduleNode(const std::string& series, const std::string& module,
                            bool is_main) const;
  bool readSoftElementRanges(const std::string& series, CSoftElemRangeMap* ranges) const;

  std::mutex mutex_;
  pugi::xml_document doc_;
};

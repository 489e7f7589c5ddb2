#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The module-definition query interface: everything the simulator and the
// engine need to know about a controller series, answered from the layout
// document. Every operation returns false for a series, module, section or
// element that the document lacks; outputs written before a failure stay
// written. An operation given a null output returns false and writes none
// of its outputs.

// An element area's first and last element number.
struct stSoftElemRange {
  std::uint16_t StartAddr;
  std::uint16_t EndAddr;
};

// Element name ("X", "Y", "M", ...) to its range.
using CSoftElemRangeMap = std::unordered_map<std::string, stSoftElemRange>;

using CStringList = std::vector<std::string>;

class IModuleDefSondrik {
 public:
  // Releases the document and deletes the object.
  virtual bool Release() = 0;
  virtual bool GetSeriesNames(CStringList* names) = 0;
  virtual bool GetMainModuleNames(const std::string& series, CStringList* names) = 0;
  virtual bool GetModulePictures(const std::string& series, std::string* left_side,
                                 std::string* sys_states, std::string* in_out_lamps,
                                 std::string* right_side) = 0;
  virtual bool GetExtensionPicture(const std::string& series, std::string* extension) = 0;
  virtual bool GetModuleIOPoints(const std::string& series, const std::string& module,
                                 bool is_main, int* in_points, int* out_points) = 0;
  virtual bool GetFlashSizes(const std::string& series, int* ucode_len, int* sys_len,
                             int* db_len, int* db_src_len, int* pou_table_len, int* gvt_len,
                             int* save_elem_len) = 0;
  virtual bool GetDisplayPositions(const std::string& series, int* module_name_x,
                                   int* module_name_y, int* space_sys_text, int* sys_text_x,
                                   int* sys_text_y, int* sys_led_x, int* sys_led_y,
                                   int* sys_led_w, int* sys_led_h) = 0;
  virtual bool GetModuleSpecials(const std::string& series, bool* has_battery,
                                 bool* single_led_row) = 0;
  virtual bool IsSpecialModule(const std::string& series, const std::string& module,
                               bool* special) = 0;
  virtual bool GetExtendModuleNames(const std::string& series, CStringList* normal,
                                    CStringList* special) = 0;
  virtual bool GetMaxExtendModules(const std::string& series, int* max_modules) = 0;
  virtual bool GetSoftElementRanges(const std::string& series, CSoftElemRangeMap* ranges) = 0;
  // X and Y addresses are written in octal digits (177 is element 127).
  virtual bool IsSoftElementAddrValid(const std::string& series, const std::string& element,
                                      std::uint16_t address) = 0;
  virtual bool ModuleExists(const std::string& series, const std::string& module,
                            bool is_main) = 0;
  virtual bool GetModuleID(const std::string& series, int* module_id) = 0;

 protected:
  // Freed through Release(), never deleted by its users.
  ~IModuleDefSondrik() = default;
};

// Makes query objects from the layout library.
class CSondrikCreater {
 public:
  virtual ~CSondrikCreater() = default;
  // Loads the layout library at `path`, copies its document, unloads it and
  // returns a query object over the copy; null when the library cannot be
  // loaded, lacks the export or its document does not parse. Nothing stays
  // loaded in either case.
  IModuleDefSondrik* CreateModuleDefSondrik(const char* path);
};

/*
 * Answers each query by finding a section under Modules and then the series element in the parsed
 * document, and reading named children of that section through the mondrel helpers. Each operation
 * with outputs first checks them with allGiven and then holds mutex_ for the whole read. The
 * private helpers sectionNode, moduleNode and readSoftElementRanges never lock, because they run
 * under a caller's lock and std::mutex is not recursive. Module names leave here without
 * kModulePrefix and come back in with it prepended. Until LoadDocument succeeds, doc_ has no
 * children, so every lookup finds nothing and answers false.
 */
#include <optional>

#include "module_def_sondrik_impl.h"
#include "platform/text_encoding.h"
#include "xml_node_reading.h"

namespace {

using mondrel::childNamed;
using mondrel::readInt;
using mondrel::readInts;
using mondrel::readText;
using mondrel::readTexts;

// Module type codes begin with a digit, which an XML name cannot, so the
// document prefixes each module's element name with this.
constexpr std::string_view kModulePrefix = "PRE_";

// A name without the prefix comes back unchanged, so "PRE_ABC" gives "ABC" and "ABC" stays "ABC".
std::string withoutModulePrefix(std::string_view name) {
  if (name.starts_with(kModulePrefix)) {
    name.remove_prefix(kModulePrefix.size());
  }
  return std::string(name);
}

// Inputs and outputs are numbered in octal on the controller's terminals.
bool isOctalArea(const std::string& element) {
  // Lowercase names count too, so "x" and "X" both get the octal reading.
  return element == "X" || element == "x" || element == "Y" || element == "y";
}

// The element number that `address` stands for: X and Y addresses are read
// as octal digits (17 is element 15), and one holding an 8 or a 9 is none.
std::optional<unsigned> elementNumber(const std::string& element, std::uint16_t address) {
  // Every other area takes the address as its element number unchanged.
  if (!isOctalArea(element)) {
    return address;
  }
  unsigned number = 0;
  // Example: address 20 gives the digits '2' and '0', so 2*8+0 = 16. Address 18 stops at the '8'
  // with no number. to_string of an unsigned value yields only digits, so nothing below '0'
  // reaches the sum.
  for (const char digit : std::to_string(address)) {
    if (digit > '7') {
      return std::nullopt;
    }
    number = number * 8 + static_cast<unsigned>(digit - '0');
  }
  return number;
}

// Whether every output the caller passed is there: an operation given a
// null output answers false and writes nothing, not even the others.
template <typename... Outputs>
bool allGiven(Outputs*... outputs) {
  // This is a fold over &&, so one null among the nine outputs of GetDisplayPositions fails the
  // call before the lock is taken.
  return ((outputs != nullptr) && ...);
}

}  // namespace

bool CModuleDefSondrik::LoadDocument(std::string_view text) {
  // The document is stored in the encoding its declaration names (gb2312);
  // names and texts are handed out in UTF-8.
  const std::optional<std::string> utf8 = platform::xmlDocumentAsUtf8(text);
  if (!utf8) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // load_buffer copies the bytes it is given, so the converted string may be freed when this
  // returns.
  return static_cast<bool>(
      doc_.load_buffer(utf8->data(), utf8->size(), pugi::parse_default, pugi::encoding_utf8));
}

bool CModuleDefSondrik::Release() {
  // Nothing may touch a member after the delete; the return reads none. The interface destructor
  // is protected, so this is the only way users free the object.
  delete this;
  return true;
}

bool CModuleDefSondrik::GetSeriesNames(CStringList* names) {
  if (!allGiven(names)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // The list is cleared before the Modules lookup, so a document without Modules leaves names
  // empty and answers false.
  names->clear();
  const pugi::xml_node modules = childNamed(doc_, "Modules");
  if (!modules) {
    return false;
  }
  for (const pugi::xml_node series : modules.children()) {
    // Only element children are series names; comments and text between them are skipped. These
    // names keep no prefix.
    if (series.type() == pugi::node_element) {
      names->emplace_back(series.name());
    }
  }
  return true;
}

bool CModuleDefSondrik::GetMainModuleNames(const std::string& series, CStringList* names) {
  if (!allGiven(names)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  names->clear();
  const pugi::xml_node catalogue = sectionNode(series, "MainModule");
  if (!catalogue) {
    return false;
  }
  for (const pugi::xml_node module : catalogue.children()) {
    if (module.type() == pugi::node_element) {
      // The name goes out without the prefix, the form that moduleNode and ModuleExists accept
      // back.
      names->push_back(withoutModulePrefix(module.name()));
    }
  }
  return true;
}

bool CModuleDefSondrik::GetModulePictures(const std::string& series, std::string* left_side,
                                          std::string* sys_states, std::string* in_out_lamps,
                                          std::string* right_side) {
  if (!allGiven(left_side, sys_states, in_out_lamps, right_side)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // An unknown series gives an empty section, in which readTexts finds no child, so the answer is
  // false with nothing written. A section that lacks only RightSide still fills the first three
  // outputs.
  return readTexts(sectionNode(series, "Pictures"), {{"LeftSide", left_side},
                                                     {"SysStates", sys_states},
                                                     {"InOutLamps", in_out_lamps},
                                                     {"RightSide", right_side}});
}

bool CModuleDefSondrik::GetExtensionPicture(const std::string& series, std::string* extension) {
  if (!allGiven(extension)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  return readText(sectionNode(series, "Pictures"), "Extension", extension);
}

bool CModuleDefSondrik::GetModuleIOPoints(const std::string& series, const std::string& module,
                                          bool is_main, int* in_points, int* out_points) {
  if (!allGiven(in_points, out_points)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // is_main picks the catalogue, so a name present only among the extension modules is not found
  // with is_main true.
  return readInts(moduleNode(series, module, is_main),
                  {{"InPoint", in_points}, {"OutPoint", out_points}});
}

bool CModuleDefSondrik::GetFlashSizes(const std::string& series, int* ucode_len, int* sys_len,
                                      int* db_len, int* db_src_len, int* pou_table_len,
                                      int* gvt_len, int* save_elem_len) {
  if (!allGiven(ucode_len, sys_len, db_len, db_src_len, pou_table_len, gvt_len, save_elem_len)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  return readInts(sectionNode(series, "FlashSize"), {{"UCodeLen", ucode_len},
                                                     {"SysLen", sys_len},
                                                     {"DBLen", db_len},
                                                     {"DBSrcLen", db_src_len},
                                                     {"POUTableLen", pou_table_len},
                                                     {"GVTLen", gvt_len},
                                                     {"SaveElemLen", save_elem_len}});
}

bool CModuleDefSondrik::GetDisplayPositions(const std::string& series, int* module_name_x,
                                            int* module_name_y, int* space_sys_text,
                                            int* sys_text_x, int* sys_text_y, int* sys_led_x,
                                            int* sys_led_y, int* sys_led_w, int* sys_led_h) {
  if (!allGiven(module_name_x, module_name_y, space_sys_text, sys_text_x, sys_text_y, sys_led_x,
                sys_led_y, sys_led_w, sys_led_h)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  return readInts(sectionNode(series, "Positions"), {{"ModuleName_X", module_name_x},
                                                     {"ModuleName_Y", module_name_y},
                                                     {"Space_SysText", space_sys_text},
                                                     {"SysText_X", sys_text_x},
                                                     {"SysText_Y", sys_text_y},
                                                     {"SysLed_X", sys_led_x},
                                                     {"SysLed_Y", sys_led_y},
                                                     {"SysLed_W", sys_led_w},
                                                     {"SysLed_H", sys_led_h}});
}

bool CModuleDefSondrik::GetModuleSpecials(const std::string& series, bool* has_battery,
                                          bool* single_led_row) {
  if (!allGiven(has_battery, single_led_row)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  const pugi::xml_node specials = sectionNode(series, "Specials");
  int value = 0;
  // Any nonzero HasBatt, such as 2 or -1, counts as a battery.
  if (!readInt(specials, "HasBatt", &value)) {
    return false;
  }
  *has_battery = value != 0;
  // has_battery is already stored when LedRows turns out to be missing. Only a LedRows of exactly
  // 1 sets single_led_row, so 0 and 2 both give false.
  if (!readInt(specials, "LedRows", &value)) {
    return false;
  }
  *single_led_row = value == 1;
  return true;
}

bool CModuleDefSondrik::IsSpecialModule(const std::string& series, const std::string& module,
                                        bool* special) {
  if (!allGiven(special)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  int value = 0;
  // Only the extension-module catalogue is consulted, so a main module's name answers false.
  if (!readInt(moduleNode(series, module, false), "IsSpecModule", &value)) {
    return false;
  }
  *special = value != 0;
  return true;
}

bool CModuleDefSondrik::GetExtendModuleNames(const std::string& series, CStringList* normal,
                                             CStringList* special) {
  if (!allGiven(normal, special)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  normal->clear();
  special->clear();
  const pugi::xml_node catalogue = sectionNode(series, "ExtendModule");
  if (!catalogue) {
    return false;
  }
  for (const pugi::xml_node module : catalogue.children()) {
    if (module.type() != pugi::node_element) {
      continue;
    }
    int is_special = 0;
    // A module without IsSpecModule ends the call with false, and the modules before it stay
    // sorted into the two lists.
    if (!readInt(module, "IsSpecModule", &is_special)) {
      return false;
    }
    (is_special != 0 ? special : normal)->push_back(withoutModulePrefix(module.name()));
  }
  return true;
}

bool CModuleDefSondrik::GetMaxExtendModules(const std::string& series, int* max_modules) {
  if (!allGiven(max_modules)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // MaxExtNum lives in the Specials section beside HasBatt and LedRows, as does ModuleID below.
  return readInt(sectionNode(series, "Specials"), "MaxExtNum", max_modules);
}

bool CModuleDefSondrik::GetSoftElementRanges(const std::string& series, CSoftElemRangeMap* ranges) {
  if (!allGiven(ranges)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  // The helper does not lock; the lock taken here covers it.
  return readSoftElementRanges(series, ranges);
}

bool CModuleDefSondrik::IsSoftElementAddrValid(const std::string& series,
                                               const std::string& element, std::uint16_t address) {
  std::lock_guard lock(mutex_);
  CSoftElemRangeMap ranges;
  // The ranges are read from the document again on each call, so there is no cached copy to go
  // stale.
  if (!readSoftElementRanges(series, &ranges)) {
    return false;
  }
  const auto range = ranges.find(element);
  // The map lookup matches the element name exactly as the document spells it.
  if (range == ranges.end()) {
    return false;
  }
  const std::optional<unsigned> number = elementNumber(element, address);
  // Both bounds are inclusive. For an X range of 0 to 255, address 377 (element 255) passes and
  // 400 (element 256) fails.
  return number && range->second.StartAddr <= *number && *number <= range->second.EndAddr;
}

bool CModuleDefSondrik::ModuleExists(const std::string& series, const std::string& module,
                                     bool is_main) {
  std::lock_guard lock(mutex_);
  // There are no outputs, so there is no allGiven check; the answer is true exactly when the
  // module's element exists.
  return static_cast<bool>(moduleNode(series, module, is_main));
}

bool CModuleDefSondrik::GetModuleID(const std::string& series, int* module_id) {
  if (!allGiven(module_id)) {
    return false;
  }
  std::lock_guard lock(mutex_);
  return readInt(sectionNode(series, "Specials"), "ModuleID", module_id);
}

pugi::xml_node CModuleDefSondrik::sectionNode(const std::string& series,
                                              std::string_view name) const {
  // An empty link empties the rest, because childNamed finds nothing under an empty parent; a
  // missing Modules or series therefore yields an empty section.
  return childNamed(childNamed(childNamed(doc_, "Modules"), series), name);
}

pugi::xml_node CModuleDefSondrik::moduleNode(const std::string& series, const std::string& module,
                                             bool is_main) const {
  const pugi::xml_node catalogue = sectionNode(series, is_main ? "MainModule" : "ExtendModule");
  // The child must be named kModulePrefix followed by module, so "ABC" matches the element
  // "PRE_ABC".
  return childNamed(catalogue, kModulePrefix, module);
}

bool CModuleDefSondrik::readSoftElementRanges(const std::string& series,
                                              CSoftElemRangeMap* ranges) const {
  // The map is cleared first, so a series without a SoftElement section answers false with an
  // empty map.
  ranges->clear();
  const pugi::xml_node areas = sectionNode(series, "SoftElement");
  if (!areas) {
    return false;
  }
  // Each element child is one area, keyed by its name; a second area of the same name overwrites
  // the first.
  for (const pugi::xml_node area : areas.children()) {
    if (area.type() != pugi::node_element) {
      continue;
    }
    // When stored, a bound of 65536 becomes 0 and -1 becomes 65535.
    int start = 0;
    int end = 0;
    // Both bounds are required. On failure the areas read before this one stay in the map.
    if (!readInt(area, "StartAddr", &start) || !readInt(area, "EndAddr", &end)) {
      return false;
    }
    // A range keeps 16 bits of each bound, as the element memory does.
    (*ranges)[area.name()] = {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end)};
  }
  return true;
}

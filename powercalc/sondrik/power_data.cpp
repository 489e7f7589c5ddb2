/*
 * Wraps a parsed power-data XML document behind IDuvessaSondrik. CreateDuvessaSondrik converts the
 * text to UTF-8, parses it with pugixml and keeps it only when the root is Modules. Each query
 * walks the root's element children, matching a series by its name with the language suffix
 * stripped, then a module inside its MainModule or ExtendModule list by its name with the PRE_
 * prefix stripped. Supply figures are the texts of child elements, read as whole decimal integers.
 */
#include "power_data.h"

#include <charconv>
#include <optional>
#include <pugixml.hpp>
#include <string_view>

#include "platform/text_encoding.h"

namespace {

constexpr std::string_view kModulePrefix = "PRE_";
// A series element carries its language's suffix behind the series name.
constexpr std::string_view kSeriesSuffixes[] = {"-Series", "系列"};

std::string_view series_name(std::string_view element) {
  for (std::string_view suffix : kSeriesSuffixes) {
    // The name must be strictly longer than the suffix, so an element named exactly "-Series"
    // keeps its whole name rather than becoming empty.
    if (element.size() > suffix.size() && element.ends_with(suffix)) {
      return element.substr(0, element.size() - suffix.size());
    }
  }
  return element;
}

std::string_view module_name(std::string_view element) {
  // A name without the prefix is returned whole, although find_module accepts only prefixed names.
  return element.starts_with(kModulePrefix) ? element.substr(kModulePrefix.size()) : element;
}

// A whole decimal integer, blanks around it allowed.
bool parse_int(const char* text, int* value) {
  std::string_view s(text);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  if (s.empty()) return false;
  int parsed = 0;
  // from_chars accepts a leading minus, which lets a module report negative consumption; a value
  // outside int range or trailing text such as "12mA" fails, and then *value is not touched.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
  if (error != std::errc() || end != s.data() + s.size()) return false;
  *value = parsed;
  return true;
}

// Names from outside are compared child by child, never put into a query
// expression, so any text is safe and a missing one is simply not found.
class PowerData final : public IDuvessaSondrik {
 public:
  explicit PowerData(pugi::xml_document&& document) : document_(std::move(document)) {}

  // The object owns itself: with a protected destructor, callers free it only through Release and
  // must not use it afterwards.
  void Release() override { delete this; }

  bool GetSeriesNames(std::vector<std::string>* names) override {
    if (!names) return false;
    names->clear();
    for (pugi::xml_node series : root().children()) {
      if (series.type() == pugi::node_element) names->emplace_back(series_name(series.name()));
    }
    return true;
  }

  bool GetMainModuleNames(const std::string& series, std::vector<std::string>* names) override {
    // An unknown series yields an empty node, and child of an empty node is empty too, so the
    // check below catches both cases.
    const pugi::xml_node list = find_series(series).child("MainModule");
    if (!list || !names) return false;
    names->clear();
    for (pugi::xml_node module : list.children()) {
      if (module.type() == pugi::node_element) names->emplace_back(module_name(module.name()));
    }
    return true;
  }

  bool GetExtendModuleList(const std::string& series, std::string* text) override {
    const pugi::xml_node list = find_series(series).child("ExtendModule");
    if (!list || !text) return false;
    text->clear();
    for (pugi::xml_node module : list.children()) {
      if (module.type() != pugi::node_element) continue;
      // Separators go only between names, e.g. "A|B|C"; a list without elements gives an empty
      // string and still returns true.
      if (!text->empty()) text->push_back('|');
      text->append(module_name(module.name()));
    }
    return true;
  }

  bool GetModuleSupply(bool isMain, const std::string& series, const std::string& module, int* gnd5V,
                       int* gnd24V, int* com24V, int* power) override {
    const pugi::xml_node list = find_series(series).child(isMain ? "MainModule" : "ExtendModule");
    const pugi::xml_node entry = find_module(list, module);
    if (!entry) return false;
    // Values are gathered first and written out only after every parse has succeeded, so a failing
    // module leaves the outputs as they were.
    int values[4] = {};
    if (!parse_int(entry.child_value("GND_5V"), &values[0]) ||
        !parse_int(entry.child_value("GND_24V"), &values[1]) ||
        !parse_int(entry.child_value("COM_24V"), &values[2])) {
      return false;
    }
    // Power is required only for a main module; an extension module without it still succeeds.
    if (isMain && !parse_int(entry.child_value("Power"), &values[3])) return false;
    if (gnd5V) *gnd5V = values[0];
    if (gnd24V) *gnd24V = values[1];
    if (com24V) *com24V = values[2];
    if (power && isMain) *power = values[3];
    return true;
  }

 private:
  pugi::xml_node root() const { return document_.document_element(); }

  pugi::xml_node find_series(const std::string& series) const {
    for (pugi::xml_node node : root().children()) {
      // If two elements strip to the same series name, the first one in document order wins.
      if (node.type() == pugi::node_element && series_name(node.name()) == series) return node;
    }
    return {};
  }

  static pugi::xml_node find_module(pugi::xml_node list, const std::string& module) {
    for (pugi::xml_node node : list.children()) {
      if (node.type() != pugi::node_element) continue;
      const std::string_view name = node.name();
      if (name.starts_with(kModulePrefix) && module_name(name) == module) return node;
    }
    return {};
  }

  pugi::xml_document document_;
};

}  // namespace

IDuvessaSondrik* ISondrikCreater::CreateDuvessaSondrik(const char* text) {
  if (!text) return nullptr;
  // The document is stored in the encoding its declaration names (gb2312);
  // names are handed out in UTF-8.
  const std::optional<std::string> utf8 = platform::xmlDocumentAsUtf8(text);
  if (!utf8) return nullptr;
  pugi::xml_document document;
  if (!document.load_buffer(utf8->data(), utf8->size(), pugi::parse_default, pugi::encoding_utf8)) {
    return nullptr;
  }
  if (std::string_view(document.document_element().name()) != "Modules") return nullptr;
  return new PowerData(std::move(document));
}

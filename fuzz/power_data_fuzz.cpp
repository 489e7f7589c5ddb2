// The power-data query object fed with arbitrary documents: every operation
// is asked about every name the document gives and about a few it does not,
// and the budget is computed from what comes back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "power_budget.h"
#include "sondrik/power_data.h"

namespace {

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> names;
  std::string name;
  for (char c : list) {
    if (c == '|') {
      names.push_back(name);
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  // The last name is pushed even when empty, so the result is never empty: "" gives one empty
  // name, and "a||b" gives "a", "", "b".
  names.push_back(name);
  return names;
}

std::optional<power_budget::Supply> supply(IDuvessaSondrik& query, bool is_main,
                                           const std::string& series, const std::string& module) {
  power_budget::Supply s;
  // Returns nullopt when the query reports failure; otherwise the Supply holds the four values the
  // query wrote.
  if (!query.GetModuleSupply(is_main, series, module, &s.gnd5v, &s.gnd24v, &s.com24v, &s.power)) {
    return std::nullopt;
  }
  return s;
}

void ask_about_series(IDuvessaSondrik& query, const std::string& series) {
  std::vector<std::string> mains;
  std::string list;
  query.GetMainModuleNames(series, &mains);
  query.GetExtendModuleList(series, &list);
  // The empty name makes every series also be asked about a main module it does not name.
  mains.push_back("");
  const std::vector<std::string> extensions = split(list);
  std::vector<std::optional<power_budget::Supply>> rows;
  for (const std::string& extension : extensions) {
    // Caps the extension rows at 32; a row for a name the query rejects stays an empty optional
    // rather than being dropped.
    if (rows.size() == 32) break;
    rows.push_back(supply(query, false, series, extension));
  }
  for (const std::string& main : mains) {
    // Every main name is paired with the same rows; a failed lookup becomes a default-constructed
    // Supply.
    power_budget::compute(supply(query, true, series, main).value_or(power_budget::Supply{}), rows);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IDuvessaSondrik* query = ISondrikCreater().CreateDuvessaSondrik(text.c_str());
  if (!query) return 0;
  std::vector<std::string> series;
  query->GetSeriesNames(&series);
  // Besides the named series: the empty name, "RV30", and up to the first 16 input bytes as a
  // name.
  series.push_back("");
  series.push_back("RV30");
  series.push_back(text.substr(0, 16));
  for (const std::string& name : series) ask_about_series(*query, name);
  query->Release();
  return 0;
}

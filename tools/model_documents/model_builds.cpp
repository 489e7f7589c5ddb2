/*
 * Provides the fixed description of each of the five builds and two lookups into it. The table is
 * built once on first use, and its element lists come from elements(), with RV30B using the
 * shorter small_elements(). find_build searches that table by library name and returns a pointer
 * into it, which stays valid for the life of the program. feature_column maps a model to its
 * column in the feature table.
 */
#include "model_builds.h"

namespace {

// Ranges come in a fixed order: X, Y, M, LM, SM, S, T, C, D, DD, then R and RR only when
// file_registers is set, then Z, V and SD. X and Y share one end and are numbered in octal; the D,
// DD, LM, Z and V ends are the same for every build.
std::vector<ElementRange> elements(int xy, int m, int sm, int s, int t, int c, int sd,
                                   bool file_registers) {
  std::vector<ElementRange> list = {
      {"X", xy, 8},   {"Y", xy, 8},    {"M", m, 10},     {"LM", 63, 10}, {"SM", sm, 10},
      {"S", s, 10},   {"T", t, 10},    {"C", c, 10},     {"D", 7999, 10}, {"DD", 7998, 10},
  };
  if (file_registers) {
    list.push_back({"R", 32767, 10});
    list.push_back({"RR", 32766, 10});
  }
  list.push_back({"Z", 15, 10});
  list.push_back({"V", 63, 10});
  list.push_back({"SD", sd, 10});
  return list;
}

// Same ranges as elements() with no file registers, then D and DD are cut to 3999 and 3998 in
// place.
std::vector<ElementRange> small_elements() {
  std::vector<ElementRange> list = elements(63, 1023, 255, 511, 255, 255, 255, false);
  for (ElementRange& range : list) {
    if (range.name == "D") range.end = 3999;
    if (range.name == "DD") range.end = 3998;
  }
  return list;
}

}  // namespace

const std::vector<ModelBuild>& model_builds() {
  // A function-local static, so the table is built on the first call only. Capacities follow the
  // header's order, and Dbs is nonzero only for RV50. RV30W's library name is "RV30K" while its
  // identifier is "RV30W".
  static const std::vector<ModelBuild> builds = {
      {Model::kRV30, "RV30", "RV30", "1410QXA",
       {16384, 5120, 9216, 4000, 4096, 4096, 0},
       elements(127, 2047, 255, 1023, 255, 255, 255, false), 40, 9, 9, false},
      {Model::kRV30B, "RV30B", "RV30B", "1006QXB",
       {6144, 5120, 9216, 4000, 4096, 4096, 0}, small_elements(), 40, 0, 0, false},
      {Model::kRV50T, "RV50T", "RV50T", "3232QXT",
       {32000, 5120, 65536, 40768, 4096, 40960, 0},
       elements(255, 10239, 511, 4095, 511, 306, 511, true), 60, 12, 12, true},
      {Model::kRV50, "RV50", "RV50", "3232QXA",
       {12000, 7168, 11264, 5000, 8192, 12288, 24576},
       elements(255, 1999, 511, 991, 255, 255, 511, false), 50, 16, 14, true},
      {Model::kRV30W, "RV30K", "RV30W", "1410QXA",
       {16384, 5120, 9216, 4000, 4096, 4096, 0},
       elements(127, 2047, 511, 1023, 255, 306, 511, false), 40, 10, 10, true},
  };
  return builds;
}

// Linear search that returns the first build whose library matches, or null. For example, "RV30W"
// finds nothing, because that build's library is "RV30K".
const ModelBuild* find_build(std::string_view library) {
  for (const ModelBuild& build : model_builds()) {
    if (build.library == library) return &build;
  }
  return nullptr;
}

// Every enumerator has a case; the final return is reached only for a value outside them.
int feature_column(Model model) {
  switch (model) {
    case Model::kRV30: return 0;
    case Model::kRV30B: return 1;
    case Model::kRV50T: return 2;
    case Model::kRV50: return 3;
    case Model::kRV30W: return 4;
  }
  return 0;
}

#pragma once

#include <array>
#include <string_view>
#include <vector>

// What distinguishes the five builds of the model library: identifier texts,
// capacities, element ranges, feature values and which instructions,
// interrupts, error codes and special modules their documents list.
enum class Model { kRV30, kRV30B, kRV50T, kRV50, kRV30W };

struct ElementRange {
  std::string_view name;
  int end;
  int number_system;  // 8: written in octal
};

struct ModelBuild {
  Model model;
  std::string_view library;      // the library's name
  std::string_view identifier;   // MODULE_IDENTIFIER text
  std::string_view default_main_module;
  std::array<int, 7> capacities;  // Ucd, Sbk, Dbk, DbkWordCount, Pou, Gvt, Dbs
  std::vector<ElementRange> elements;
  int interrupts;  // entries of the interrupt table
  int special_modules_en;
  int special_modules_zh;
  bool sm_pages;  // PhaseDiv also gives the pages of SM
};

const std::vector<ModelBuild>& model_builds();
const ModelBuild* find_build(std::string_view library);

// Column of a build in the feature table (RV30, RV30B, RV50T, RV50, RV30W).
int feature_column(Model model);

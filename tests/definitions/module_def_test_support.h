/*
 * Gives tests a query object over a layout document at a given path, or over the shipped one, in a
 * pointer that calls Release when it goes out of scope.
 */
#pragma once

#include <memory>

#include "mondrel/module_def_sondrik.h"

namespace definitions_test {

// Query objects are freed through Release, never deleted.
struct ReleaseModuleDef {
  void operator()(IModuleDefSondrik* module_def) const { module_def->Release(); }
};
using ModuleDefPtr = std::unique_ptr<IModuleDefSondrik, ReleaseModuleDef>;

inline ModuleDefPtr createModuleDef(const char* path) {
  CSondrikCreater creater;
  return ModuleDefPtr(creater.CreateModuleDefSondrik(path));
}

inline ModuleDefPtr createShippedModuleDef() { return createModuleDef(RV_SKELDA_PATH); }

}  // namespace definitions_test

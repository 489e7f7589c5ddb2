/*
 * Builds the states of a project's modules from the definitions: the main module in every case,
 * and for each slot either an extension state or null. The vector keeps one entry per slot, in
 * order, so its positions match the project's slot names.
 */
#include "host/project_modules.h"

#include "mondrel/module_def_sondrik.h"

namespace {

std::unique_ptr<ExtendModuleState> loadExtension(IModuleDefSondrik& query,
                                                 const std::string& series,
                                                 const std::string& name) {
  // An empty name skips the lookup; described() alone then decides whether the slot keeps a state.
  if (!name.empty() && !query.ModuleExists(series, name, false)) return nullptr;
  auto state = std::make_unique<ExtendModuleState>(series, name);
  state->Load(&query);
  // A module the series lists but cannot picture is shown no more than an
  // unknown one.
  if (!state->described()) return nullptr;
  return state;
}

}  // namespace

ProjectModules loadProjectModules(IModuleDefSondrik& query, const std::string& series,
                                  const std::string& main, const std::vector<std::string>& slots) {
  ProjectModules modules;
  modules.main = std::make_unique<MainModuleState>(series, main);
  modules.main->Load(&query);
  modules.extensions.reserve(slots.size());
  for (const std::string& name : slots) {
    modules.extensions.push_back(loadExtension(query, series, name));
  }
  return modules;
}

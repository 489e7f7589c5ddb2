#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/extend_module_state.h"
#include "host/main_module_state.h"

class IModuleDefSondrik;

// A project's controller as both programs simulate it: the states of its
// main module and of its extension slots, loaded from the definitions.
struct ProjectModules {
  // Always there. A name that the definitions do not describe as one of
  // the series' main modules gets no pictures and no points (described()
  // is false): no picture can show it (61449).
  std::unique_ptr<MainModuleState> main;
  // One per slot, left to right; a free slot's state has an empty name.
  // Null where the definitions describe no extension module of the series
  // by the slot's name: no picture can show it (61449) and it has no
  // points, so the simulation runs without it. The project keeps the name.
  std::vector<std::unique_ptr<ExtendModuleState>> extensions;
};

// The states of the modules a project names: its series, main module and
// extension slots. A slot's name is looked up before a state copies it, so
// a name that is no module (one from a project file may be as long as the
// file) costs no memory of its own.
ProjectModules loadProjectModules(IModuleDefSondrik& query, const std::string& series,
                                  const std::string& main, const std::vector<std::string>& slots);

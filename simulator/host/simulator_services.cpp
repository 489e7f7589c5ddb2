/*
 * Serves the installed services through one process-wide pointer, else a default instance that
 * reports nothing.
 */
#include "host/simulator_services.h"

namespace {

SimulatorServices& defaultServices() {
  static SimulatorServices none;
  return none;
}

SimulatorServices* g_installed = nullptr;

}  // namespace

SimulatorServices& SimulatorServices::instance() {
  return g_installed != nullptr ? *g_installed : defaultServices();
}

SimulatorServices* SimulatorServices::install(SimulatorServices* services) {
  // Returned so a caller can restore it later.
  SimulatorServices* previous = g_installed;
  g_installed = services;
  return previous;
}

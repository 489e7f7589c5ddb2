#pragma once

#include <string>

class IModuleDefSondrik;

// What the module pictures and dialogs take from the application: the query
// object, the open project's series and the engine's input interrupt. The
// application installs its own; until then there is no query object, no
// series and no engine. Tests install a stand-in with ScopedSimulatorServices.
class SimulatorServices {
 public:
  virtual ~SimulatorServices() = default;

  // The module-definition query object; null when there is none.
  virtual IModuleDefSondrik* GetSondrik() { return nullptr; }
  // The open project's series name; empty without a project.
  virtual std::string GetSeries() { return {}; }
  // True while the application has an engine.
  virtual bool HasEngine() { return false; }
  // Forwards a main-module switch of X0..X7 to the engine's input
  // interrupts; called only when HasEngine().
  virtual void Input_Intr(unsigned short /*input*/, int /*level*/) {}

  // The services in use; never null.
  static SimulatorServices& instance();
  // Installs `services` (borrowed) and returns the ones it replaces; null
  // restores the default.
  static SimulatorServices* install(SimulatorServices* services);
};

class ScopedSimulatorServices {
 public:
  explicit ScopedSimulatorServices(SimulatorServices& services)
      : previous_(SimulatorServices::install(&services)) {}
  ~ScopedSimulatorServices() { SimulatorServices::install(previous_); }
  ScopedSimulatorServices(const ScopedSimulatorServices&) = delete;
  ScopedSimulatorServices& operator=(const ScopedSimulatorServices&) = delete;

 private:
  SimulatorServices* previous_;
};

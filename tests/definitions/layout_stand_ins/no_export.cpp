// A library that loads but does not export ReadModuleDefine.
extern "C" __attribute__((visibility("default"))) const char* ReadSomethingElse() {
  return "<Modules/>";
}

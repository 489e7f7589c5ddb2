// A layout library whose document is missing.
extern "C" __attribute__((visibility("default"))) const char* ReadModuleDefine() { return nullptr; }

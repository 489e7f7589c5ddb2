// A layout library whose document is not well-formed XML.
extern "C" __attribute__((visibility("default"))) const char* ReadModuleDefine() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Modules><RV30></Modules>\n";
}

// A layout library whose document names a series, modules and pictures in
// Chinese, stored in the encoding the build chooses: gb2312, as the shipped
// document declares, or UTF-8.
#ifdef RV_LAYOUT_GB2312
#define RV_ENCODING "gb2312"
#define RV_SERIES "\xCF\xB5\xC1\xD0"          // "系列"
#define RV_LEFT "\xD7\xF3\xB2\xE0"            // "左侧"
#define RV_MODULE "\xD6\xF7\xC4\xA3\xBF\xE9"  // "主模块"
#else
#define RV_ENCODING "UTF-8"
#define RV_SERIES "\xE7\xB3\xBB\xE5\x88\x97"
#define RV_LEFT "\xE5\xB7\xA6\xE4\xBE\xA7"
#define RV_MODULE "\xE4\xB8\xBB\xE6\xA8\xA1\xE5\x9D\x97"
#endif

extern "C" __attribute__((visibility("default"))) const char* ReadModuleDefine() {
  return "<?xml version=\"1.0\" encoding=\"" RV_ENCODING
         "\"?>\n"
         "<!-- " RV_SERIES
         " -->\n"
         "<Modules>\n"
         "  <RV30" RV_SERIES
         ">\n"
         "    <Pictures><LeftSide>" RV_LEFT
         "</LeftSide><SysStates>S</SysStates>"
         "<InOutLamps>L</InOutLamps><RightSide>R</RightSide><Extension>" RV_LEFT
         "E</Extension>"
         "</Pictures>\n"
         "    <Specials><ModuleID>110</ModuleID><HasBatt>0</HasBatt><LedRows>1</LedRows>"
         "<MaxExtNum>4</MaxExtNum></Specials>\n"
         "    <SoftElement><X><StartAddr>0</StartAddr><EndAddr>127</EndAddr></X></SoftElement>\n"
         "    <MainModule><PRE_1410" RV_MODULE
         "><InPoint>14</InPoint><OutPoint>10</OutPoint>"
         "</PRE_1410" RV_MODULE
         "></MainModule>\n"
         "    <ExtendModule><PRE_0808" RV_MODULE
         "><IsSpecModule>1</IsSpecModule><InPoint>8</InPoint>"
         "<OutPoint>8</OutPoint></PRE_0808" RV_MODULE
         "></ExtendModule>\n"
         "  </RV30" RV_SERIES
         ">\n"
         "</Modules>\n";
}

// The hardware configuration document of a build: capacities, element
// ranges, program limits, read-only elements, register ranges, the
// interrupt table, run-information codes and feature values.
#include <algorithm>
#include <string>

#include "documents.h"
#include "tarvex/special_elements.h"

namespace {

struct RunError {
  int code;
  int level;  // 0 normal, 1 system error, 2 execution error, 3 execution error with blanks
  Text desc;
};

constexpr Text kLevels[] = {
    {"normal", "正常"},
    {"system error", "系统错误"},
    {"execution error", "执行错误"},
    {" execution error ", " 执行错误 "},
};

// Every run-information code any build knows, in code order.
const RunError kRunErrors[] = {
    {0, 0, {"system normal, no error", "系统正常，无错误"}},
    {10, 1, {"SRAM Error", "SRAM错误"}},
    {11, 1, {"FLASH Error", "FLASH错误"}},
    {12, 1, {"Communication Port Error", "通讯口错误"}},
    {13, 1, {"Real-time Clock Error", "实时时钟错误"}},
    {14, 1, {"I2C Error", "I2C错误"}},
    {20, 1, {"serious I/O error (cannot addressing zero)", "严重I/O错误（无法寻址零）"}},
    {21, 1, {"extend I/O serious error", "扩展I/O严重错误"}},
    {22, 1, {"Special Module Severe Error", "特殊模块严重错误"}},
    {23, 1, {"real time clock error refreshing", "实时时钟刷新错误"}},
    {24, 1, {"EEPROM Read and Write Operation Error", "EEPROM读写操作错误"}},
    {25, 1, {"Local Analog Value Error", "本体模拟量错误"}},
    {26, 1, {"Special module configuration error", "特殊模块配置错误"}},
    {40, 1, {"user program file error", "用户程序文件错误"}},
    {41, 1, {"system configuration file error", "系统配置文件错误"}},
    {42, 1, {"data block file error", "数据块文件错误"}},
    {43, 1, {"battery backup data loss error", "电池后备数据丢失错误"}},
    {44, 1, {"forced list loss error", "强制表丢失错误"}},
    {45, 1, {"user info file loss error", "用户信息文件丢失错误"}},
    {60, 2, {"user program compilation error", "用户程序编译错误"}},
    {61, 3, {"user program operation overtime error", "用户程序运行超时错误"}},
    {62, 2, {"illegal user program instruction execution error", "执行非法用户程序指令错误"}},
    {63, 2, {"illegal element type of instruciton operand", "指令操作数元件类型非法"}},
    {64, 2, {"illegal instruction operand value", "指令操作数数值非法"}},
    {65, 2, {"outside instruction element range", "超出指令元件范围"}},
    {66, 2, {"subprogram stack overflow", "子程序栈溢出"}},
    {67, 2, {"user interrupt request queue overflow", "用户中断请求队列溢出"}},
    {68, 2, {"illegal label jump or subprogram call", "非法标号跳转或子程序调用"}},
    {69, 2, {"divided by 0 error", "除数为0错误"}},
    {70, 2, {"PUSH operation stack overflow", "PUSH操作栈溢出"}},
    {72, 2, {"undefined user subprogram or interrupt subprogram", "未定义的用户子程序或中断子程序"}},
    {73, 2, {"communication instruction parameter error", "通讯指令参数错误"}},
    {74, 2, {"positioning instruction parameter error", "定位指令参数错误"}},
    {75, 2, {" cannot set real time clock time correctly using TWR", " 使用TWR无法正确设置实时时钟时间"}},
    {76, 2, {"TWR cannot set correct time for Real-time Clock", "TWR无法为实时时钟设置正确时间"}},
    {77, 2, {"The 3rd parameter of PLSR instruction isn't reasonable by constant scanning",
             "恒定扫描时PLSR指令的第3个参数不合理"}},
    {78, 2, {"pulse output parameter error", "脉冲输出参数错误"}},
    {79, 2, {"ABS Data Read Timeout", "ABS数据读取超时"}},
    {80, 2, {"ABS Data Read and Check Error", "ABS数据读取校验错误"}},
    {81, 2, {"special module access error", "特殊模块访问错误"}},
    {82, 2, {"file register access error", "文件寄存器访问错误"}},
    {83, 2, {"string operation error", "字符串操作错误"}},
};

// Which codes a build lists: the RV30 family the base set; RV50 without
// 10-14 and 25, with 73, 74, 78 and 81; RV50T without 14 and 25, with 73,
// 74, 78, 81, 82 and 83.
bool lists_run_error(Model model, int code) {
  const bool rv30_set = code <= 80 && code != 73 && code != 74 && code != 78;
  switch (model) {
    case Model::kRV30:
    case Model::kRV30B:
    case Model::kRV30W:
      return rv30_set;
    case Model::kRV50:
      return (rv30_set && !(code >= 10 && code <= 14) && code != 25) || code == 73 || code == 74 ||
             code == 78 || code == 81;
    case Model::kRV50T:
      return (rv30_set && code != 14 && code != 25) || code == 73 || code == 74 || code == 78 ||
             code >= 81;
  }
  return false;
}

struct Feature {
  std::string_view name;
  std::array<int, 5> values;  // RV30, RV30B, RV50T, RV50, RV30W
};

const Feature kFeatures[] = {
    {"BatterySupport", {0, 0, 1, 1, 1}},    {"FreeHighLowByte", {1, 1, 0, 0, 1}},
    {"ModbusASC", {0, 0, 1, 1, 0}},         {"DBSSupport", {0, 0, 0, 1, 0}},
    {"InOutOnline", {1, 1, 1, 0, 1}},       {"NeedSolidity", {1, 1, 1, 0, 1}},
    {"SpecModSupport", {1, 0, 1, 1, 1}},    {"MaxModalCount", {7, 4, 8, 8, 7}},
    {"IntPriSupport", {1, 1, 1, 1, 1}},     {"FilterMode", {1, 1, 4, 2, 1}},
    {"SaveAreaMode", {1, 3, 5, 2, 6}},      {"EmrbusSupport", {1, 0, 1, 1, 1}},
    {"CryptSupport", {1, 1, 1, 1, 1}},      {"POUCompress", {1, 1, 1, 1, 1}},
    {"DBCompress", {1, 1, 1, 1, 1}},        {"FormatForbid", {1, 1, 1, 1, 1}},
    {"UploadForbid", {1, 1, 1, 1, 1}},      {"SupportedGuide", {3, 1, 7, 3, 3}},
    {"CommCount", {2, 1, 3, 3, 3}},         {"MDILibSupp", {1, 0, 1, 1, 1}},
    {"SaveGroupNum", {2, 1, 2, 2, 2}},      {"CommModalSupport", {1, 0, 1, 1, 1}},
    {"EROMLowLimit", {6000, 6000, 6000, 5000, 6000}},
    {"MDIConfigSupport", {1, 0, 1, 1, 1}},  {"DispBatteryInfo", {0, 0, 1, 1, 1}},
    {"DispCOM1Info", {1, 0, 1, 1, 1}},      {"Support485Modal", {0, 0, 1, 1, 0}},
    {"SupportCanOpenModal", {0, 0, 0, 1, 0}}, {"Comm0SupportModbusM", {0, 0, 0, 0, 0}},
    {"SelfHasCom2", {0, 0, 1, 0, 1}},       {"InputPoint0to17", {1, 1, 1, 1, 1}},
    {"MenuEVCUPRG", {0, 0, 0, 0, 0}},       {"GraphicMonitor", {0, 0, 0, 0, 0}},
    {"HighSpeedModbus", {0, 0, 1, 0, 1}},   {"SupportETC", {1, 0, 0, 1, 1}},
    {"ModbusSupport0", {0, 0, 0, 1, 0}},    {"Com0SupportCPPP", {1, 1, 1, 1, 1}},
    {"LimitY0Y1High", {1, 1, 0, 1, 0}},     {"MODRWNolySurport1", {1, 1, 0, 0, 0}},
};

struct Interrupt {
  bool in_use;
  int priority;
  std::string en;
  std::string zh;
};

// The interrupt numbers the engine uses (0-39), then the further sources of
// the larger models.
Interrupt interrupt(int n) {
  const std::string num = std::to_string(n);
  auto used = [](int priority, std::string en, std::string zh) {
    return Interrupt{true, priority, std::move(en), std::move(zh)};
  };
  if (n <= 7) {
    const std::string x = "X" + std::to_string(n);
    return used(0, "input " + x + " rising edge", "输入" + x + "上升沿");
  }
  if (n >= 10 && n <= 17) {
    const std::string x = "X" + std::to_string(n - 10);
    return used(0, "input " + x + " falling edge", "输入" + x + "下降沿");
  }
  if (n == 18 || n == 19) {
    const std::string y = "Y" + std::to_string(n - 18);
    return used(1, "pulse output " + y + " complete", "脉冲输出" + y + "完成");
  }
  if (n >= 20 && n <= 25) {
    const std::string k = std::to_string(n - 20);
    return used(0, "high-speed counter interrupt " + k, "高速计数器中断" + k);
  }
  if (n >= 26 && n <= 28) {
    const std::string k = std::to_string(n - 26);
    return used(0, "timed interrupt " + k, "定时中断" + k);
  }
  if (n == 29) return used(1, "power failure", "掉电");
  if (n >= 30 && n <= 37) {
    static const Text kEvents[] = {{"character sent", "字符发送"},
                                   {"character received", "字符接收"},
                                   {"frame sent", "帧发送"},
                                   {"frame received", "帧接收"}};
    const int port = (n - 30) / 4;
    const Text& event = kEvents[(n - 30) % 4];
    return used(1, "communication port " + std::to_string(port) + " " + std::string(event.en),
                "通讯口" + std::to_string(port) + std::string(event.zh));
  }
  if (n >= 40 && n <= 43) {
    static const Text kEvents[] = {{"character sent", "字符发送"},
                                   {"character received", "字符接收"},
                                   {"frame sent", "帧发送"},
                                   {"frame received", "帧接收"}};
    const Text& event = kEvents[n - 40];
    return used(1, "communication port 2 " + std::string(event.en), "通讯口2" + std::string(event.zh));
  }
  if (n >= 44 && n <= 49) {
    const std::string k = std::to_string(n - 38);
    return used(0, "high-speed counter interrupt " + k, "高速计数器中断" + k);
  }
  return Interrupt{false, 255, "reserved", "保留"};
}

void soft_elements(XmlText& xml, const ModelBuild& build) {
  xml.open("SoftElement");
  for (const ElementRange& range : build.elements) {
    xml.open(range.name);
    xml.leaf("StartAddr", 0);
    xml.leaf("EndAddr", range.end);
    xml.leaf("NumberSystem", range.number_system);
    xml.close(range.name);
  }
  xml.close("SoftElement");
}

void program_limits(XmlText& xml) {
  xml.open("ProgLimit");
  xml.leaf("MaxSubProg", 64);
  xml.leaf("MaxSubProgPar", 16);
  xml.leaf("MaxCallDepth", 6);
  xml.leaf("MaxForDepth", 8);
  xml.leaf("MaxProgLbl", 128);
  xml.leaf("MaxEnEu", 1000);
  xml.leaf("MaxHcnt", 255);
  xml.leaf("MaxFGen", 100);
  xml.leaf("MaxERom", 16);
  xml.leaf("MaxModbusIns", 128);
  xml.close("ProgLimit");
}

// The engine's fixed special relays and registers are SM0-SM255 and
// SD0-SD255. Of these a program sets the ones below; every other one is the
// system's (the engine writes it, or keeps it for itself), so a program may
// not write it. Numbers above the fixed block are not special to the engine.
constexpr int kFixedSpecialElements = 256;

struct NumberRange {
  int first;
  int last;
};

using namespace special_elements;

// The engine's relays and registers come from its memory map; the counters'
// direction relays are numbered after the counters they steer.
constexpr NumberRange kProgramRelays[] = {
    {SM_INPUT_INTR_FIRST, SM_INPUT_INTR_LAST},            // input interrupt enables of X0-X7
    {SM_COMPARE_INTERRUPTS, SM_COMPARE_INTERRUPTS},       // high-speed compare interrupts enabled
    {SM_TIMED_INTR_FIRST, SM_TIMED_INTR_LAST},            // timed interrupt enables
    {SM_PULSE_STOP_REQUEST, SM_PULSE_STOP_REQUEST_LAST},  // stop requests of Y0 and Y1
    // inputs seen on: the engine sets them, the program clears them
    {SM_EDGE_SEEN_FIRST, SM_EDGE_SEEN_LAST},
    {SM_CARRY, SM_CARRY},  // carry: the rotations through it take it in as their extra bit
    {SM_CHAR_PER_WORD, SM_CHAR_PER_WORD},        // character mode of the ASCII conversions
    {SM_KEPT_FOR_PROGRAM, SM_KEPT_FOR_PROGRAM},  // kept through every initialisation
    // counting direction of the 32-bit counters C200-C235
    {SM_COUNT_DIRECTION_32_FIRST, SM_COUNT_DIRECTION_32_LAST},
    // counting direction of the one-input high-speed counters
    {SM_COUNT_DIRECTION_ONE_INPUT_FIRST, SM_COUNT_DIRECTION_ONE_INPUT_LAST},
};

constexpr NumberRange kProgramRegisters[] = {
    {SD_TIMED_INTR_FIRST, SD_TIMED_INTR_LAST},  // periods of the timed interrupts
    // start frequency, highest frequency (two words) and ramp time of PLS
    {SD_PULSE_START_HZ, SD_PULSE_RAMP_MS},
};

template <std::size_t N>
bool set_by_program(const NumberRange (&ranges)[N], int n) {
  for (const NumberRange& range : ranges) {
    if (n >= range.first && n <= range.last) return true;
  }
  return false;
}

int area_size(const ModelBuild& build, std::string_view area) {
  for (const ElementRange& range : build.elements) {
    if (range.name == area) return range.end + 1;
  }
  return 0;
}

void read_only_elements(XmlText& xml, const ModelBuild& build) {
  xml.open("ReadOnlyElement");
  const auto list = [&](std::string_view area, const auto& program_set) {
    const int count = std::min(kFixedSpecialElements, area_size(build, area));
    for (int n = 0; n < count; ++n) {
      if (!set_by_program(program_set, n)) xml.leaf(std::string(area) + std::to_string(n), "");
    }
  };
  list("SM", kProgramRelays);
  list("SD", kProgramRegisters);
  xml.close("ReadOnlyElement");
}

// The values a program may write into special registers. A 32-bit value in
// two registers has one range, under its first (high-half) register.
void register_ranges(XmlText& xml) {
  const auto range = [&xml](unsigned reg, int low, int high) {
    const std::string name = "SD" + std::to_string(reg);
    xml.open(name);
    xml.leaf("LowBound", low);
    xml.leaf("HighBound", high);
    xml.close(name);
  };
  xml.open("SpecRegisterRange");
  for (unsigned reg = SD_TIMED_INTR_FIRST; reg <= SD_TIMED_INTR_LAST; ++reg) range(reg, 1, 32767);
  // PLS keeps its parameters within these while it runs: the start
  // frequency at most a tenth of the highest one, the highest frequency
  // SD85:SD86 within 10-100000 Hz, the ramp time within 50-5000 ms.
  range(SD_PULSE_START_HZ, 10, 10000);
  range(SD_PULSE_MAX_HZ_HIGH, 10, 100000);
  range(SD_PULSE_RAMP_MS, 50, 5000);
  xml.close("SpecRegisterRange");
}

void interrupt_table(XmlText& xml, const ModelBuild& build, DocLanguage language) {
  xml.open("IntTable");
  xml.leaf("HasPriority", 1);
  for (int n = 0; n < build.interrupts; ++n) {
    const Interrupt entry = interrupt(n);
    xml.open("Int", "id=\"" + std::to_string(n) + "\"");
    xml.leaf("InUse", entry.in_use ? 1 : 0);
    xml.leaf("Priority", entry.priority);
    xml.leaf("Description", language == DocLanguage::kChinese ? entry.zh : entry.en);
    xml.close("Int");
  }
  xml.close("IntTable");
}

void run_info_codes(XmlText& xml, const ModelBuild& build, DocLanguage language) {
  xml.open("GcmRunInfoCode");
  xml.open("RunError");
  for (const RunError& error : kRunErrors) {
    if (!lists_run_error(build.model, error.code)) continue;
    const std::string name = "ID_" + std::to_string(error.code);
    xml.open(name);
    xml.leaf("level", kLevels[error.level].in(language));
    xml.leaf("desc", error.desc.in(language));
    xml.close(name);
  }
  xml.close("RunError");
  xml.open("RunState");
  xml.leaf("State_1", Text{"run", "运行"}.in(language));
  xml.leaf("State_0", Text{"stop", "停止"}.in(language));
  xml.leaf("State_3", Text{"reset", "复位"}.in(language));
  xml.close("RunState");
  xml.open("BatteryState");
  xml.leaf("State_0", Text{"normal", "正常"}.in(language));
  xml.leaf("State_1", Text{"low", "电量低"}.in(language));
  xml.close("BatteryState");
  constexpr Text kExtensionKinds[] = {{"I/O extension module", "I/O扩展模块"},
                                      {"special module", "特殊模块"},
                                      {"communication module", "通讯模块"}};
  xml.open("ExpModType");
  for (std::size_t k = 0; k < std::size(kExtensionKinds); ++k) {
    xml.leaf("Type_" + std::to_string(k), kExtensionKinds[k].in(language));
  }
  xml.close("ExpModType");
  constexpr Text kCommKinds[] = {{"none", "无"}, {"RS232", "RS232"}, {"RS485", "RS485"}};
  xml.open("CommModType");
  for (std::size_t k = 0; k < std::size(kCommKinds); ++k) {
    xml.leaf("Type_" + std::to_string(k), kCommKinds[k].in(language));
  }
  xml.close("CommModType");
  xml.close("GcmRunInfoCode");
}

}  // namespace

std::string hardware_document(const ModelBuild& build, DocLanguage language) {
  XmlText xml;
  xml.raw(document_head(language));
  xml.comment("Hardware configuration of the " + std::string(build.identifier) + " controller.");
  xml.open("HARDWAREDEF");
  xml.leaf("ModuleName", build.identifier);
  xml.leaf("DefMainModule", build.default_main_module);
  xml.leaf("CPUVersion", "RT2.0");

  static constexpr std::string_view kCapacityNames[] = {"UcdCapability", "SbkCapability",
                                                        "DbkCapability", "DbkWordCount",
                                                        "PouCapability", "GvtCapability",
                                                        "DbsCapability"};
  xml.open("GcmCapability");
  for (std::size_t i = 0; i < build.capacities.size(); ++i) {
    xml.leaf(kCapacityNames[i], build.capacities[i]);
  }
  xml.close("GcmCapability");

  soft_elements(xml, build);
  program_limits(xml);

  read_only_elements(xml, build);

  register_ranges(xml);
  interrupt_table(xml, build, language);
  run_info_codes(xml, build, language);

  xml.open("ModCharacter");
  for (const Feature& feature : kFeatures) {
    xml.leaf(feature.name, feature.values[static_cast<std::size_t>(feature_column(build.model))]);
  }
  xml.close("ModCharacter");
  xml.close("HARDWAREDEF");
  return xml.text();
}

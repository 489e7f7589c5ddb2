// The special extension modules of a build: identification, channel modes,
// default limits and the buffer-memory registers the programming tool uses.
#include <string>

#include "documents.h"

namespace {

// id becomes the item's id attribute; text gives the label in each language.
struct ModeText {
  int id;
  Text text;
};

// module_type decides the overflow register and the sensor error text; inputs and outputs decide
// the channels and mode lists.
struct SpecialModule {
  std::string_view code;  // catalogue code
  int identifier;
  int module_type;        // 0 analog in, 1 analog out, 2 mixed, 3 thermocouple, 4 RTD, 6 temperature control
  int inputs;
  int outputs;
  int high_point;
};

// Sixteen modules; each build lists the first N of them.
constexpr SpecialModule kModules[] = {
    {"4AD", 4001, 0, 4, 0, 2000},    {"8AD", 4002, 0, 8, 0, 2000},
    {"2DA", 4101, 1, 0, 2, 2000},    {"4DA", 4102, 1, 0, 4, 2000},
    {"4AM", 4201, 2, 2, 2, 2000},    {"6AM", 4202, 2, 4, 2, 6000},
    {"4TC", 4301, 3, 4, 0, 6000},    {"8TC", 4302, 3, 8, 0, 6000},
    {"4PT", 4401, 4, 4, 0, 6000},    {"8PT", 4402, 4, 8, 0, 6000},
    {"4TM", 4601, 6, 4, 4, 12000},   {"8TM", 4602, 6, 8, 8, 12000},
    {"4AD2", 4003, 0, 4, 0, 12000},  {"4DA2", 4103, 1, 0, 4, 12000},
    {"2LC", 5001, 10, 2, 2, 12000},  {"1PG", 5101, 13, 1, 1, 12000},
};

constexpr ModeText kInputModes[] = {{0, {"-10~10V", "-10~10V"}},
                                    {1, {"0~10V", "0~10V"}},
                                    {2, {"4~20mA", "4~20mA"}},
                                    {3, {"0~20mA", "0~20mA"}},
                                    {4, {"Channel closed", "通道关闭"}}};
constexpr ModeText kOutputModes[] = {{0, {"-10~10V", "-10~10V"}},
                                     {1, {"0~10V", "0~10V"}},
                                     {2, {"4~20mA", "4~20mA"}},
                                     {3, {"Channel closed", "通道关闭"}}};
// The ids of the "Channel closed" entries in kInputModes and kOutputModes, written as the close
// values, so they must follow those lists.
constexpr int kInputOffMode = 4;
constexpr int kOutputOffMode = 3;
// Register ID written when a channel or module has no such register.
constexpr int kNoRegister = 65535;

// ValueProp is written only when value_prop is zero or more; the default of -1 leaves it out.
void reg(XmlText& xml, std::string_view name, int id, int attribute, int value_prop = -1) {
  xml.open(name);
  xml.leaf("ID", id);
  xml.leaf("WRAttr", attribute);
  if (value_prop >= 0) xml.leaf("ValueProp", value_prop);
  xml.close(name);
}

// With count 0 an open and close pair is still written, with no items inside.
void modes(XmlText& xml, std::string_view name, const ModeText* list, std::size_t count,
           DocLanguage language) {
  xml.open(name);
  for (std::size_t i = 0; i < count; ++i) {
    xml.leaf("item", list[i].text.in(language), "id=\"" + std::to_string(list[i].id) + "\"");
  }
  xml.close(name);
}

// Inputs take the first channel numbers and outputs the rest. Each register kind has a block of 8
// numbers: mode-in at ch, mode-out at 8+ch, average count at 16+ch, and so on up to gain at 48+ch.
// For example, on 4AM Channel_3 is an output (ch 2), giving BFMModeIn 65535, BFMModeOut 10 and
// BFMCurValue 34 with attribute 3.
void channels(XmlText& xml, const SpecialModule& module) {
  xml.open("ChBFMDefine");
  const int channels = module.inputs + module.outputs;
  // Stopping at 8 keeps every register inside its block, since ch 8 would give mode-out 16, which
  // is the first average-count register. 8TM therefore writes only its 8 inputs.
  for (int ch = 0; ch < channels && ch < 8; ++ch) {
    const bool input = ch < module.inputs;
    const std::string name = "Channel_" + std::to_string(ch + 1);
    xml.open(name);
    xml.leaf("IsInCh", input ? 1 : 0);
    reg(xml, "BFMModeIn", input ? ch : kNoRegister, 2);
    reg(xml, "BFMModeOut", input ? kNoRegister : 8 + ch, 2);
    reg(xml, "BFMAvgCount", input ? 16 + ch : kNoRegister, 2, input ? 1 : -1);
    reg(xml, "BFMAvgValue", input ? 24 + ch : kNoRegister, 1);
    reg(xml, "BFMCurValue", 32 + ch, input ? 1 : 3);
    reg(xml, "BFMOffset", 40 + ch, 2, 1);
    reg(xml, "BFMGain", 48 + ch, 2, 1);
    xml.close(name);
  }
  xml.close("ChBFMDefine");
}

// The element name joins the build identifier and the module code, e.g. "RV30-4AD"; modules with
// more than 4 channels get two error-state words.
void special_module(XmlText& xml, const ModelBuild& build, const SpecialModule& module,
                    DocLanguage language) {
  const std::string name = std::string(build.identifier) + "-" + std::string(module.code);
  xml.open(name);
  xml.leaf("Identifier", module.identifier);
  xml.leaf("ModuleType", module.module_type);
  xml.leaf("CHCloseValueIn", kInputOffMode);
  xml.leaf("CHCloseValueOut", kOutputOffMode);
  xml.leaf("LowPoint", 0);
  xml.leaf("HighPoint", module.high_point);
  xml.leaf("SampleCount", 8);
  xml.leaf("ErrorStateCount", module.inputs + module.outputs > 4 ? 2 : 1);
  reg(xml, "BFMTransSpeed", 60, 2);
  reg(xml, "BFMErrorState", 61, 1);
  // Only thermocouple (3) and RTD (4) modules get an overflow register.
  reg(xml, "BFMOverflow", module.module_type == 3 || module.module_type == 4 ? 62 : kNoRegister, 1);
  reg(xml, "BFMVersion", 63, 0);
  reg(xml, "BFMIdentify", 64, 0);
  reg(xml, "BFMConfirm1", 65, 2, 0);
  reg(xml, "BFMConfirm2", 66, 2, 0);
  // A module with no inputs or no outputs gets the matching mode list with no items.
  modes(xml, "InputModals", kInputModes, module.inputs ? std::size(kInputModes) : 0, language);
  modes(xml, "OutputModals", kOutputModes, module.outputs ? std::size(kOutputModes) : 0, language);
  channels(xml, module);
  if (module.module_type == 3 || module.module_type == 4) {
    xml.leaf("Error2Text", Text{"sensor disconnected", "传感器断线"}.in(language));
  }
  xml.close(name);
}

}  // namespace

// The build lists the first count modules of kModules, and count depends on the language. A count
// of zero goes through leaf with empty text, which writes a self-closing ModuleDefine; RV30B has
// zero in both languages.
std::string special_modules_document(const ModelBuild& build, DocLanguage language) {
  const int count =
      language == DocLanguage::kChinese ? build.special_modules_zh : build.special_modules_en;
  XmlText xml;
  // The declaration is written raw, before any element, while the depth is still 0.
  xml.raw(document_head(language));
  xml.comment("Special extension modules of the " + std::string(build.identifier) + " controller.");
  xml.open("Modules");
  if (count == 0) {
    xml.leaf("ModuleDefine", "");
  } else {
    xml.open("ModuleDefine");
    for (int i = 0; i < count; ++i) special_module(xml, build, kModules[i], language);
    xml.close("ModuleDefine");
  }
  xml.close("Modules");
  return xml.text();
}

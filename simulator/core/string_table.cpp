/*
 * Maps message ids to fixed texts by a linear search over a constant table; the texts are UTF-8
 * literals, and some carry printf-style placeholders that callers fill in.
 */
#include "string_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace strings {
namespace {

// The count 29 must match the entries: more fail to compile, fewer leave value-initialised pairs
// with id 0 and an empty text at the end.
constexpr std::array<std::pair<unsigned, std::string_view>, 29> kTable{{
    {kInitFailed, "初始化仿真系统配置失败"},
    {kChooseSeries, "请选择PLC系列"},
    {kChooseMainModule, "请选择PLC主模块类型"},
    {kPictureLoadFailed, "载入模块图失败"},
    {kPotentiometerGroup, "模拟电位器"},
    {kCreateProjectFailed, "创建仿真工程失败"},
    {kAskSaveProject, "是否将仿真内存中的信息保存至文件？"},
    {kSaveFileFailed, "保存文件：%s失败"},
    {kOpenFileFailed, "打开文件：%s失败"},
    {kFileFormatError, "文件格式错误"},
    {kFileVersionTooHigh, "仿真文件版本太高，无法处理"},
    {kModuleQueryFailed, "查询模块信息失败"},
    {kChooseModuleType, "请选择模块类型"},
    {kStatusRun, "正常运行"},
    {kStatusStop, "停止"},
    {kScanTimeFormat, "%ums"},
    {kCycleCountRange, "运行周期必须在1到65535之间"},
    {kStatusDebugRun, "调试运行"},
    {kElementInputError, "元件输入错误或该元件不能被监控"},
    {kTooManyElements, "已经达到最大监控数，无法再添加"},
    {kElementExists, "该元件已存在"},
    {kConfirmDeleteElement, "%s：确认删除该元件？"},
    {kConfirmDeleteAll, "确认删除所有元件？"},
    {kStatusDebugHold, "调试暂停"},
    {kMainModuleCaption, "主模块"},
    {kExtensionModuleCaption, "扩展模块"},
    {kLanguageRefused, "The simulator only supports simplified Chinese language."},
    {kNotAnInteger, "请输入一个整数。"},
    {kIntegerOutOfRange, "请输入一个介于%d和%d之间的整数。"},
}};

}  // namespace

// Answers the first entry with the id, so a repeated id hides the later ones; an unknown id gives
// an empty view rather than an error.
std::string_view text(unsigned id) {
  const auto it = std::find_if(kTable.begin(), kTable.end(),
                               [id](const auto& entry) { return entry.first == id; });
  return it == kTable.end() ? std::string_view{} : it->second;
}

}  // namespace strings

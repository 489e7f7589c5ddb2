/*
 * Holds each message id's text in one constant array of id/text pairs and answers lookups by a
 * linear scan. `filled` builds on `text` to put a value in place of the first placeholder. An id
 * missing from the array yields an empty view, so a message for it shows empty text rather than
 * failing.
 */
#include "string_table.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace strings {
namespace {

// Entry order carries no meaning, because lookup scans the whole array; if an id appeared twice,
// the first entry would win. The texts are string literals, so views into them stay valid for the
// program's life.
constexpr std::pair<unsigned, std::string_view> kTable[] = {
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
    {kReasonNoFolder, "文件所在的文件夹不存在"},
    {kReasonNoPermission, "没有写入权限：文件或它所在的文件夹是只读的"},
    {kReasonReadOnlyDisk, "文件所在的磁盘是只读的"},
    {kReasonDiskFull, "磁盘空间不足"},
    {kReasonNameTooLong, "文件名太长"},
    {kReasonNotAFile, "这不是一个普通文件"},
    {kReasonTimedOut, "操作超时"},
    {kReasonSystem, "系统错误：%s"},
    {kSaveFailedAtClose,
     "%s\n\n工程还没有保存。\n另存为：选择其他位置保存，然后关闭；\n不保存：关闭，不保存工程；\n"
     "取消：不关闭，工程继续运行。"},
    {kReadOnlyFileChosen, "文件：%s是只读的，不能覆盖，请另选一个文件"},
    {kRunningSimulatorBusy, "正在运行的仿真器忙（可能在等待回答一个问题），5秒内没有答复本次请求"},
    {kRunningSimulatorUnreachable, "已有一个仿真器在运行，但无法与它联系，本次请求没有送达"},
    {kReasonWrittenInPart, "文件只写入了一部分，磁盘上的工程文件已不完整，请另存到别处"},
    {kReasonNoMemory, "内存不足，无法读入这个文件"},
    {kReasonNoMemoryToSave, "内存不足，无法保存这个文件"},
    {kReasonFileMissing, "文件不存在"},
    {kNotAnInteger, "请输入一个整数。"},
    {kIntegerOutOfRange, "请输入一个介于%d和%d之间的整数。"},
};

}  // namespace

std::string_view text(unsigned id) {
  // Linear scan over the 45 entries; the first entry whose id matches is taken.
  const auto it = std::find_if(std::begin(kTable), std::end(kTable),
                               [id](const auto& entry) { return entry.first == id; });
  // An unknown id gives a default-constructed, empty view rather than an error.
  return it == std::end(kTable) ? std::string_view{} : it->second;
}

std::string filled(unsigned id, std::string_view value) {
  // Copies the text into a string that can be edited; an unknown id gives an empty string and
  // nothing to replace.
  std::string result(text(id));
  // Only the first "%s" is replaced. "%u" and "%d" placeholders are left for the caller to format.
  const std::size_t at = result.find("%s");
  // Two characters at `at` are replaced by the whole of `value`, and the string grows or shrinks
  // to fit; `value` itself is not scanned, so a "%s" inside it stays as it is.
  if (at != std::string::npos) result.replace(at, 2, value);
  return result;
}

}  // namespace strings

#pragma once

#include <string>
#include <string_view>

// The simulator's string table: every text the desktop program shows by id,
// as the program's users know it (its user interface is simplified Chinese;
// the language refusal is in English because it is shown to a user whose
// system is not Chinese).
namespace strings {

inline constexpr unsigned kInitFailed = 61446;           // the query object cannot be made
inline constexpr unsigned kChooseSeries = 61447;
inline constexpr unsigned kChooseMainModule = 61448;
inline constexpr unsigned kPictureLoadFailed = 61449;
inline constexpr unsigned kPotentiometerGroup = 61450;
inline constexpr unsigned kCreateProjectFailed = 61451;
inline constexpr unsigned kAskSaveProject = 61452;
inline constexpr unsigned kSaveFileFailed = 61453;       // %s: the path
inline constexpr unsigned kOpenFileFailed = 61454;       // %s: the path
inline constexpr unsigned kFileFormatError = 61455;
inline constexpr unsigned kFileVersionTooHigh = 61456;
inline constexpr unsigned kModuleQueryFailed = 61457;
inline constexpr unsigned kChooseModuleType = 61458;
inline constexpr unsigned kStatusRun = 61461;
inline constexpr unsigned kStatusStop = 61462;
inline constexpr unsigned kScanTimeFormat = 61463;       // %u: milliseconds
inline constexpr unsigned kCycleCountRange = 61464;
inline constexpr unsigned kStatusDebugRun = 61465;
inline constexpr unsigned kElementInputError = 61468;
inline constexpr unsigned kTooManyElements = 61469;
inline constexpr unsigned kElementExists = 61470;
inline constexpr unsigned kConfirmDeleteElement = 61471;  // %s: the element
inline constexpr unsigned kConfirmDeleteAll = 61472;
inline constexpr unsigned kStatusDebugHold = 61473;
inline constexpr unsigned kMainModuleCaption = 61474;
inline constexpr unsigned kExtensionModuleCaption = 61475;
inline constexpr unsigned kLanguageRefused = 61476;
// Why a project file could not be read or written, shown on a line of its
// own under 61453 or 61454.
inline constexpr unsigned kReasonNoFolder = 61490;
inline constexpr unsigned kReasonNoPermission = 61491;
inline constexpr unsigned kReasonReadOnlyDisk = 61492;
inline constexpr unsigned kReasonDiskFull = 61493;
inline constexpr unsigned kReasonNameTooLong = 61494;
inline constexpr unsigned kReasonNotAFile = 61495;
inline constexpr unsigned kReasonTimedOut = 61496;
inline constexpr unsigned kReasonSystem = 61497;  // %s: the system's own words
// The save at close failed (%s: 61453 with its reason): save elsewhere,
// close without saving, or cancel the close.
inline constexpr unsigned kSaveFailedAtClose = 61498;
inline constexpr unsigned kReadOnlyFileChosen = 61499;  // %s: the path
// A later start that could not hand its request to the running simulator.
inline constexpr unsigned kRunningSimulatorBusy = 61500;
inline constexpr unsigned kRunningSimulatorUnreachable = 61501;
// More reasons under 61453 and 61454: a save begun in place that could not
// be finished, and a project too large for the memory left.
inline constexpr unsigned kReasonWrittenInPart = 61502;
inline constexpr unsigned kReasonNoMemory = 61503;
// Under 61453: a save that could not get the memory it needs.
inline constexpr unsigned kReasonNoMemoryToSave = 61504;
// Under 61454: the file is not there (a recent file deleted since).
inline constexpr unsigned kReasonFileMissing = 61505;
// A dialog field that must hold an integer, or one inside a range.
inline constexpr unsigned kNotAnInteger = 61712;
inline constexpr unsigned kIntegerOutOfRange = 61713;  // %d, %d: the range

// The text of a string id (UTF-8), or an empty view for an unknown id.
std::string_view text(unsigned id);
// The text of `id` with its "%s" replaced by `value`.
std::string filled(unsigned id, std::string_view value);

}  // namespace strings

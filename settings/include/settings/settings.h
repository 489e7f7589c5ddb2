#pragma once

#include <cstdint>

// Every setting the programs read or write in the user's registry: its key,
// its values and what a program takes while a value is absent. The other
// programs of the suite (the programming tool among them) read and write
// the same keys, so these names are theirs as much as ours.
namespace settings {

// The programming tool's link, which the simulator serves.
inline constexpr char kLinkKey[] = "Software\\wenrik";
// dword: the TCP port; written with the default when absent.
inline constexpr char kSocketPort[] = "SocketPort";
inline constexpr std::uint32_t kDefaultSocketPort = 62800;
// string: the numeric address to listen on. The programming tool runs
// beside the simulator; another address must be asked for.
inline constexpr char kListenAddress[] = "ListenAddress";
inline constexpr char kDefaultListenAddress[] = "127.0.0.1";

// The user-interface language. Two keys differ by a space alone, and both
// are right: the simulator reads its language under "Korvane", while the
// calculator and the model libraries read theirs under "Kor Vane", as the
// programs of the suite that set them write them.
inline constexpr char kSimulatorSettingsKey[] = "Software\\wenrik\\Korvane\\Settings";
inline constexpr char kSuiteSettingsKey[] = "Software\\wenrik\\Kor Vane\\Settings";
// dword, under either key: a locale id (2052 simplified Chinese, 1033
// English) in its low 16 bits; 0 or absent is the system's language.
inline constexpr char kLanguage[] = "Language";
// dword, under kSuiteSettingsKey: the model libraries hand out their
// documents in simplified Chinese when it is set and not 0, else in English.
inline constexpr char kIndexLanguage[] = "IndexLanguage";

// The simulator's main window: binary values, as Qt saves the window's
// geometry and its bars' state; absent, the window opens in its first
// layout.
inline constexpr char kLayoutKey[] = "Software\\wenrik\\Simulator\\BCGSettings";
inline constexpr char kLayoutGeometry[] = "Geometry";
inline constexpr char kLayoutState[] = "State";

// The simulator's recent-file list: strings File1 (the latest) to File4;
// an empty or absent one is passed over.
inline constexpr char kRecentFilesKey[] = "Software\\wenrik\\Simulator\\Recent File List";
inline constexpr char kRecentFilePrefix[] = "File";

}  // namespace settings

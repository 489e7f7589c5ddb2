#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Registry;
}

// Every setting the programs read or write in the user's registry, each as
// one typed entry: its key, its value's name, its type and what a program
// takes while it is absent; and the one way to read it with that default.
// The other programs of the suite (the programming tool among them) read
// and write the same keys, so these names are theirs as much as ours.
namespace settings {

using Bytes = std::vector<std::uint8_t>;

// What a program does on finding a setting absent.
enum class WhenAbsent {
  kTakeDefault,   // takes the default and writes nothing
  kWriteDefault,  // also writes it, so that the user finds the value to change
};

// How an entry keeps the default of a value of each type.
template <typename Value>
struct DefaultOf {
  using Type = Value;
};
template <>
struct DefaultOf<std::string> {
  using Type = std::string_view;
};
template <>
struct DefaultOf<Bytes> {
  using Type = std::span<const std::uint8_t>;
};

// One setting. `Value` is its type as a program gets it: std::uint32_t (a
// dword), std::string or Bytes (a binary value).
template <typename Value, WhenAbsent kWhenAbsent = WhenAbsent::kTakeDefault>
struct Setting {
  const char* key;
  const char* name;
  typename DefaultOf<Value>::Type fallback{};
};

// The value, or the setting's default while it is absent or of another
// form (which the registry reports; it stays in the file as it is).
std::uint32_t read(const platform::Registry& registry, const Setting<std::uint32_t>& setting);
std::string read(const platform::Registry& registry, const Setting<std::string>& setting);
Bytes read(const platform::Registry& registry, const Setting<Bytes>& setting);
// The same; an absent value is written with the default, its key made
// where it is missing. Only an absent one: a value of another form is the
// user's to mend.
std::uint32_t read(platform::Registry& registry,
                   const Setting<std::uint32_t, WhenAbsent::kWriteDefault>& setting);

// Sets the value, in a key that exists; false when it cannot be written.
bool write(platform::Registry& registry, const Setting<std::string>& setting,
           const std::string& value);
bool write(platform::Registry& registry, const Setting<Bytes>& setting, const Bytes& value);

// The programming tool's link, which the simulator serves.
inline constexpr char kLinkKey[] = "Software\\wenrik";
// The TCP port.
inline constexpr Setting<std::uint32_t, WhenAbsent::kWriteDefault> kSocketPort{kLinkKey,
                                                                               "SocketPort", 62800};
// The numeric address to listen on. The programming tool runs beside the
// simulator; another address must be asked for.
inline constexpr Setting<std::string> kListenAddress{kLinkKey, "ListenAddress", "127.0.0.1"};

// The user-interface language. Two keys differ by a space alone, and both
// are right: the simulator reads its language under "Korvane", while the
// calculator and the model libraries read theirs under "Kor Vane", as the
// programs of the suite that set them write them.
inline constexpr char kSimulatorSettingsKey[] = "Software\\wenrik\\Korvane\\Settings";
inline constexpr char kSuiteSettingsKey[] = "Software\\wenrik\\Kor Vane\\Settings";
// The simulator's and the calculator's: a locale id (2052 simplified
// Chinese, 1033 English) in its low 16 bits; 0, the default, is the
// system's language.
inline constexpr Setting<std::uint32_t> kSimulatorLanguage{kSimulatorSettingsKey, "Language", 0};
inline constexpr Setting<std::uint32_t> kSuiteLanguage{kSuiteSettingsKey, "Language", 0};
// The model libraries hand out their documents in simplified Chinese when
// it is not 0, else (and by default) in English.
inline constexpr Setting<std::uint32_t> kIndexLanguage{kSuiteSettingsKey, "IndexLanguage", 0};

// The simulator's main window, as Qt saves the window's geometry and its
// bars' state; empty by default, when the window opens in its first
// layout.
inline constexpr char kLayoutKey[] = "Software\\wenrik\\Simulator\\BCGSettings";
inline constexpr Setting<Bytes> kLayoutGeometry{kLayoutKey, "Geometry"};
inline constexpr Setting<Bytes> kLayoutState{kLayoutKey, "State"};

// The simulator's recent-file list, the latest first; an empty one, the
// default, is passed over.
inline constexpr char kRecentFilesKey[] = "Software\\wenrik\\Simulator\\Recent File List";
inline constexpr std::array<Setting<std::string>, 4> kRecentFiles{{
    {kRecentFilesKey, "File1"},
    {kRecentFilesKey, "File2"},
    {kRecentFilesKey, "File3"},
    {kRecentFilesKey, "File4"},
}};

}  // namespace settings

#pragma once

namespace platform {
class Registry;
}

// The simulator's user interface is simplified Chinese only; it starts where
// that is the configured language.
namespace language {

// True when the simulator may start: the "Language" value
// (settings::kSimulatorLanguage) asks for simplified Chinese (2052), or is
// 0 or missing and `system_language` (platform::systemDefaultLanguage()) is
// 2052.
bool startAllowed(const platform::Registry& registry, unsigned system_language);

}  // namespace language

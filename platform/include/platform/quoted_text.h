#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends `text` in double quotes, with '"', '\\', line breaks, tabs and
// other control characters escaped ("\n", "\x01"), so that whatever it
// holds stays on one line and reads back unchanged. The settings file
// stores its texts this way.
void appendQuoted(std::string& out, std::string_view text);

// `text` quoted as above for a one-line message, cut after `max_bytes`
// bytes (never inside a UTF-8 character) with "..." and the whole length
// after the closing quote: a value from outside can neither break the line
// nor flood it.
std::string quotedForLine(std::string_view text, std::size_t max_bytes = 64);

}  // namespace platform

/*
 * Writes text as one double-quoted, escaped line of output, and shortens long text without
 * splitting a UTF-8 character.
 */
#include "platform/quoted_text.h"

namespace platform {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool isUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Other control bytes become two lowercase hex digits: byte 0x1b gives \x1b.
        if (isControl(static_cast<unsigned char>(c))) {
          const auto byte = static_cast<unsigned char>(c);
          out += "\\x";
          out += kHexDigits[byte >> 4];
          out += kHexDigits[byte & 0x0f];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string quotedForLine(std::string_view text, std::size_t max_bytes) {
  std::string out;
  if (text.size() <= max_bytes) {
    appendQuoted(out, text);
    return out;
  }
  std::size_t cut = max_bytes;
  // text[cut] exists because the text is longer than max_bytes. Example: "a" then a 3-byte
  // character, with max_bytes 2: text[2] is a continuation byte, so cut goes back to 1 and only
  // "a" is kept.
  while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(text[cut]))) {
    --cut;
  }
  appendQuoted(out, text.substr(0, cut));
  // The note gives the whole text's length, not the bytes kept.
  out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace platform

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One value as the settings file holds it. A line that names a value but
// does not read as one of the three types (trailing junk, a bad digit, an
// unknown type) holds an unreadable value: present, but no query takes it.
struct SettingsValue {
  enum class Form { kDword, kString, kBinary, kUnreadable };
  Form form = Form::kUnreadable;
  std::uint32_t dword = 0;
  std::string bytes;  // the text of a string, the bytes of a binary value

  bool operator==(const SettingsValue&) const = default;
};

// The text of the settings file and an index of its sections, made once per
// change.
// It reads like this; one section per key, one line per value:
//   [Software\wenrik\Korvane\Settings]
//   "SocketPort"=dword:0000f550
//   "Name"=string:"text with \" \\ \n and \x01 escaped"
//   "Layout"=binary:0a1bff
// Key and value names compare without regard to ASCII case, as the
// system's registry does; a key exists when it has a section or is the
// parent of one. Lines that do not read this way are kept as they are, a
// leading UTF-8 byte-order mark is passed over, and a change rewrites only
// the lines of the value it concerns: whatever a person wrote in the file
// survives every write byte for byte.
class SettingsText {
 public:
  explicit SettingsText(std::string text = {});

  const std::string& text() const { return text_; }

  // One or more non-empty names joined by backslashes, no control
  // characters.
  static bool validKeyPath(std::string_view path);

  bool keyExists(std::string_view path) const;
  // The value of that name in that key (the last line that names it), or
  // none when no line names it.
  std::optional<SettingsValue> find(std::string_view key, std::string_view name) const;

  // Adds a section for `path` unless the key exists; false for a malformed
  // path.
  bool addKey(std::string_view path);
  // Sets the value in place of its last line, or in a new line at the end
  // of the key's last section (a new section when the key has none).
  // False when the key does not exist.
  bool setValue(std::string_view key, std::string_view name, const SettingsValue& value);
  // Removes every line of the value; false when there is none.
  bool eraseValue(std::string_view key, std::string_view name);

 private:
  // A byte range of text_. The offsets are 32-bit, so that a section costs
  // 16 bytes whatever the file holds.
  struct Span {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  struct Section {
    Span path;  // between the brackets
    Span body;  // its lines, up to the next section line
  };
  struct ValueLine {
    Span line;     // the whole line with its line break
    Span content;  // the line without its blanks and line break
    std::string name;
    std::string_view rest;  // after the name and '='
  };

  void parse();
  std::string_view view(Span span) const;
  Span lineAt(std::size_t at, std::size_t limit) const;
  Span contentOf(Span line) const;
  // The sections of the key, in file order.
  std::span<const Section> sectionsOf(std::string_view key) const;
  template <typename Visit>
  void forEachValueLine(const Section& section, Visit visit) const;
  // The lines of the key that name the value, in file order.
  template <typename Visit>
  void forEachLineOf(std::string_view key, std::string_view name, Visit visit) const;
  // "\r\n" where the lines around `at` end so, else "\n".
  std::string_view lineBreakBefore(std::size_t at) const;
  void insertLine(std::size_t at, const std::string& line);
  void appendSection(std::string_view path);

  std::string text_;
  // Every section, by path without regard to case, then in file order: a
  // key's sections are side by side, and those below it follow them. No
  // value is kept: a query reads the lines of its key's sections.
  std::vector<Section> sections_;
};

}  // namespace platform

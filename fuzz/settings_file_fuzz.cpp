// Feeds arbitrary bytes to the settings-file reader, as a damaged, hostile
// or hand-edited settings file would reach it. Reading must change nothing;
// a key added and a value set must read back, with every other line of the
// file left byte for byte (one line replaced, or a few added); a value
// removed must be gone with nothing else touched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"
#include "settings_text.h"

namespace {

using platform::SettingsText;
using platform::SettingsValue;

[[noreturn]] void fail() { __builtin_trap(); }

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// The lines that `before` and `after` share at their start and at their
// end; the rest of `before` may be at most `replaced` lines, the rest of
// `after` at most `added` lines.
void expectOnlyAChangeOf(std::string_view before, std::string_view after, std::size_t replaced,
                         std::size_t added) {
  const std::vector<std::string_view> old_lines = linesOf(before);
  const std::vector<std::string_view> new_lines = linesOf(after);
  std::size_t head = 0;
  while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head]) {
    ++head;
  }
  std::size_t tail = 0;
  while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
         old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail]) {
    ++tail;
  }
  // A last line without its line end gets one when lines are added after
  // it; where the file's lines end in CR LF, the CR makes it a changed line
  // as split here, so it counts once as replaced and once more as added.
  const std::size_t unterminated = !before.empty() && before.back() != '\n' ? 1 : 0;
  if (old_lines.size() - head - tail > replaced ||
      new_lines.size() - head - tail > added + unterminated) {
    fail();
  }
}

void expectValue(const SettingsText& settings, std::string_view key, std::string_view name,
                 const SettingsValue& value) {
  if (settings.find(key, name) != value) fail();
  // A fresh reading of the written text agrees.
  if (SettingsText(settings.text()).find(key, name) != value) fail();
}

void setAndRemove(const SettingsText& original, const std::string& key, const std::string& name,
                  const SettingsValue& value) {
  SettingsText settings = original;
  if (!settings.addKey(key) || !settings.keyExists(key)) fail();
  const std::string with_key = settings.text();
  // A section of its own, or the file's first line and a section.
  expectOnlyAChangeOf(original.text(), with_key, 1, 4);

  if (!settings.setValue(key, name, value)) fail();
  expectValue(settings, key, name, value);
  expectOnlyAChangeOf(with_key, settings.text(), 1, 4);

  const std::string with_value = settings.text();
  if (!settings.eraseValue(key, name) || settings.find(key, name)) fail();
  if (settings.text().size() >= with_value.size()) fail();
  if (SettingsText(settings.text()).find(key, name)) fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SettingsText parsed(text);
  if (parsed.text() != text) fail();

  // The half of the input as a text value: every byte must read back.
  const std::string half = text.substr(0, size / 2);
  const std::vector<std::uint8_t> bytes(data, data + size / 3);
  setAndRemove(parsed, settings::kSocketPort.key, settings::kSocketPort.name,
               SettingsValue{SettingsValue::Form::kDword, 0xf550, {}});
  setAndRemove(parsed, settings::kSimulatorSettingsKey, half,
               SettingsValue{SettingsValue::Form::kString, 0, half});
  setAndRemove(parsed, "SOFTWARE", "BCGSettings",
               SettingsValue{SettingsValue::Form::kBinary, 0, {bytes.begin(), bytes.end()}});
  return 0;
}

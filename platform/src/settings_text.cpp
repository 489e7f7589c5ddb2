/*
 * Parses the settings text into a sorted index of sections and edits values inside that text in
 * place. The constructor and every change end in parse(). It walks the lines, records each
 * well-formed section header with the byte range of its body, and sorts those records by
 * case-folded path, so sectionsOf() can find a key's sections by binary search. Queries and edits
 * walk only the body lines of the matching sections through forEachValueLine() and
 * forEachLineOf(), and lines they do not recognise are skipped and never rewritten. Spans point
 * into text_, so each one is stale once text_ changes, and parse() must run again before the next
 * lookup.
 */
#include "settings_text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "platform/quoted_text.h"

namespace platform {
namespace {

// Written only at the top of a text that was empty when its first section is added.
constexpr std::string_view kHeader = "; Settings of the wenrik programs, one section per key.\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kStringTag = "string:";
constexpr std::string_view kBinaryTag = "binary:";
// Trimmed from both ends of a line; '\r' is here so that the content of a CRLF line ends before
// the carriage return.
constexpr std::string_view kBlanks = " \t\r";
constexpr char kHexDigits[] = "0123456789abcdef";
// A dword is written with exactly eight digits and read from one to eight.
constexpr int kDwordDigits = 8;
constexpr char kKeySeparator = '\\';

// Folds ASCII letters only; every other byte stays as it is, so names beyond ASCII compare byte
// for byte.
char foldedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    c = foldedChar(c);
  }
  return out;
}

// Bytes 0x00 to 0x1f and 0x7f; a key path may hold none of them.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// --- Writing a value line ---

void appendHexByte(std::string& out, unsigned char byte) {
  // High nibble first, in lower case: 0xa5 becomes "a5".
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0f];
}

std::string valueLine(std::string_view name, const SettingsValue& value) {
  std::string out;
  appendQuoted(out, name);
  out += '=';
  switch (value.form) {
    case SettingsValue::Form::kDword:
      out += kDwordTag;
      // The shift runs 28, 24, ... 0, so the most significant digit comes first and the value is
      // zero-padded: 0xf550 is written as 0000f550.
      for (int shift = (kDwordDigits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHexDigits[(value.dword >> shift) & 0x0f];
      }
      break;
    case SettingsValue::Form::kString:
      out += kStringTag;
      appendQuoted(out, value.bytes);
      break;
    case SettingsValue::Form::kBinary:
      out += kBinaryTag;
      // Two lower-case digits per byte; an empty value leaves nothing after the tag.
      for (const char byte : value.bytes) {
        appendHexByte(out, static_cast<unsigned char>(byte));
      }
      break;
    case SettingsValue::Form::kUnreadable:
      break;  // never written: only a line that is already there is unreadable
  }
  return out;
}

// --- Reading a line ---

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool readHexByte(std::string_view digits, char* byte) {
  // Fewer than two characters left count as a bad digit, so an escape cut short, such as \x4 at
  // the end of the view, fails instead of reading past it.
  const int high = digits.size() >= 2 ? hexDigit(digits[0]) : -1;
  const int low = digits.size() >= 2 ? hexDigit(digits[1]) : -1;
  if (high < 0 || low < 0) {
    return false;
  }
  *byte = static_cast<char>(high << 4 | low);
  return true;
}

// Reads one escape after its backslash, appends the byte it stands for and consumes it from `in`;
// false for an unknown letter or an escape cut short.
bool readEscape(std::string_view& in, std::string* out) {
  if (in.empty()) {
    return false;
  }
  const char c = in.front();
  in.remove_prefix(1);
  switch (c) {
    case '"':
    case '\\':
      *out += c;
      return true;
    case 'n':
      *out += '\n';
      return true;
    case 'r':
      *out += '\r';
      return true;
    case 't':
      *out += '\t';
      return true;
    case 'x': {
      char byte = 0;
      if (!readHexByte(in, &byte)) {
        return false;
      }
      // readHexByte only looked at the two digits; they are consumed here.
      in.remove_prefix(2);
      *out += byte;
      return true;
    }
    default:
      return false;
  }
}

// Consumes a quoted, escaped text from the front of `in`.
bool readQuoted(std::string_view& in, std::string* out) {
  // Stops at the first unescaped quote and leaves `in` just past it. False when the text does not
  // start with a quote, ends before the closing quote or holds a bad escape; `out` may already
  // hold appended bytes by then.
  if (in.empty() || in.front() != '"') {
    return false;
  }
  in.remove_prefix(1);
  while (!in.empty()) {
    const char c = in.front();
    in.remove_prefix(1);
    if (c == '"') {
      return true;
    }
    if (c != '\\') {
      *out += c;
    } else if (!readEscape(in, out)) {
      return false;
    }
  }
  return false;
}

bool readDword(std::string_view digits, std::uint32_t* dword) {
  // One to eight digits, so the result always fits 32 bits: "f550" gives 0xf550, and nine digits
  // are refused rather than losing the high ones.
  if (digits.empty() || digits.size() > kDwordDigits) {
    return false;
  }
  std::uint32_t result = 0;
  for (const char c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) {
      return false;
    }
    result = result << 4 | static_cast<std::uint32_t>(digit);
  }
  *dword = result;
  return true;
}

bool readBinary(std::string_view digits, std::string* bytes) {
  // An odd digit count is refused; an empty digit string reads as a valid, empty value.
  if (digits.size() % 2 != 0) {
    return false;
  }
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    char byte = 0;
    if (!readHexByte(digits.substr(i, 2), &byte)) {
      return false;
    }
    *bytes += byte;
  }
  return true;
}

std::string_view& skipBlanks(std::string_view& in) {
  // Only spaces and tabs. find_first_not_of gives npos on an all-blank view, which is clamped to
  // the view's size so the view becomes empty.
  in.remove_prefix(std::min(in.find_first_not_of(" \t"), in.size()));
  return in;
}

bool consumeTag(std::string_view& in, std::string_view tag) {
  // substr clamps at the end, so a view shorter than the tag simply compares unequal.
  if (in.substr(0, tag.size()) != tag) {
    return false;
  }
  in.remove_prefix(tag.size());
  return true;
}

// What follows the name and '=' of a value line.
SettingsValue readValue(std::string_view in) {
  // Starts as the default, unreadable value. That value is also what is returned when the tag is
  // unknown or the digits or quoting do not read.
  SettingsValue value;
  bool ok = false;
  if (consumeTag(in, kDwordTag)) {
    value.form = SettingsValue::Form::kDword;
    ok = readDword(in, &value.dword);
  } else if (consumeTag(in, kStringTag)) {
    value.form = SettingsValue::Form::kString;
    // Anything after the closing quote makes the line unreadable; trailing blanks are already
    // gone, because `in` ends where the trimmed content ends.
    ok = readQuoted(in, &value.bytes) && in.empty();
  } else if (consumeTag(in, kBinaryTag)) {
    value.form = SettingsValue::Form::kBinary;
    ok = readBinary(in, &value.bytes);
  }
  return ok ? value : SettingsValue{};
}

// Compares as the registry does, without regard to ASCII case.
int compareFolded(std::string_view a, std::string_view b) {
  // Bytes compare unsigned after folding. When one name is a prefix of the other, the shorter
  // sorts first, so "a" comes before "a\b".
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(foldedChar(a[i]));
    const auto y = static_cast<unsigned char>(foldedChar(b[i]));
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

SettingsText::SettingsText(std::string text) : text_(std::move(text)) { parse(); }

bool SettingsText::validKeyPath(std::string_view path) {
  // Rejects an empty path, a separator at either end and two separators side by side, which are
  // the only ways to get an empty name between separators.
  if (path.empty() || path.front() == kKeySeparator || path.back() == kKeySeparator ||
      path.find("\\\\") != std::string_view::npos) {
    return false;
  }
  return std::none_of(path.begin(), path.end(),
                      [](char c) { return isControl(static_cast<unsigned char>(c)); });
}

std::string_view SettingsText::view(Span span) const {
  return std::string_view(text_).substr(span.begin, span.end - span.begin);
}

SettingsText::Span SettingsText::lineAt(std::size_t at, std::size_t limit) const {
  const std::size_t newline = text_.find('\n', at);
  // A line ends after its '\n', or at `limit` when there is no further break or the break lies
  // past it. A section body passes its own end as the limit, so a line never runs into the next
  // section.
  const std::size_t end = newline == std::string::npos ? limit : std::min(newline + 1, limit);
  return Span{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end)};
}

SettingsText::Span SettingsText::contentOf(Span line) const {
  std::string_view text = view(line);
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
  }
  // An all-blank line gives an empty span at the line's start.
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return Span{line.begin, line.begin};
  }
  const auto last = text.find_last_not_of(kBlanks);
  return Span{static_cast<std::uint32_t>(line.begin + first),
              static_cast<std::uint32_t>(line.begin + last + 1)};
}

void SettingsText::parse() {
  sections_.clear();
  // Offsets are 32-bit: far beyond the largest settings file read.
  if (text_.size() > std::numeric_limits<std::uint32_t>::max()) {
    return;
  }
  // A leading byte-order mark is stepped over, so a '[' right after it still starts a section
  // line.
  std::size_t at = text_.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  // The section whose lines these are; none before the first section and
  // after a damaged section line, whose values must not land in another key.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::size_t open = kNone;
  while (at < text_.size()) {
    const Span line = lineAt(at, text_.size());
    const std::string_view content = view(contentOf(line));
    // Any line whose content starts with '[' closes the open section, even a line that then fails
    // the checks below.
    if (content.starts_with('[')) {
      if (open != kNone) {
        sections_[open].body.end = line.begin;
      }
      open = kNone;
      // The path lies between the first and last bytes of the trimmed content. For example,
      // content "[A\B]" starting at offset 10 gives the path 11 to 14.
      const Span path{
          static_cast<std::uint32_t>(content.data() - text_.data() + 1),
          static_cast<std::uint32_t>(content.data() - text_.data() + content.size() - 1)};
      // The bracket and size checks come before validKeyPath, so the path span is never reversed
      // when it is viewed.
      if (content.ends_with(']') && content.size() >= 2 && validKeyPath(view(path))) {
        open = sections_.size();
        // The body starts after the header line; its end is set at the next '[' line or at the end
        // of the text.
        sections_.push_back(Section{path, Span{line.end, line.end}});
      }
    }
    at = line.end;
  }
  if (open != kNone) {
    sections_[open].body.end = static_cast<std::uint32_t>(text_.size());
  }
  // stable_sort keeps the sections of one key, compared without case, in file order; sectionsOf
  // and the last-line-wins rule of find and setValue rely on that order.
  std::stable_sort(sections_.begin(), sections_.end(), [this](const Section& a, const Section& b) {
    return compareFolded(view(a.path), view(b.path)) < 0;
  });
}

std::span<const SettingsText::Section> SettingsText::sectionsOf(std::string_view key) const {
  // Two binary searches over the sorted index: first the first section not below the key, then the
  // end of the run of sections equal to it.
  const auto first =
      std::partition_point(sections_.begin(), sections_.end(),
                           [&](const Section& s) { return compareFolded(view(s.path), key) < 0; });
  const auto last = std::partition_point(first, sections_.end(), [&](const Section& s) {
    return compareFolded(view(s.path), key) == 0;
  });
  return {first, last};
}

template <typename Visit>
void SettingsText::forEachValueLine(const Section& section, Visit visit) const {
  for (std::size_t at = section.body.begin; at < section.body.end;) {
    const Span line = lineAt(at, section.body.end);
    at = line.end;
    const Span content = contentOf(line);
    // rest is a view into text_, and so is the rest handed to `visit`; it stays valid only until
    // text_ changes.
    std::string_view rest = view(content);
    std::string name;
    // Blanks around '=' are a person's edit, not the export form: the
    // value is read all the same.
    if (rest.starts_with(';') || !readQuoted(rest, &name) || !consumeTag(skipBlanks(rest), "=")) {
      continue;  // not a value line: kept as it is
    }
    // After the blanks that follow '=', rest is the typed value, e.g. dword:0000f550.
    skipBlanks(rest);
    visit(ValueLine{line, content, std::move(name), rest});
  }
}

template <typename Visit>
void SettingsText::forEachLineOf(std::string_view key, std::string_view name, Visit visit) const {
  // Folded once here and compared with each folded line name, so "socketport" matches a line
  // written as "SocketPort".
  const std::string wanted = folded(name);
  for (const Section& section : sectionsOf(key)) {
    forEachValueLine(section, [&](ValueLine&& line) {
      if (folded(line.name) == wanted) {
        visit(std::move(line));
      }
    });
  }
}

bool SettingsText::keyExists(std::string_view path) const {
  if (!sectionsOf(path).empty()) {
    return true;
  }
  // The sections below a key follow it in the order of paths.
  const std::string below = std::string(path) + kKeySeparator;
  // Finds the first section not below path plus a separator; path has children only when that
  // section starts with the prefix. For path "A" with sections "A!" and "AB", the search lands on
  // "AB", the prefix differs and the answer is false.
  const auto next = std::partition_point(sections_.begin(), sections_.end(), [&](const Section& s) {
    return compareFolded(view(s.path), below) < 0;
  });
  return next != sections_.end() &&
         compareFolded(view(next->path).substr(0, below.size()), below) == 0;
}

std::optional<SettingsValue> SettingsText::find(std::string_view key, std::string_view name) const {
  // Every matching line is visited and only the last is kept, so a later duplicate overrides an
  // earlier one; the value is decoded before returning, while text_ is unchanged.
  std::optional<std::string_view> last;
  forEachLineOf(key, name, [&](ValueLine&& line) { last = line.rest; });
  return last ? std::optional<SettingsValue>(readValue(*last)) : std::nullopt;
}

std::string_view SettingsText::lineBreakBefore(std::size_t at) const {
  // The break of the nearest line before, else of the first line after:
  // a file written with CRLF keeps CRLF throughout.
  std::size_t newline = at > 0 ? text_.rfind('\n', at - 1) : std::string::npos;
  if (newline == std::string::npos) newline = text_.find('\n', at);
  // A break counts as CRLF only when the byte before its '\n' is '\r'; a text with no '\n' at all
  // gets "\n".
  return newline != std::string::npos && newline > 0 && text_[newline - 1] == '\r' ? "\r\n" : "\n";
}

void SettingsText::insertLine(std::size_t at, const std::string& line) {
  const std::string_view line_break = lineBreakBefore(at);
  // A text that does not end in a break, such as "[A]" with the insertion at its end, first gets a
  // break so that the new line does not join the last one.
  const bool needs_break = at > 0 && text_[at - 1] != '\n';
  text_.insert(
      at, (needs_break ? std::string(line_break) : std::string()) + line + std::string(line_break));
}

void SettingsText::appendSection(std::string_view path) {
  if (text_.empty()) {
    // Only an empty text gets the header; a text holding only blanks or comments is left without
    // one.
    text_ = kHeader;
  }
  const std::string_view line_break = lineBreakBefore(text_.size());
  // The leading break leaves a blank line before each appended header, and insertLine adds the
  // break after it.
  insertLine(text_.size(), std::string(line_break) + "[" + std::string(path) + "]");
  // Reparsing here lets setValue find the new section at once.
  parse();
}

bool SettingsText::addKey(std::string_view path) {
  if (!validKeyPath(path)) {
    return false;
  }
  // An existing key, including a parent that has only sections below it, gets no section of its
  // own.
  if (!keyExists(path)) {
    appendSection(path);
  }
  return true;
}

bool SettingsText::setValue(std::string_view key, std::string_view name,
                            const SettingsValue& value) {
  if (!keyExists(key)) {
    return false;
  }
  std::optional<ValueLine> last;
  forEachLineOf(key, name, [&](ValueLine&& line) { last = std::move(line); });
  if (last) {  // in its place, as that line spells the name
    // Only the trimmed content is replaced, so the line's leading blanks and its line break stay
    // as they were.
    text_.replace(last->content.begin, last->content.end - last->content.begin,
                  valueLine(last->name, value));
  } else {
    if (sectionsOf(key).empty()) {  // a parent key that has no section of its own yet
      appendSection(key);
    }
    // After the last value of the key's last section, or after its header.
    const Section& section = sectionsOf(key).back();
    // With no value line in the section, the new line goes right after the header.
    std::size_t at = section.body.begin;
    // Each value line moves `at` past itself, so comments and other lines after the last value end
    // up below the new line.
    forEachValueLine(section, [&at](ValueLine&& line) { at = line.line.end; });
    insertLine(at, valueLine(name, value));
  }
  // Every edit leaves the index spans stale, and parse rebuilds them.
  parse();
  return true;
}

bool SettingsText::eraseValue(std::string_view key, std::string_view name) {
  std::vector<Span> lines;
  forEachLineOf(key, name, [&lines](ValueLine&& line) { lines.push_back(line.line); });
  // From the last line back, so that the earlier ones stay where they are.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    text_.erase(line->begin, line->end - line->begin);
  }
  parse();
  // When nothing was erased, the reparse leaves the index as it was.
  return !lines.empty();
}

}  // namespace platform

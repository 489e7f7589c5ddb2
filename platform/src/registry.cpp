#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// The file reads like this; one section per key, one line per value:
//   [Software\wenrik\Korvane\Settings]
//   "SocketPort"=dword:0000f550
//   "Name"=string:"text with \" \\ \n and \x01 escaped"
//   "Layout"=binary:0a1bff
// A line that does not read this way is ignored, so a damaged file loses
// only its damaged lines.
constexpr std::string_view kHeader = "; Settings of the wenrik programs, one section per key.\n";
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kStringTag = "string:";
constexpr std::string_view kBinaryTag = "binary:";
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kDwordDigits = 8;
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
constexpr char kKeySeparator = '\\';

struct Value {
  std::string name;
  Registry::Type type = Registry::Type::Dword;
  std::uint32_t dword = 0;
  std::string bytes;  // the text of a string, the bytes of a binary value
};

struct Key {
  std::string path;
  std::vector<Value> values;
};

using Contents = std::vector<Key>;  // in file order

// Every Registry object of the process reads, changes and rewrites the same
// file; one lock keeps two such updates from losing each other's change.
std::mutex& fileMutex() {
  static std::mutex mutex;
  return mutex;
}

// Key and value names compare without regard to ASCII case, as the
// system's registry does.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// A key path is one or more non-empty names joined by backslashes.
bool validKeyPath(std::string_view path) {
  if (path.empty() || path.front() == kKeySeparator || path.back() == kKeySeparator ||
      path.find("\\\\") != std::string_view::npos) {
    return false;
  }
  for (const char c : path) {
    if (isControl(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// A key exists when it has a section or is the parent of one.
bool keyExists(const Contents& contents, std::string_view path) {
  for (const Key& key : contents) {
    const std::string_view other = key.path;
    if (sameName(other, path) ||
        (other.size() > path.size() && other[path.size()] == kKeySeparator &&
         sameName(other.substr(0, path.size()), path))) {
      return true;
    }
  }
  return false;
}

Key* findKey(Contents& contents, std::string_view path) {
  for (Key& key : contents) {
    if (sameName(key.path, path)) {
      return &key;
    }
  }
  return nullptr;
}

Value* findValue(Key& key, std::string_view name) {
  for (Value& value : key.values) {
    if (sameName(value.name, name)) {
      return &value;
    }
  }
  return nullptr;
}

void putValue(Key& key, Value value) {
  if (Value* old = findValue(key, value.name)) {
    value.name = std::move(old->name);  // the first spelling of a name stays
    *old = std::move(value);
  } else {
    key.values.push_back(std::move(value));
  }
}

// --- Writing the text ---

void appendHexByte(std::string& out, unsigned char byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0f];
}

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
        if (isControl(static_cast<unsigned char>(c))) {
          out += "\\x";
          appendHexByte(out, static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void appendValue(std::string& out, const Value& value) {
  appendQuoted(out, value.name);
  out += '=';
  switch (value.type) {
    case Registry::Type::Dword:
      out += kDwordTag;
      for (int shift = (kDwordDigits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHexDigits[(value.dword >> shift) & 0x0f];
      }
      break;
    case Registry::Type::String:
      out += kStringTag;
      appendQuoted(out, value.bytes);
      break;
    case Registry::Type::Binary:
      out += kBinaryTag;
      for (const char byte : value.bytes) {
        appendHexByte(out, static_cast<unsigned char>(byte));
      }
      break;
  }
  out += '\n';
}

std::string format(const Contents& contents) {
  std::string out(kHeader);
  for (const Key& key : contents) {
    out += "\n[" + key.path + "]\n";
    for (const Value& value : key.values) {
      appendValue(out, value);
    }
  }
  return out;
}

// --- Reading the text ---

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
  const int high = digits.size() >= 2 ? hexDigit(digits[0]) : -1;
  const int low = digits.size() >= 2 ? hexDigit(digits[1]) : -1;
  if (high < 0 || low < 0) {
    return false;
  }
  *byte = static_cast<char>(high << 4 | low);
  return true;
}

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

bool consumeTag(std::string_view& in, std::string_view tag) {
  if (in.substr(0, tag.size()) != tag) {
    return false;
  }
  in.remove_prefix(tag.size());
  return true;
}

std::optional<Value> readValueLine(std::string_view line) {
  Value value;
  if (!readQuoted(line, &value.name) || !consumeTag(line, "=")) {
    return std::nullopt;
  }
  bool ok = false;
  if (consumeTag(line, kDwordTag)) {
    value.type = Registry::Type::Dword;
    ok = readDword(line, &value.dword);
  } else if (consumeTag(line, kStringTag)) {
    value.type = Registry::Type::String;
    ok = readQuoted(line, &value.bytes) && line.empty();
  } else if (consumeTag(line, kBinaryTag)) {
    value.type = Registry::Type::Binary;
    ok = readBinary(line, &value.bytes);
  }
  return ok ? std::optional<Value>(std::move(value)) : std::nullopt;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

Contents parse(std::string_view text) {
  Contents contents;
  // Null while the lines belong to no key (before the first section, or
  // after a damaged section line, whose values must not land in another key).
  Key* current = nullptr;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') {
      continue;
    }
    if (line.front() == '[') {
      const std::string_view path = line.back() == ']' ? line.substr(1, line.size() - 2) : "";
      current = nullptr;
      if (validKeyPath(path)) {
        current = findKey(contents, path);
        if (current == nullptr) {
          current = &contents.emplace_back(Key{std::string(path), {}});
        }
      }
    } else if (current != nullptr) {
      if (auto value = readValueLine(line)) {
        putValue(*current, std::move(*value));
      }
    }
  }
  return contents;
}

// --- The file ---

bool readAll(int fd, std::string* text) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) {
      return true;
    }
    if (got < 0 && errno != EINTR) {
      return false;
    }
    if (got > 0) {
      text->append(buffer, static_cast<std::size_t>(got));
    }
  }
}

// A missing file is an empty registry; a file that exists but cannot be
// read fails, so that no write replaces what could not be read.
bool load(const std::string& path, Contents* contents) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  std::string text;
  const bool ok = readAll(fd, &text);
  ::close(fd);
  if (ok) {
    *contents = parse(text);
  }
  return ok;
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno != EINTR) {
      return false;
    }
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder) {
  for (auto slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (::mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      return true;
    }
  }
}

// Written to a temporary file beside the registry and renamed over it, so
// that a reader or a crash sees either the old file or the new one.
bool store(const std::string& path, const Contents& contents) {
  if (!makeFolders(folderOf(path))) {
    return false;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  bool ok = ::fchmod(fd, kFileMode) == 0 && writeAll(fd, format(contents)) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

std::optional<Value> readValue(const std::string& path, std::string_view key_path,
                               std::string_view name, Registry::Type type) {
  std::lock_guard lock(fileMutex());
  Contents contents;
  if (!load(path, &contents)) {
    return std::nullopt;
  }
  Key* key = findKey(contents, key_path);
  Value* value = key != nullptr ? findValue(*key, name) : nullptr;
  if (value == nullptr || value->type != type) {
    return std::nullopt;
  }
  return std::move(*value);
}

bool writeValue(const std::string& path, const std::string& key_path, Value value) {
  std::lock_guard lock(fileMutex());
  Contents contents;
  if (!load(path, &contents) || !keyExists(contents, key_path)) {
    return false;
  }
  Key* key = findKey(contents, key_path);
  if (key == nullptr) {  // a parent key that has no section of its own yet
    key = &contents.emplace_back(Key{key_path, {}});
  }
  putValue(*key, std::move(value));
  return store(path, contents);
}

const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string homeFolder() {
  if (const char* home = nonEmptyEnv("HOME")) {
    return home;
  }
  // A program started without HOME still has a home in the user database.
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return ".";
}

}  // namespace

std::string Registry::defaultPath() {
  if (const char* file = nonEmptyEnv("RV_REGISTRY")) {
    return file;
  }
  const char* config = nonEmptyEnv("XDG_CONFIG_HOME");
  return (config != nullptr ? std::string(config) : homeFolder() + "/.config") +
         "/wenrik/registry.ini";
}

Registry::Registry(std::string path) : path_(std::move(path)) {}

bool Registry::openKey(const std::string& key) const {
  std::lock_guard lock(fileMutex());
  Contents contents;
  return load(path_, &contents) && keyExists(contents, key);
}

bool Registry::createKey(const std::string& key) {
  if (!validKeyPath(key)) {
    return false;
  }
  std::lock_guard lock(fileMutex());
  Contents contents;
  if (!load(path_, &contents)) {
    return false;
  }
  if (keyExists(contents, key)) {
    return true;
  }
  contents.push_back(Key{key, {}});
  return store(path_, contents);
}

bool Registry::queryDword(const std::string& key, const std::string& name,
                          std::uint32_t* value) const {
  const auto found = readValue(path_, key, name, Type::Dword);
  if (found && value != nullptr) {
    *value = found->dword;
  }
  return found.has_value();
}

bool Registry::queryString(const std::string& key, const std::string& name,
                           std::string* value) const {
  auto found = readValue(path_, key, name, Type::String);
  if (found && value != nullptr) {
    *value = std::move(found->bytes);
  }
  return found.has_value();
}

bool Registry::queryBinary(const std::string& key, const std::string& name,
                           std::vector<std::uint8_t>* value) const {
  const auto found = readValue(path_, key, name, Type::Binary);
  if (found && value != nullptr) {
    value->assign(found->bytes.begin(), found->bytes.end());
  }
  return found.has_value();
}

bool Registry::setDword(const std::string& key, const std::string& name, std::uint32_t value) {
  return writeValue(path_, key, Value{name, Type::Dword, value, {}});
}

bool Registry::setString(const std::string& key, const std::string& name,
                         const std::string& value) {
  return writeValue(path_, key, Value{name, Type::String, 0, value});
}

bool Registry::setBinary(const std::string& key, const std::string& name,
                         const std::vector<std::uint8_t>& value) {
  return writeValue(path_, key,
                    Value{name, Type::Binary, 0, std::string(value.begin(), value.end())});
}

bool Registry::deleteValue(const std::string& key, const std::string& name) {
  std::lock_guard lock(fileMutex());
  Contents contents;
  Key* found = load(path_, &contents) ? findKey(contents, key) : nullptr;
  if (found == nullptr || findValue(*found, name) == nullptr) {
    return false;
  }
  std::erase_if(found->values, [&name](const Value& value) { return sameName(value.name, name); });
  return store(path_, contents);
}

}  // namespace platform

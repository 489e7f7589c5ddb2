#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The current user's registry, kept in one file: $RV_REGISTRY when set, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/wenrik/registry.ini. Sections are key
// paths such as "Software\wenrik"; values are typed. As in the system's
// registry, a key must exist (openKey) or be created (createKey) before
// values are set in it, and a query fails for a missing value or one of
// another type.
//
// The file is read once per change (its identity, size and modification
// time) and shared by every Registry object of the process. A write reads
// the file again, changes only the lines of the value it sets (lines the
// reader does not understand stay as they are) and replaces the file with
// platform::replaceFile, keeping the mode its owner gave it (a new file is
// 0600); all of it under a lock on the file that every program using it
// takes, by whatever name, so that two programs writing at once keep each
// other's values. Another program's lock is waited for in turn, for as
// long as that program writes the file; one that holds it kLockWait
// without changing it (stuck, stopped, another user's) fails the write,
// which says so. A reading takes the same lock shared, so that a file
// written in place is never read half written; it waits as a write does,
// then reads the file as it stands. Anything else at the
// path (a device such as /dev/null, a FIFO, a folder), a file larger than
// kMaxFileSize or one that cannot be read is read as empty settings and
// never written; one line says so, once. A write that fails says why, in
// one line.
class Registry {
 public:
  enum class Type { Dword, String, Binary };

  static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;
  // The longest a read or write waits for the file's lock that another
  // program holds without changing the file; then a write fails, and says
  // so.
  static constexpr std::chrono::milliseconds kLockWait{3000};

  // Where the one-line notices go (a file refused, a value of the wrong
  // form); standard error until a sink is set, and again after an empty one
  // is set. The sink runs while the file's lock is held: it must not use a
  // Registry.
  using NoticeSink = std::function<void(const std::string& line)>;
  static void setNoticeSink(NoticeSink sink);

  // The file named by the environment, as above.
  static std::string defaultPath();

  explicit Registry(std::string path = defaultPath());

  const std::string& path() const { return path_; }

  bool openKey(const std::string& key) const;
  bool createKey(const std::string& key);

  // A value that is there in another form (another type, or a line that
  // does not read) fails the query and is reported once per change of the
  // file.
  bool queryDword(const std::string& key, const std::string& name, std::uint32_t* value) const;
  bool queryString(const std::string& key, const std::string& name, std::string* value) const;
  bool queryBinary(const std::string& key, const std::string& name,
                   std::vector<std::uint8_t>* value) const;
  // Whether the key holds a value of that name, whatever its form: only an
  // absent value may be given its default.
  bool hasValue(const std::string& key, const std::string& name) const;

  // Fail when the key does not exist or the file cannot be written.
  bool setDword(const std::string& key, const std::string& name, std::uint32_t value);
  bool setString(const std::string& key, const std::string& name, const std::string& value);
  bool setBinary(const std::string& key, const std::string& name,
                 const std::vector<std::uint8_t>& value);

  bool deleteValue(const std::string& key, const std::string& name);

 private:
  std::string path_;
};

}  // namespace platform

#include "platform/registry.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "held_in_flush.h"
#include "platform/safe_replace.h"
#include "unprivileged_user.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kKey[] = "Software\\wenrik\\Korvane\\Settings";

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder per test, removed afterwards; the registry's notices are
// recorded instead of printed.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rv-registry-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    Registry::setNoticeSink([this](const std::string& line) { notices_.push_back(line); });
  }
  void TearDown() override {
    Registry::setNoticeSink({});
    fs::remove_all(folder_);
  }

  std::string file() const { return (folder_ / "registry.ini").string(); }

  std::string readFile() const { return readText(file()); }

  void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }

  fs::path folder_;
  std::vector<std::string> notices_;
};

// Sets an environment variable for one scope, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Puts other file-system calls under the settings for one scope, then the
// ones that were there.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileSystemCalls calls)
      : previous_(setFileSystemCalls(std::move(calls))) {}
  ~ScopedFileCalls() { setFileSystemCalls(std::move(previous_)); }
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  FileSystemCalls previous_;
};

// The system's calls, with every lock taken through `flock`.
FileSystemCalls withLocks(std::function<int(int fd, int operation)> flock) {
  FileSystemCalls calls = systemFileCalls();
  calls.flock = std::move(flock);
  return calls;
}

// Replaces the file at `path` as another program's write does: a new file
// renamed over it.
void replaceAsAnotherProgram(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".other";
  std::ofstream(temporary, std::ios::binary) << text;
  ASSERT_EQ(::rename(temporary.c_str(), path.c_str()), 0);
}

// In a forked child: the rest runs as `nobody` where the tests run as root,
// whom no mode binds; false when the change fails.
// Runs `check` in a forked child as `nobody` where the tests run as root;
// its failures fail the test.
void expectAsNobody(const std::function<void()>& check) {
  EXPECT_EQ(test_support::runAsUnprivilegedUser(check), 0);
}

// Every call that writes the file, each of which must fail and write
// nothing on a file that was refused on reading.
void expectEveryWriteRefused(Registry& registry) {
  EXPECT_FALSE(registry.createKey("Software\\wenrik\\New"));
  EXPECT_FALSE(registry.createKey("Software\\wenrik"));
  EXPECT_FALSE(registry.setDword("Software\\wenrik", "V", 2));
  EXPECT_FALSE(registry.setString("Software\\wenrik", "S", "s"));
  EXPECT_FALSE(registry.setBinary("Software\\wenrik", "B", {1}));
  EXPECT_FALSE(registry.deleteValue("Software\\wenrik", "V"));
}

TEST_F(RegistryTest, DwordsRoundTrip) {
  Registry writer(file());
  ASSERT_TRUE(writer.createKey(kKey));
  const std::uint32_t cases[] = {0, 1, 0xf550, 0x80000000, 0xffffffff};
  for (const std::uint32_t value : cases) {
    ASSERT_TRUE(writer.setDword(kKey, "SocketPort", value));
    std::uint32_t read = ~value;
    EXPECT_TRUE(Registry(file()).queryDword(kKey, "SocketPort", &read));
    EXPECT_EQ(read, value);
  }
}

TEST_F(RegistryTest, StringsRoundTripWhateverTheyHold) {
  Registry writer(file());
  ASSERT_TRUE(writer.createKey(kKey));
  const std::string cases[] = {
      "",
      "C:\\Program Files\\wenrik",
      "say \"hi\"",
      "two\nlines\r\nand\ttab",
      "control \x01\x1f\x7f and nul \0 inside"s,
      "\xe4\xb8\xad\xe6\x96\x87 UTF-8",
      "[Not\\A\\Section]",
      "\"Fake\"=dword:00000001",
      "trailing blanks  ",
  };
  for (const std::string& value : cases) {
    ASSERT_TRUE(writer.setString(kKey, "Name", value));
    std::string read = "stale";
    EXPECT_TRUE(Registry(file()).queryString(kKey, "Name", &read));
    EXPECT_EQ(read, value);
  }
}

TEST_F(RegistryTest, BinariesRoundTrip) {
  std::vector<std::uint8_t> every_byte(256);
  for (std::size_t i = 0; i < every_byte.size(); ++i) {
    every_byte[i] = static_cast<std::uint8_t>(i);
  }
  const std::vector<std::uint8_t> cases[] = {{}, {0x0a}, {0x00, 0xff, 0x10}, every_byte};
  Registry writer(file());
  ASSERT_TRUE(writer.createKey(kKey));
  for (const auto& value : cases) {
    ASSERT_TRUE(writer.setBinary(kKey, "BCGSettings", value));
    std::vector<std::uint8_t> read{0x55};
    EXPECT_TRUE(Registry(file()).queryBinary(kKey, "BCGSettings", &read));
    EXPECT_EQ(read, value);
  }
}

TEST_F(RegistryTest, ValueNamesAreEscapedToo) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  const std::string names[] = {"", "with \"quotes\" and \\", "line\nbreak", "a=b:c"};
  std::uint32_t n = 0;
  for (const std::string& name : names) {
    ASSERT_TRUE(registry.setDword(kKey, name, ++n));
  }
  n = 0;
  for (const std::string& name : names) {
    std::uint32_t read = 0;
    EXPECT_TRUE(registry.queryDword(kKey, name, &read)) << name;
    EXPECT_EQ(read, ++n);
  }
}

TEST_F(RegistryTest, KeysMustExistBeforeValuesAreSet) {
  Registry registry(file());
  EXPECT_FALSE(registry.openKey("Software\\wenrik"));
  EXPECT_FALSE(registry.setDword("Software\\wenrik", "SocketPort", 1));
  EXPECT_FALSE(fs::exists(file()));

  ASSERT_TRUE(registry.createKey("Software\\wenrik\\Kor Vane\\Settings"));
  EXPECT_TRUE(registry.createKey("Software\\wenrik\\Kor Vane\\Settings"));  // exists: fine
  for (const char* parent : {"Software", "Software\\wenrik", "Software\\wenrik\\Kor Vane"}) {
    EXPECT_TRUE(registry.openKey(parent)) << parent;
  }
  EXPECT_FALSE(registry.openKey("Software\\wen"));
  EXPECT_FALSE(registry.openKey("Software\\wenrik\\Kor"));

  // A parent created on the way takes values like any other key.
  EXPECT_TRUE(registry.setDword("Software\\wenrik", "SocketPort", 62800));
  std::uint32_t port = 0;
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "SocketPort", &port));
  EXPECT_EQ(port, 62800u);
}

TEST_F(RegistryTest, MalformedKeyPathsAreRefused) {
  Registry registry(file());
  for (const char* key : {"", "\\Software", "Software\\", "Software\\\\wenrik", "Soft\nware"}) {
    EXPECT_FALSE(registry.createKey(key)) << key;
  }
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCase) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey("Software\\wenrik"));
  ASSERT_TRUE(registry.setDword("SOFTWARE\\Wenrik", "SocketPort", 7));
  ASSERT_TRUE(registry.setDword("software\\wenrik", "SOCKETPORT", 8));  // same value
  std::uint32_t value = 0;
  EXPECT_TRUE(registry.queryDword("Software\\WENRIK", "socketport", &value));
  EXPECT_EQ(value, 8u);
  EXPECT_TRUE(registry.openKey("SOFTWARE"));
  // The first spelling is kept, and there is one value.
  const std::string text = readFile();
  EXPECT_NE(text.find("[Software\\wenrik]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"SocketPort\"="), std::string::npos) << text;
  EXPECT_EQ(text.find("SOCKETPORT"), std::string::npos) << text;
}

TEST_F(RegistryTest, QueriesFailForMissingValuesAndOtherTypes) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  ASSERT_TRUE(registry.setDword(kKey, "Number", 1));
  ASSERT_TRUE(registry.setString(kKey, "Text", "t"));
  ASSERT_TRUE(registry.setBinary(kKey, "Bytes", {1}));

  std::uint32_t dword = 99;
  std::string text = "untouched";
  std::vector<std::uint8_t> bytes{9};
  EXPECT_FALSE(registry.queryDword(kKey, "Text", &dword));
  EXPECT_FALSE(registry.queryDword(kKey, "Missing", &dword));
  EXPECT_FALSE(registry.queryString(kKey, "Number", &text));
  EXPECT_FALSE(registry.queryString(kKey, "Bytes", &text));
  EXPECT_FALSE(registry.queryBinary(kKey, "Text", &bytes));
  EXPECT_FALSE(registry.queryBinary("Software\\Other", "Bytes", &bytes));
  EXPECT_EQ(dword, 99u);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});

  // Setting a value of another type replaces it.
  ASSERT_TRUE(registry.setString(kKey, "Number", "one"));
  EXPECT_FALSE(registry.queryDword(kKey, "Number", &dword));
  EXPECT_TRUE(registry.queryString(kKey, "Number", &text));
  EXPECT_EQ(text, "one");
}

TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  ASSERT_TRUE(registry.setDword(kKey, "A", 1));
  ASSERT_TRUE(registry.setDword(kKey, "B", 2));
  EXPECT_TRUE(registry.deleteValue(kKey, "a"));
  EXPECT_FALSE(registry.queryDword(kKey, "A", nullptr));
  EXPECT_TRUE(registry.queryDword(kKey, "B", nullptr));
  EXPECT_FALSE(registry.deleteValue(kKey, "A"));
  EXPECT_FALSE(registry.deleteValue("Software\\Other", "B"));
  EXPECT_TRUE(registry.openKey(kKey));  // the key stays
}

TEST_F(RegistryTest, WritesReplaceTheFileWithAPrivateOne) {
  const std::string nested = (folder_ / "config" / "wenrik" / "registry.ini").string();
  Registry registry(nested);
  ASSERT_TRUE(registry.createKey(kKey));

  struct stat info {};
  ASSERT_EQ(::stat(nested.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((folder_ / "config").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A reader holding the old file keeps reading the old contents: the file
  // is replaced, never rewritten in place.
  ASSERT_EQ(::stat(nested.c_str(), &info), 0);
  const ino_t before = info.st_ino;
  std::ifstream old_reader(nested, std::ios::binary);
  ASSERT_TRUE(registry.setString(kKey, "Name", "new"));
  std::stringstream old_text;
  old_text << old_reader.rdbuf();
  EXPECT_EQ(old_text.str().find("new"), std::string::npos);

  ASSERT_EQ(::stat(nested.c_str(), &info), 0);
  EXPECT_NE(info.st_ino, before);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  const auto files = std::distance(fs::directory_iterator(folder_ / "config" / "wenrik"),
                                   fs::directory_iterator());
  EXPECT_EQ(files, 1);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverOverwritten) {
  fs::create_directory(file());  // a folder where the file should be
  Registry registry(file());
  EXPECT_FALSE(registry.createKey(kKey));
  EXPECT_FALSE(registry.openKey(kKey));
  EXPECT_TRUE(fs::is_directory(file()));
  fs::remove(file());

  // A plain file that this user may write but not read, in a folder open
  // to all: a write would replace it. Run by another user where the tests
  // run as root, whom no mode keeps from reading.
  const std::string text = "[Software\\wenrik]\n\"V\"=dword:00000001\n";
  writeFile(text);
  ASSERT_EQ(::chmod(file().c_str(), 0222), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  expectAsNobody([&] {
    Registry unreadable(file());
    expectEveryWriteRefused(unreadable);
    EXPECT_FALSE(unreadable.openKey("Software\\wenrik"));
  });
  ASSERT_EQ(::chmod(file().c_str(), 0600), 0);
  EXPECT_EQ(readFile(), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(RegistryTest, DamagedLinesAreIgnoredAndTheRestIsRead) {
  const std::string damaged =
      "\"Orphan\"=dword:00000001\n"  // before any section
      "[Software\\wenrik]\n"
      "\"Good\"=dword:0000f550\n"
      "  \"Spaced\"=string:\"ok\"  \r\n"
      "\"TooLong\"=dword:123456789\n"
      "\"NotHex\"=dword:12g4\n"
      "\"NoType\"=00000001\n"
      "\"Odd\"=binary:abc\n"
      "\"Open\"=string:\"never closed\n"
      "\"Tail\"=string:\"x\" junk\n"
      "\"BadEscape\"=string:\"\\q\"\n"
      "\"ShortHex\"=string:\"\\x4\"\n"
      "Unquoted=dword:00000001\n"
      "\x00\xff\xfe garbage\n"
      "[Software\\broken\n"
      "\"Lost\"=dword:00000001\n"
      "[Software\\wenrik]\n"
      "\"Blob\"=binary:0A1b\n"s;
  writeFile(damaged);
  Registry registry(file());
  std::uint32_t dword = 0;
  std::string text;
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "Good", &dword));
  EXPECT_EQ(dword, 0xf550u);
  EXPECT_TRUE(registry.queryString("Software\\wenrik", "Spaced", &text));
  EXPECT_EQ(text, "ok");
  EXPECT_TRUE(registry.queryBinary("Software\\wenrik", "Blob", &bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x0a, 0x1b}));
  for (const char* name : {"Orphan", "TooLong", "NotHex", "NoType", "Unquoted", "Lost"}) {
    EXPECT_FALSE(registry.queryDword("Software\\wenrik", name, &dword)) << name;
  }
  for (const char* name : {"Open", "Tail", "BadEscape", "ShortHex"}) {
    EXPECT_FALSE(registry.queryString("Software\\wenrik", name, &text)) << name;
  }
  EXPECT_FALSE(registry.queryBinary("Software\\wenrik", "Odd", &bytes));
  EXPECT_FALSE(registry.openKey("Software\\broken"));

  // A damaged value is there, in a form no query takes; each is reported
  // once, however often it is asked for.
  EXPECT_TRUE(registry.hasValue("Software\\wenrik", "TooLong"));
  EXPECT_FALSE(registry.hasValue("Software\\wenrik", "Unquoted"));
  EXPECT_FALSE(registry.queryDword("Software\\wenrik", "TooLong", &dword));
  ASSERT_EQ(notices_.size(), 8u);
  EXPECT_THAT(notices_[0], HasSubstr("\"TooLong\" under Software\\wenrik is not a dword value"));
  EXPECT_THAT(notices_[0], HasSubstr(file()));

  // The next write adds its line and keeps every other line as it was.
  ASSERT_TRUE(registry.setDword("Software\\wenrik", "Added", 5));
  EXPECT_EQ(readFile(), damaged + "\"Added\"=dword:00000005\n");
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "Good", &dword));
  EXPECT_EQ(dword, 0xf550u);
}

TEST_F(RegistryTest, ChangesTouchOnlyTheirLinesAndKeepTheRest) {
  const std::string kByteOrderMark = "\xEF\xBB\xBF";
  writeFile(kByteOrderMark +
            "[Software\\wenrik]\r\n"
            "; kept by hand\r\n"
            "  \"SocketPort\"=dword:00001000\r\n"
            "unknown line = 3\n"
            "\"Old\"=string:\"x\"\n"
            "\n"
            "[Other]\n"
            "\"Keep\"=binary:00\n"
            "# not a comment this file knows");
  Registry registry(file());
  std::uint32_t port = 0;
  ASSERT_TRUE(registry.queryDword("Software\\wenrik", "SocketPort", &port));  // past the mark
  EXPECT_EQ(port, 0x1000u);

  ASSERT_TRUE(registry.setDword("Software\\wenrik", "socketport", 62800));  // in its place
  ASSERT_TRUE(registry.setString("Software\\wenrik", "New", "n"));  // after the key's last value
  ASSERT_TRUE(registry.deleteValue("Software\\wenrik", "Old"));
  ASSERT_TRUE(registry.createKey("Software\\wenrik\\Sub"));  // a new section at the end
  EXPECT_EQ(readFile(), kByteOrderMark +
                            "[Software\\wenrik]\r\n"
                            "; kept by hand\r\n"
                            "  \"SocketPort\"=dword:0000f550\r\n"
                            "unknown line = 3\n"
                            "\"New\"=string:\"n\"\n"
                            "\n"
                            "[Other]\n"
                            "\"Keep\"=binary:00\n"
                            "# not a comment this file knows\n"
                            "\n"
                            "[Software\\wenrik\\Sub]\n");
  EXPECT_THAT(notices_, IsEmpty());
}

TEST_F(RegistryTest, AValueNamedTwiceIsTheLastAndGoesWhole) {
  writeFile(
      "[Software\\wenrik]\n"
      "\"A\"=dword:00000001\n"
      "[Software\\wenrik]\n"
      "\"a\"=dword:00000002\n");
  Registry registry(file());
  std::uint32_t value = 0;
  ASSERT_TRUE(registry.queryDword("Software\\wenrik", "A", &value));
  EXPECT_EQ(value, 2u);
  ASSERT_TRUE(registry.setDword("Software\\wenrik", "A", 3));
  EXPECT_EQ(readFile(),
            "[Software\\wenrik]\n"
            "\"A\"=dword:00000001\n"
            "[Software\\wenrik]\n"
            "\"a\"=dword:00000003\n");
  // Deleted, no earlier line comes back in its place.
  ASSERT_TRUE(registry.deleteValue("Software\\wenrik", "A"));
  EXPECT_FALSE(registry.hasValue("Software\\wenrik", "A"));
  EXPECT_EQ(readFile(), "[Software\\wenrik]\n[Software\\wenrik]\n");
}

TEST_F(RegistryTest, AChangeByAnotherProgramIsReadAgain) {
  writeFile("[K]\n\"V\"=dword:00000001\n");
  Registry registry(file());
  std::uint32_t value = 0;
  ASSERT_TRUE(registry.queryDword("K", "V", &value));
  EXPECT_EQ(value, 1u);

  // The same size, rewritten in place: the modification time tells.
  struct stat before {};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  writeFile("[K]\n\"V\"=dword:00000002\n");
  const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), later, 0), 0);
  ASSERT_TRUE(registry.queryDword("K", "V", &value));
  EXPECT_EQ(value, 2u);

  writeFile("[K]\n\"V\"=dword:00000003\n\"W\"=dword:00000004\n");
  EXPECT_TRUE(registry.queryDword("K", "W", &value));
  fs::remove(file());
  EXPECT_FALSE(registry.openKey("K"));
}

// Dotfiles kept elsewhere: the link stays, the file it names is updated.
TEST_F(RegistryTest, ASymbolicLinkIsFollowedAndKept) {
  constexpr fs::perms kSharedWithGroup =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  struct Case {
    const char* name;
    std::vector<std::string> links;  // from the settings path on, each naming the next
    bool target_exists;
  };
  const fs::path dotfiles = folder_ / "dotfiles";
  const std::string target = (dotfiles / "registry.ini").string();
  const Case cases[] = {
      {"absolute", {target}, true},
      {"relative", {"dotfiles/registry.ini"}, true},
      {"two links", {(folder_ / "middle").string(), "dotfiles/registry.ini"}, true},
      {"to a file not yet made", {target}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dotfiles);
    fs::remove(file());
    fs::remove(folder_ / "middle");
    fs::create_directory(dotfiles);
    if (c.target_exists) {
      std::ofstream(target) << "; mine\n[Software]\n";
      fs::permissions(target, kSharedWithGroup);
    }
    std::string from = file();
    for (const std::string& to : c.links) {
      ASSERT_EQ(::symlink(to.c_str(), from.c_str()), 0);
      from = to.front() == '/' ? to : (folder_ / to).string();
    }

    Registry registry(file());
    ASSERT_TRUE(registry.createKey("Software\\wenrik"));
    ASSERT_TRUE(registry.setDword("Software\\wenrik", "SocketPort", 62800));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()).string(), c.links.front());
    std::uint32_t port = 0;
    EXPECT_TRUE(Registry(target).queryDword("Software\\wenrik", "SocketPort", &port));
    EXPECT_EQ(port, 62800u);
    if (c.target_exists) {
      EXPECT_EQ(readText(target).rfind("; mine\n[Software]\n", 0), 0u);
    }
    // The file the link names keeps its mode; one made anew is private.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              c.target_exists ? kSharedWithGroup : fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
  }
}

// What a non-regular file at the settings path must show: read as empty
// settings without blocking, refused for every write, left as it was, and
// told in one line.
void expectReadAsEmptyAndLeftAlone(const std::string& path, mode_t type,
                                   const std::vector<std::string>& notices) {
  Registry registry(path);
  EXPECT_FALSE(registry.openKey("Software"));
  EXPECT_FALSE(registry.queryDword("Software\\wenrik", "SocketPort", nullptr));
  EXPECT_FALSE(registry.createKey("Software\\wenrik"));
  EXPECT_FALSE(registry.setDword("Software\\wenrik", "SocketPort", 62800));
  EXPECT_FALSE(registry.deleteValue("Software\\wenrik", "SocketPort"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & S_IFMT, type);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_THAT(notices[0], HasSubstr(path));
  EXPECT_THAT(notices[0], HasSubstr("is not a regular file: running on defaults"));
}

TEST_F(RegistryTest, ADeviceAtThePathIsNeitherReadNorReplaced) {
  // A private twin of /dev/null, where this user may make one.
  if (::mknod(file().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
  }
  expectReadAsEmptyAndLeftAlone(file(), S_IFCHR, notices_);
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_rdev, makedev(1, 3));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(RegistryTest, AFifoOrAFolderAtThePathIsNeitherReadNorReplaced) {
  const std::string fifo = (folder_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  expectReadAsEmptyAndLeftAlone(fifo, S_IFIFO, notices_);

  // Through a link too: the link and the FIFO stay.
  notices_.clear();
  ASSERT_EQ(::symlink(fifo.c_str(), file().c_str()), 0);
  expectReadAsEmptyAndLeftAlone(file(), S_IFIFO, notices_);
  EXPECT_TRUE(fs::is_symlink(file()));

  notices_.clear();
  const std::string folder = (folder_ / "folder").string();
  fs::create_directory(folder);
  expectReadAsEmptyAndLeftAlone(folder, S_IFDIR, notices_);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3);
}

TEST_F(RegistryTest, AFileBeyondTheSizeLimitIsRefusedAndNoWriteCrossesIt) {
  writeFile("[Software\\wenrik]\n\"V\"=dword:00000001\n");
  ASSERT_EQ(::truncate(file().c_str(), Registry::kMaxFileSize + 1), 0);
  Registry registry(file());
  EXPECT_FALSE(registry.openKey("Software\\wenrik"));
  EXPECT_FALSE(registry.setDword("Software\\wenrik", "V", 2));
  EXPECT_EQ(fs::file_size(file()), Registry::kMaxFileSize + 1);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0], HasSubstr("is larger than 16 MiB: running on defaults"));
  expectEveryWriteRefused(registry);
  EXPECT_EQ(fs::file_size(file()), Registry::kMaxFileSize + 1);
  EXPECT_EQ(readFile().substr(0, 18), "[Software\\wenrik]\n");
  EXPECT_EQ(notices_.size(), 1u);

  // At the limit it is read; a write that would cross the limit is refused.
  notices_.clear();
  ASSERT_EQ(::truncate(file().c_str(), Registry::kMaxFileSize - 8), 0);
  std::uint32_t value = 0;
  EXPECT_TRUE(registry.queryDword("Software\\wenrik", "V", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(registry.setString("Software\\wenrik", "W", std::string(100, 'w')));
  EXPECT_EQ(fs::file_size(file()), Registry::kMaxFileSize - 8);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0], HasSubstr("is not written: it would grow beyond 16 MiB"));
}

// A program writing the settings through one name of the file, from its
// own working folder when one is given.
struct Writer {
  std::string name;
  std::string working_folder;
};

// Runs the writers at once, each in a process of its own (as `nobody`
// where the tests run as root, when `as_nobody`), each writing `values`
// dwords of its own; true when every write of every one succeeded.
bool writeAtOnce(const std::vector<Writer>& writers, int values, bool as_nobody) {
  std::vector<pid_t> children;
  for (std::size_t program = 0; program < writers.size(); ++program) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
      const Writer& writer = writers[program];
      if ((as_nobody && !test_support::becomeUnprivilegedUser()) ||
          (!writer.working_folder.empty() && ::chdir(writer.working_folder.c_str()) != 0)) {
        ::_exit(2);
      }
      Registry registry(writer.name);
      int failed = !registry.createKey(kKey);
      for (int i = 0; i < values; ++i) {
        failed += !registry.setDword(kKey, "P" + std::to_string(program) + "-" + std::to_string(i),
                                     static_cast<std::uint32_t>(i));
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  bool all_written = true;
  for (const pid_t child : children) {
    int status = 0;
    all_written &=
        ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return all_written;
}

// How many of the values that `writers` programs wrote the file holds.
int valuesKept(const std::string& path, int writers, int values) {
  Registry registry(path);
  int kept = 0;
  for (int program = 0; program < writers; ++program) {
    for (int i = 0; i < values; ++i) {
      std::uint32_t value = 0;
      kept += registry.queryDword(kKey, "P" + std::to_string(program) + "-" + std::to_string(i),
                                  &value) &&
              value == static_cast<std::uint32_t>(i);
    }
  }
  return kept;
}

// Two programs writing the settings at once (the link's server writing
// its port while the simulator saves its layout) keep every value,
// whatever name each reaches the file by.
TEST_F(RegistryTest, TwoProgramsWritingAtOnceKeepEachOthersValues) {
  constexpr int kValues = 200;
  const fs::path elsewhere = folder_ / "elsewhere";
  const std::string symbolic_link = (elsewhere / "link.ini").string();
  const std::string hard_link = (elsewhere / "hard.ini").string();
  struct Case {
    const char* name;
    Writer other;
  };
  const Case cases[] = {
      {"both by the file's own path", {file(), ""}},
      {"a symbolic link in another folder", {symbolic_link, ""}},
      {"a relative name", {"../registry.ini", elsewhere.string()}},
      {"a hard link in another folder", {hard_link, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(elsewhere);
    fs::remove(file());
    fs::create_directory(elsewhere);
    ASSERT_TRUE(Registry(file()).createKey(kKey));
    ASSERT_EQ(::symlink(file().c_str(), symbolic_link.c_str()), 0);
    ASSERT_EQ(::link(file().c_str(), hard_link.c_str()), 0);

    EXPECT_TRUE(writeAtOnce({{file(), ""}, c.other}, kValues, false));
    EXPECT_EQ(valuesKept(file(), 2, kValues), 2 * kValues);
    // Nothing but the file and the other folder: no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
  }
}

// A folder its user may write and enter but not read (mode 0300) still
// has its settings file locked, by a user whom the mode binds.
TEST_F(RegistryTest, WritersInAFolderTheyCannotReadKeepEachOthersValues) {
  constexpr int kValues = 150;
  const fs::path unreadable = folder_ / "unreadable";
  fs::create_directory(unreadable);
  ASSERT_EQ(::chmod(folder_.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(unreadable.c_str(), 0300), 0);
  ASSERT_TRUE(test_support::handToUnprivilegedUser(unreadable.string()));
  const std::string path = (unreadable / "registry.ini").string();

  EXPECT_TRUE(writeAtOnce({{path, ""}, {path, ""}}, kValues, true));
  EXPECT_EQ(valuesKept(path, 2, kValues), 2 * kValues);
  EXPECT_THAT(notices_, IsEmpty());
  ASSERT_EQ(::chmod(unreadable.c_str(), 0700), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(unreadable), fs::directory_iterator()), 1);
}

// Where the lock cannot be taken (no file yet, in a folder this user may not
// add to) a write fails with its reason in one line, and one that changes
// nothing answers without it.
TEST_F(RegistryTest, AWriteWhoseLockCannotBeTakenFailsWithItsReason) {
  ASSERT_EQ(::chmod(folder_.c_str(), 0555), 0);
  expectAsNobody([&] {
    Registry registry(file());
    EXPECT_FALSE(registry.createKey(kKey));
    EXPECT_FALSE(registry.deleteValue(kKey, "V"));
    EXPECT_EQ(notices_.size(), 1u);
    for (const std::string& line : notices_) {
      EXPECT_THAT(line, HasSubstr(file()));
      EXPECT_THAT(line, HasSubstr(" is not written: it cannot be locked (Permission denied)"));
    }
  });
  ASSERT_EQ(::chmod(folder_.c_str(), 0700), 0);
  EXPECT_FALSE(fs::exists(file()));
}

// Where the system has no lock to give (ENOLCK, as some network file
// systems answer), a write fails with that reason and leaves behind no
// settings file that it made to be locked.
TEST_F(RegistryTest, AWriteWithoutALockLeavesNoFileItMade) {
  const ScopedFileCalls no_locks(withLocks([](int, int) {
    errno = ENOLCK;
    return -1;
  }));
  EXPECT_FALSE(Registry(file()).createKey(kKey));
  EXPECT_FALSE(fs::exists(file()));
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0], HasSubstr(" is not written: it cannot be locked (No locks available)"));
}

// Another program replaces the settings file between this one's open and
// its lock, and holds the new file's lock while it writes what it read:
// the lock on the old file holds against nobody, so the write locks the
// file the name reaches now, waits for that program, and both values are
// kept.
TEST_F(RegistryTest, AFileReplacedBetweenTheOpenAndTheLockIsLockedAgain) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  const std::string read_by_other = readFile();
  int other_lock = -1;
  // The other program's write lands as soon as this one asks for a lock
  // again, whichever lock that is.
  const auto finish_other = [&] {
    if (other_lock < 0) return;
    replaceAsAnotherProgram(file(), read_by_other + "\"Other\"=dword:00000001\n");
    ::close(std::exchange(other_lock, -1));
  };
  int locks = 0;
  {
    const ScopedFileCalls between_open_and_lock(withLocks([&](int fd, int operation) {
      if (++locks == 1) {
        replaceAsAnotherProgram(file(), read_by_other);
        other_lock = ::open(file().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(other_lock, LOCK_EX), 0);
      } else {
        finish_other();
      }
      return ::flock(fd, operation);
    }));
    EXPECT_TRUE(registry.setDword(kKey, "Mine", 2));
  }
  finish_other();
  EXPECT_GE(locks, 2);
  Registry after(file());
  EXPECT_TRUE(after.queryDword(kKey, "Other", nullptr)) << readFile();
  EXPECT_TRUE(after.queryDword(kKey, "Mine", nullptr)) << readFile();
}

// Another program makes the settings file too large to be read (a log
// pasted into it, say) between this one's first look and its lock: read
// again under the lock it is refused, and nothing is written over it.
TEST_F(RegistryTest, AFileRefusedOnTheRereadUnderTheLockIsNotWrittenOver) {
  writeFile("[Software\\wenrik]\n");
  Registry registry(file());
  ASSERT_TRUE(registry.openKey("Software\\wenrik"));  // read while it is small
  bool grown = false;
  {
    const ScopedFileCalls between_look_and_lock(withLocks([&](int fd, int operation) {
      if (!std::exchange(grown, true)) {
        EXPECT_EQ(::truncate(file().c_str(), Registry::kMaxFileSize + 1), 0);
      }
      return ::flock(fd, operation);
    }));
    EXPECT_FALSE(registry.createKey(kKey));
  }
  EXPECT_TRUE(grown);
  EXPECT_EQ(fs::file_size(file()), Registry::kMaxFileSize + 1);
  std::string head(18, '\0');
  std::ifstream(file(), std::ios::binary)
      .read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, "[Software\\wenrik]\n");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0], HasSubstr("is larger than 16 MiB: running on defaults"));
}

// A child that holds the file's lock as another program might (`flock
// FILE sleep`), as `nobody` where the tests run as root; its id once it
// holds it, -1 when it could not. The caller ends and waits for it.
pid_t holdLockAsAnotherUser(const std::string& path) {
  return test_support::startChildUntilReady([&](int ready) {
    const int fd =
        test_support::becomeUnprivilegedUser() ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
    [[maybe_unused]] const ssize_t told = ::write(ready, "x", 1);
    for (;;) ::pause();
  });
}

// A program that holds the settings file's lock and does not let it go
// (stuck in the middle of a write, stopped, another user's) costs a write
// a bounded wait, then the write fails and says so in one line naming the
// file; later writes fail at once, and the program goes on with the
// settings it has. Let go, the file is written again.
TEST_F(RegistryTest, ALockHeldByAnotherProgramFailsWritesInBoundedTime) {
  constexpr char kWenrik[] = "Software\\wenrik";
  writeFile("[Software\\wenrik]\n\"Kept\"=dword:00000001\n");
  const std::string other_file = (folder_ / "other.ini").string();
  std::ofstream(other_file, std::ios::binary) << "[Software\\wenrik]\n\"Other\"=dword:00000007\n";
  // Where another user may open the file, that user may hold its lock.
  ASSERT_EQ(::chmod(file().c_str(), 0644), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::function<pid_t()> hold;
  };
  const Case cases[] = {
      {"a program of ours stuck in the middle of a write",
       [&] {
         return test_support::startSaveHeldInFlush(
             [&] { Registry(file()).setDword(kWenrik, "Stuck", 1); });
       }},
      {"another user's lock", [&] { return holdLockAsAnotherUser(file()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    const pid_t holder = c.hold();
    ASSERT_GT(holder, 0);
    Registry registry(file());

    auto start = Clock::now();
    std::future<bool> waiting = std::async(std::launch::async, [&] {
      // A thread that keeps every signal blocked, as a program's workers
      // may, waits no longer.
      sigset_t every;
      sigfillset(&every);
      ::pthread_sigmask(SIG_BLOCK, &every, nullptr);
      return registry.setDword(kWenrik, "V", 2);
    });
    // Meanwhile the process's other settings answer at once.
    std::this_thread::sleep_for(200ms);
    const auto read_start = Clock::now();
    std::uint32_t other = 0;
    EXPECT_TRUE(Registry(other_file).queryDword(kWenrik, "Other", &other));
    EXPECT_LT(Clock::now() - read_start, 1s);
    EXPECT_EQ(other, 7u);
    // Should the wait never end, the holder goes, so that the test fails
    // rather than hangs.
    if (waiting.wait_for(Registry::kLockWait + 5s) != std::future_status::ready) {
      ::kill(holder, SIGKILL);
    }
    EXPECT_FALSE(waiting.get());
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, Registry::kLockWait);
    EXPECT_LT(waited, Registry::kLockWait + 2s);
    start = Clock::now();
    EXPECT_FALSE(registry.setString(kWenrik, "W", "w"));
    EXPECT_LT(Clock::now() - start, 1s);
    // What changes nothing needs no lock.
    EXPECT_TRUE(registry.createKey(kWenrik));
    EXPECT_TRUE(registry.setDword(kWenrik, "Kept", 1));
    std::uint32_t value = 0;
    EXPECT_TRUE(registry.queryDword(kWenrik, "Kept", &value));
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_THAT(notices_[0], HasSubstr(file()));
    EXPECT_THAT(notices_[0],
                HasSubstr(" is not written: another program holds its lock (waited 3 s)"));
    EXPECT_THAT(notices_[1], HasSubstr(file()));
    EXPECT_THAT(notices_[1], HasSubstr(" is not written: another program still holds its lock"));

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_TRUE(registry.setDword(kWenrik, "V", 4));
    EXPECT_TRUE(Registry(file()).queryDword(kWenrik, "V", &value));
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(notices_.size(), 2u);
    ASSERT_TRUE(registry.deleteValue(kWenrik, "V"));
  }
  // The stuck writer's temporary file went with the next write.
  fs::remove(other_file);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  EXPECT_FALSE(Registry(file()).hasValue(kWenrik, "Stuck"));
}

// A program that holds the lock longer than a stuck one would make a write
// wait, but writes the file all along (saving many values, say), is
// waited for: its progress keeps the wait going, and both programs'
// values are kept.
TEST_F(RegistryTest, AProgramThatKeepsWritingWhileItHoldsTheLockIsWaitedFor) {
  constexpr auto kStep = 200ms;
  constexpr int kSteps = (Registry::kLockWait + 500ms) / kStep;
  writeFile("[Software\\wenrik\\Korvane\\Settings]\n");
  Registry registry(file());
  ASSERT_TRUE(registry.openKey(kKey));
  const pid_t busy = test_support::startChildUntilReady([&](int ready) {
    const int fd = ::open(file().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
    [[maybe_unused]] const ssize_t told = ::write(ready, "x", 1);
    for (int step = 0; step < kSteps; ++step) {
      std::this_thread::sleep_for(kStep);
      const std::string line = "\"Step" + std::to_string(step) + "\"=dword:00000001\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(3);
    }
    ::_exit(0);  // lets the lock go
  });
  ASSERT_GT(busy, 0);
  const auto start = Clock::now();
  EXPECT_TRUE(registry.setDword(kKey, "Mine", 1));
  EXPECT_GE(Clock::now() - start, Registry::kLockWait);
  int status = 0;
  ASSERT_EQ(::waitpid(busy, &status, 0), busy);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Registry(file()).queryDword(kKey, "Mine", nullptr));
  EXPECT_TRUE(Registry(file()).queryDword(kKey, "Step" + std::to_string(kSteps - 1), nullptr));
  EXPECT_THAT(notices_, IsEmpty());
}

// A program that handles the real-time signals itself (restarting what
// they interrupt) keeps them: a write that waits for another program's
// lock then tries again and again rather than sit in the lock's queue,
// where nothing of ours would wake it to judge the holder, and gets the
// lock once it is let go.
TEST_F(RegistryTest, AProgramThatHandlesTheRealTimeSignalsItselfKeepsThem) {
  writeFile("[K]\n");
  Registry registry(file());
  ASSERT_TRUE(registry.openKey("K"));
  struct stat settings {};
  ASSERT_EQ(::stat(file().c_str(), &settings), 0);
  std::vector<std::pair<int, struct sigaction>> previous;
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    struct sigaction own {};
    own.sa_handler = [](int) {};
    own.sa_flags = SA_RESTART;
    sigemptyset(&own.sa_mask);
    struct sigaction old {};
    ASSERT_EQ(::sigaction(signal, &own, &old), 0);
    previous.emplace_back(signal, old);
  }
  // Another open file's lock stands for another program's.
  int holder = ::open(file().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  int tries = 0;
  bool queued = false;
  {
    const ScopedFileCalls counted(withLocks([&](int fd, int operation) {
      struct stat locked {};
      if (::fstat(fd, &locked) == 0 && locked.st_ino == settings.st_ino) {
        queued |= (operation & LOCK_NB) == 0;
        // Let go after a few tries, or at once for a waiter in the queue,
        // so that the test fails rather than hangs.
        if ((++tries == 3 || queued) && holder >= 0) ::close(std::exchange(holder, -1));
      }
      return ::flock(fd, operation);
    }));
    EXPECT_TRUE(registry.setDword("K", "V", 1));
  }
  for (const auto& [signal, old] : previous) ::sigaction(signal, &old, nullptr);
  EXPECT_FALSE(queued);
  EXPECT_GE(tries, 3);
  EXPECT_TRUE(Registry(file()).queryDword("K", "V", nullptr));
  EXPECT_THAT(notices_, IsEmpty());
}

// A read waits for a lock that another program holds without progress no
// longer than a write does, then reads the file as it stands and says
// nothing: the writes that fail say so, and wait only briefly after it.
TEST_F(RegistryTest, AReadWaitsForAStuckLockNoLongerThanAWrite) {
  constexpr char kWenrik[] = "Software\\wenrik";
  writeFile("[Software\\wenrik]\n\"Kept\"=dword:00000001\n");
  const pid_t holder = test_support::startChildUntilReady([&](int ready) {
    const int fd = ::open(file().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(2);
    [[maybe_unused]] const ssize_t told = ::write(ready, "x", 1);
    for (;;) ::pause();
  });
  ASSERT_GT(holder, 0);
  Registry registry(file());
  auto start = Clock::now();
  std::uint32_t value = 0;
  EXPECT_TRUE(registry.queryDword(kWenrik, "Kept", &value));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, Registry::kLockWait);
  EXPECT_LT(waited, Registry::kLockWait + 2s);
  EXPECT_EQ(value, 1u);
  EXPECT_THAT(notices_, IsEmpty());

  start = Clock::now();
  EXPECT_FALSE(registry.setDword(kWenrik, "V", 2));
  EXPECT_LT(Clock::now() - start, 1s);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_THAT(notices_[0],
              HasSubstr(" is not written: another program holds its lock (waited 3 s)"));
  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
}

// A file written in place (it has another link) is never read half
// written: a reader waits for the writer's lock and reads the whole new
// file. The writer, another program, is held halfway through its bytes
// until the reader asks for the lock.
TEST_F(RegistryTest, AFileWrittenInPlaceIsNeverReadHalfWritten) {
  constexpr char kWenrik[] = "Software\\wenrik";
  writeFile("[Software\\wenrik]\n\"A\"=dword:00000001\n\"SocketPort\"=dword:00003039\n");
  ASSERT_EQ(::link(file().c_str(), (folder_ / "other-link.ini").c_str()), 0);
  const std::string longer(100, 'a');  // the port's line moves beyond the half
  int go_on[2];
  ASSERT_EQ(::pipe(go_on), 0);
  const pid_t writer = test_support::startChildUntilReady([&](int ready) {
    ::close(go_on[1]);
    bool held = false;
    FileSystemCalls calls = systemFileCalls();
    calls.write = [&](int fd, const void* data, std::size_t count) -> ssize_t {
      if (std::exchange(held, true)) return ::write(fd, data, count);
      const ssize_t half = ::write(fd, data, count / 2);
      [[maybe_unused]] const ssize_t told = ::write(ready, "x", 1);
      char byte = 0;
      [[maybe_unused]] const ssize_t got = ::read(go_on[0], &byte, 1);
      return half;
    };
    setFileSystemCalls(calls);
    if (!Registry(file()).setString(kWenrik, "A", longer)) ::_exit(1);
  });
  ::close(go_on[0]);
  ASSERT_GT(writer, 0);
  bool asked = false;
  const auto let_writer_go = [&] {
    if (!std::exchange(asked, true)) ::close(go_on[1]);
  };
  std::uint32_t port = 0;
  bool read = false;
  {
    const ScopedFileCalls reader_asks(withLocks([&](int fd, int operation) {
      if ((operation & LOCK_SH) != 0) let_writer_go();
      return ::flock(fd, operation);
    }));
    read = Registry(file()).queryDword(kWenrik, "SocketPort", &port);
  }
  let_writer_go();
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(read);
  EXPECT_EQ(port, 0x3039u);
  std::string a;
  EXPECT_TRUE(Registry(file()).queryString(kWenrik, "A", &a));
  EXPECT_EQ(a, longer);
  EXPECT_THAT(notices_, IsEmpty());
}

// Programs writing the settings at once, each in place (the file has
// another link, in another folder), while others read them all along: no
// write fails, however busy the lock, and every read sees the file whole.
TEST_F(RegistryTest, BusyWritersAndReadersOfAFileWrittenInPlace) {
  constexpr int kWriters = 6;
  constexpr int kValues = 50;
  constexpr int kReaders = 2;
  constexpr char kLinkKey[] = "Software\\wenrik";
  constexpr std::uint32_t kPort = 0x3039;
  // The writers' key comes first: every write moves the port's line.
  writeFile(
      "[Software\\wenrik\\Korvane\\Settings]\n\n[Software\\wenrik]\n"
      "\"SocketPort\"=dword:00003039\n");
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  ASSERT_EQ(::link(file().c_str(), (elsewhere / "hard.ini").c_str()), 0);

  int writing[2];
  ASSERT_EQ(::pipe(writing), 0);
  std::vector<pid_t> readers;
  for (int i = 0; i < kReaders; ++i) {
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      ::close(writing[1]);
      ::fcntl(writing[0], F_SETFL, O_NONBLOCK);
      int torn = 0;
      char byte = 0;
      // Until the writers are done and the pipe is closed; each change of
      // the file is read once.
      while (::read(writing[0], &byte, 1) != 0) {
        std::uint32_t port = 0;
        torn += !Registry(file()).queryDword(kLinkKey, "SocketPort", &port) || port != kPort;
        std::this_thread::sleep_for(200us);
      }
      ::_exit(torn == 0 ? 0 : 1);
    }
    readers.push_back(reader);
  }
  ::close(writing[0]);
  const std::vector<Writer> writers(kWriters, Writer{file(), ""});
  EXPECT_TRUE(writeAtOnce(writers, kValues, false));
  ::close(writing[1]);
  for (const pid_t reader : readers) {
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw the file torn";
  }
  EXPECT_EQ(valuesKept(file(), kWriters, kValues), kWriters * kValues);
  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 2u);
}

// A mode its owner gave the file stays through every write, replaced or
// written in place (where it has another link); a file made anew is
// private whatever the umask leaves, and its owner may write it.
TEST_F(RegistryTest, AFileKeepsItsModeAndANewOneIsPrivate) {
  const std::string other_link = (folder_ / "other-link.ini").string();
  for (const mode_t mode : {0640, 0664, 0644, 0660, 0600}) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (linked ? " with another link" : ""));
      fs::remove(file());
      fs::remove(other_link);
      writeFile("[K]\n");
      ASSERT_EQ(::chmod(file().c_str(), mode), 0);
      if (linked) {
        ASSERT_EQ(::link(file().c_str(), other_link.c_str()), 0);
      }
      ASSERT_TRUE(Registry(file()).setDword("K", "V", mode));
      ASSERT_TRUE(Registry(file()).setDword("K", "V", mode + 1));
      struct stat info {};
      ASSERT_EQ(::stat(file().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, mode);
      EXPECT_EQ(info.st_nlink, linked ? 2u : 1u);
    }
  }
  fs::remove(other_link);
  for (const mode_t mask : {0022, 0000, 0077, 0277}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    fs::remove(file());
    const mode_t old_mask = ::umask(mask);
    const bool made = Registry(file()).createKey(kKey);
    const bool written = Registry(file()).setDword(kKey, "V", 1);
    ::umask(old_mask);
    EXPECT_TRUE(made);
    EXPECT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_THAT(notices_, IsEmpty());
}

// The new file is on disk before it takes the settings file's name, and
// the new name before the write answers: after a power cut the settings
// are the old ones or the new ones, never an empty file.
TEST_F(RegistryTest, AWriteIsOnDiskBeforeItTakesTheFilesName) {
  Registry registry(file());
  ASSERT_TRUE(registry.createKey(kKey));
  std::vector<std::string> events;
  FileSystemCalls calls = systemFileCalls();
  calls.fsync = [&](int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    events.push_back(S_ISDIR(info.st_mode) ? "flush folder" : "flush file");
    return ::fsync(fd);
  };
  calls.rename = [&](const char* from, const char* to) {
    events.push_back("rename");
    return ::rename(from, to);
  };
  const FileSystemCalls previous = setFileSystemCalls(calls);
  const bool written = registry.setDword(kKey, "SocketPort", 62800);
  setFileSystemCalls(previous);
  EXPECT_TRUE(written);
  EXPECT_THAT(events, ElementsAre("flush file", "rename", "flush folder"));
}

// A file kept with CRLF line breaks gets CRLF in the lines a write adds,
// and a value written by hand with blanks around '=' is read and changed
// in its place.
TEST_F(RegistryTest, HandWrittenFilesKeepTheirLineBreaksAndBlanksAreRead) {
  writeFile(
      "[Software\\wenrik]\r\n"
      "\"SocketPort\" = dword:0000f551\r\n"
      "\"Name\"\t=\tstring:\"x\"");
  Registry registry(file());
  std::uint32_t port = 0;
  ASSERT_TRUE(registry.queryDword("Software\\wenrik", "SocketPort", &port));
  EXPECT_EQ(port, 0xf551u);
  std::string name;
  EXPECT_TRUE(registry.queryString("Software\\wenrik", "Name", &name));
  EXPECT_EQ(name, "x");

  ASSERT_TRUE(registry.setDword("Software\\wenrik", "SocketPort", 62800));
  ASSERT_TRUE(registry.setString("Software\\wenrik", "Added", "a"));
  ASSERT_TRUE(registry.createKey("Software\\wenrik\\Sub"));
  EXPECT_EQ(readFile(),
            "[Software\\wenrik]\r\n"
            "\"SocketPort\"=dword:0000f550\r\n"
            "\"Name\"\t=\tstring:\"x\"\r\n"
            "\"Added\"=string:\"a\"\r\n"
            "\r\n"
            "[Software\\wenrik\\Sub]\r\n");
  EXPECT_THAT(notices_, IsEmpty());
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry) {
  Registry registry(file());
  EXPECT_FALSE(registry.openKey("Software"));
  EXPECT_FALSE(registry.queryDword("Software", "Anything", nullptr));
  EXPECT_FALSE(registry.deleteValue("Software", "Anything"));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(RegistryTest, DefaultPathFollowsTheEnvironment) {
  struct Case {
    const char* registry;
    const char* config_home;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/tmp/x/registry.ini", "/cfg", "/home/u", "/tmp/x/registry.ini"},
      {"", "/cfg", "/home/u", "/cfg/wenrik/registry.ini"},
      {nullptr, "/cfg", "/home/u", "/cfg/wenrik/registry.ini"},
      {nullptr, "", "/home/u", "/home/u/.config/wenrik/registry.ini"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/wenrik/registry.ini"},
  };
  for (const Case& c : cases) {
    ScopedEnv registry("RV_REGISTRY", c.registry);
    ScopedEnv config_home("XDG_CONFIG_HOME", c.config_home);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(Registry::defaultPath(), c.expected);
  }
}

TEST_F(RegistryTest, DefaultRegistryIsTheFileNamedByRvRegistry) {
  ScopedEnv env("RV_REGISTRY", file().c_str());
  Registry registry;
  EXPECT_EQ(registry.path(), file());
  ASSERT_TRUE(registry.createKey("Software\\wenrik"));
  EXPECT_TRUE(Registry(file()).openKey("Software\\wenrik"));
}

}  // namespace
}  // namespace platform

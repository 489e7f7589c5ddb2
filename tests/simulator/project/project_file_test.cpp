#include "project/project_file.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "held_in_flush.h"
#include "memory_runs_out.h"
#include "message_service.h"
#include "platform/safe_replace.h"
#include "qt_free_test_support.h"
#include "small_disk.h"
#include "texts/string_table.h"
#include "unprivileged_user.h"

namespace {

using project_file::ProjectData;
using project_file::ReadResult;
using qt_free_test::inChildProcess;
using qt_free_test::ScratchFolder;
using testing::ElementsAre;
using testing::IsEmpty;

// RV30's flash sizes in file order, as its layout document gives them.
const project_file::BlockSizes kRv30Sizes = {24676, 5220, 9316, 0, 4196, 4196, 1124};

// Builds expected file bytes field by field, in the archive encoding, and
// remembers where each field starts.
class FileBuilder {
 public:
  FileBuilder& field(const std::string& name) {
    starts.push_back({name, bytes.size()});
    return *this;
  }
  FileBuilder& dword(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back((value >> shift) & 0xFF);
    return *this;
  }
  // Only the one-byte prefix: the names here are short.
  FileBuilder& shortString(const std::string& text) {
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  FileBuilder& block(std::uint32_t length, std::uint8_t fill = 0) {
    dword(length);
    bytes.insert(bytes.end(), length, fill);
    return *this;
  }

  struct Start {
    std::string name;
    std::size_t offset;
  };
  std::vector<std::uint8_t> bytes;
  std::vector<Start> starts;
};

// A new RV30 2416QXA simulation: one free slot, zeroed blocks, no elements.
FileBuilder newRv30File() {
  FileBuilder file;
  file.field("magic").shortString("RV_SIMULATOR");
  file.field("version").dword(10);
  file.field("series").shortString("RV30");
  file.field("model").shortString("2416QXA");
  file.field("slot count").dword(1);
  file.field("slot names").shortString("");
  const char* blocks[] = {"compiled program",  "system block", "data block",
                          "data-block source", "POU table",    "global variables",
                          "retained area"};
  for (std::size_t i = 0; i < 7; ++i) file.field(blocks[i]).block(kRv30Sizes[i]);
  file.field("code count").dword(0);
  return file;
}

ProjectData newRv30Project() {
  ProjectData project;
  project.series = "RV30";
  project.model = "2416QXA";
  project.extensions = {""};
  for (std::size_t i = 0; i < kRv30Sizes.size(); ++i) project.blocks[i].assign(kRv30Sizes[i], 0);
  return project;
}

bool rv30Sizes(const std::string& series, project_file::BlockSizes& sizes) {
  if (series != "RV30") return false;
  sizes = kRv30Sizes;
  return true;
}

ReadResult readBytes(const std::vector<std::uint8_t>& bytes, ProjectData& out) {
  return project_file::read(bytes.data(), bytes.size(), rv30Sizes, out);
}

void putDword(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

long peakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

class ProjectFileTest : public testing::Test {
 protected:
  qt_free_test::QueryPtr query_ = qt_free_test::shippedQuery();
  RecordingMessageService messages_;
  ScopedMessageService scoped_{messages_};
  ScratchFolder folder_;

  std::vector<unsigned> loadFails(const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_.file("p.smp");
    qt_free_test::writeBytes(path, bytes);
    messages_.shown.clear();
    ProjectData loaded;
    EXPECT_FALSE(project_file::load(path, query_.get(), loaded));
    return messages_.ids();
  }
};

TEST_F(ProjectFileTest, NewRv30SimulationIsWrittenFieldByField) {
  const std::string path = folder_.file("new.smp");
  ASSERT_TRUE(project_file::save(path, newRv30Project()));
  const std::vector<std::uint8_t> written = qt_free_test::readBytes(path);
  const std::vector<std::uint8_t> expected = newRv30File().bytes;
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
  // The common head, and the empty data-block source as four zero bytes.
  const std::vector<std::uint8_t> head = {0x0C, 'R', 'V', '_', 'S',  'I', 'M', 'U', 'L',
                                          'A',  'T', 'O', 'R', 0x0A, 0,   0,   0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), written.begin()));
  EXPECT_THAT(messages_.ids(), IsEmpty());
  EXPECT_THAT(folder_.names(), ElementsAre("new.smp"));
}

TEST_F(ProjectFileTest, WrittenProjectReadsBackWhole) {
  ProjectData project = newRv30Project();
  project.extensions = {"0808QXA", "0800QX", ""};
  for (auto& block : project.blocks) {
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  project.codes = {0x10000, 0x20005, 0x40FFFF, 0x100010};
  const std::string path = folder_.file("round.smp");
  ASSERT_TRUE(project_file::save(path, project));
  ProjectData loaded;
  ASSERT_TRUE(project_file::load(path, query_.get(), loaded));
  EXPECT_EQ(loaded, project);
  EXPECT_THAT(messages_.ids(), IsEmpty());

  // Saved again over itself: the same bytes.
  const std::vector<std::uint8_t> first = qt_free_test::readBytes(path);
  ASSERT_TRUE(project_file::save(path, loaded));
  EXPECT_TRUE(qt_free_test::readBytes(path) == first);
}

TEST_F(ProjectFileTest, StringPrefixFormsFollowTheLength) {
  struct Case {
    std::size_t length;
    std::vector<std::uint8_t> prefix;
  };
  const Case cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ProjectData project = newRv30Project();
    project.model = std::string(c.length, 'Q');
    const std::vector<std::uint8_t> bytes = project_file::serialize(project);
    const std::size_t model_at = 17 + 5;  // after magic, version and "RV30"
    ASSERT_GT(bytes.size(), model_at + c.prefix.size());
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin() + model_at));
    ProjectData loaded;
    ASSERT_EQ(readBytes(bytes, loaded), ReadResult::kOk);
    EXPECT_EQ(loaded.model, project.model);
  }
}

TEST_F(ProjectFileTest, ReaderErrorsShowTheirMessagesInOrder) {
  const std::vector<std::uint8_t> good = newRv30File().bytes;
  const std::size_t version_at = 13;
  const std::size_t ucode_length_at = 17 + 5 + 8 + 4 + 1;

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<unsigned> messages;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, {61455, 61454}});
  {
    std::vector<std::uint8_t> bytes = good;
    for (std::size_t i = 1; i <= 12; ++i)
      bytes[i] = static_cast<std::uint8_t>(std::tolower(bytes[i]));
    cases.push_back({"magic in small letters", bytes, {61455, 61454}});
  }
  for (std::uint32_t version : {11u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> bytes = good;
    putDword(bytes, version_at, version);
    cases.push_back({"version above 10", bytes, {61456, 61454}});
  }
  for (std::uint32_t length : {24675u, 24677u}) {
    std::vector<std::uint8_t> bytes = good;
    putDword(bytes, ucode_length_at, length);
    cases.push_back({"compiled-program length off by one", bytes, {61455, 61454}});
  }
  {
    FileBuilder file;
    file.shortString("RV_SIMULATOR").dword(10).shortString("RV99").shortString("2416QXA").dword(0);
    for (std::uint32_t size : kRv30Sizes) file.block(size);
    file.dword(0);
    cases.push_back({"series without flash sizes", file.bytes, {61455, 61454}});
  }
  {
    // The wide-character string form, which the simulator never writes.
    std::vector<std::uint8_t> bytes = good;
    const std::vector<std::uint8_t> wide = {0xFF, 0xFE, 0xFF, 0x04, 'R', 0, 'V', 0, '3', 0, '0', 0};
    bytes.erase(bytes.begin() + 17, bytes.begin() + 22);
    bytes.insert(bytes.begin() + 17, wide.begin(), wide.end());
    cases.push_back({"wide series name", bytes, {61455, 61454}});
  }
  {
    std::vector<std::uint8_t> bytes = good;
    bytes.resize(ucode_length_at + 4 + 100);
    cases.push_back({"cut in the middle of a block", bytes, {61454}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(loadFails(c.bytes), c.messages);
    ASSERT_FALSE(messages_.shown.empty());
    EXPECT_EQ(messages_.shown.back().text, "打开文件：" + folder_.file("p.smp") + "失败");
  }
}

TEST_F(ProjectFileTest, OlderVersionsAndTrailingBytesAreRead) {
  std::vector<std::uint8_t> bytes = newRv30File().bytes;
  putDword(bytes, 13, 3);
  bytes.push_back(0x55);
  ProjectData loaded;
  EXPECT_EQ(readBytes(bytes, loaded), ReadResult::kOk);
  EXPECT_EQ(loaded, newRv30Project());
}

TEST_F(ProjectFileTest, FileCutInsideEachFieldOnlyFailsToOpen) {
  FileBuilder file = newRv30File();
  // Cut one byte into each field and one byte before its end.
  for (std::size_t i = 0; i < file.starts.size(); ++i) {
    const std::size_t start = file.starts[i].offset;
    const std::size_t end =
        i + 1 < file.starts.size() ? file.starts[i + 1].offset : file.bytes.size();
    for (std::size_t cut : {start + 1, end - 1}) {
      if (cut <= start || cut >= end) continue;  // a field of one byte, or the empty block
      SCOPED_TRACE(file.starts[i].name + " cut at " + std::to_string(cut));
      const std::vector<std::uint8_t> bytes(file.bytes.begin(), file.bytes.begin() + cut);
      ProjectData loaded;
      EXPECT_EQ(readBytes(bytes, loaded), ReadResult::kTruncated);
    }
  }
  // Through the file, a cut in each field gives only 61454.
  for (const FileBuilder::Start& start : file.starts) {
    SCOPED_TRACE(start.name);
    const std::vector<std::uint8_t> bytes(file.bytes.begin(),
                                          file.bytes.begin() + start.offset + 1);
    if (start.offset == 0) continue;  // one byte of magic: a cut, not an empty file
    EXPECT_THAT(loadFails(bytes), ElementsAre(61454u));
  }
}

TEST_F(ProjectFileTest, LengthsBeyondTheFileAreRefusedBeforeAllocating) {
  const std::vector<std::uint8_t> good = newRv30File().bytes;
  const std::size_t slots_at = 17 + 5 + 8;
  const std::size_t codes_at = good.size() - 4;
  struct Case {
    const char* what;
    std::size_t at;
    std::vector<std::uint8_t> replacement;  // replaces from `at` to the end
  };
  const Case cases[] = {
      {"2^31 - 1 slots", slots_at, {0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
      {"a 4 GB slot name", slots_at, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}},
      {"a 64 KB slot name", slots_at, {1, 0, 0, 0, 0xFF, 0xFD, 0xFF, 'A'}},
      {"2^31 - 1 codes", codes_at, {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + c.at);
    bytes.insert(bytes.end(), c.replacement.begin(), c.replacement.end());
    ProjectData loaded;
    EXPECT_EQ(readBytes(bytes, loaded), ReadResult::kTruncated);
  }
  // A negative count means none, as it always has.
  std::vector<std::uint8_t> bytes = good;
  putDword(bytes, codes_at, 0x80000000u);
  ProjectData loaded;
  EXPECT_EQ(readBytes(bytes, loaded), ReadResult::kOk);
  EXPECT_THAT(loaded.codes, IsEmpty());
}

TEST_F(ProjectFileTest, LoadNormalisesSlotsAndElementCodes) {
  struct Case {
    std::vector<std::string> stored;
    std::vector<std::string> loaded;
  };
  // RV30 has at most four extension slots.
  const Case cases[] = {
      {{}, {""}},
      {{""}, {""}},
      {{"", "0808QXA", "", "0800QX"}, {"0808QXA", "0800QX", ""}},
      {{"0808QXA", "0808QXA", "0800QX", "0800QX"}, {"0808QXA", "0808QXA", "0800QX", "0800QX"}},
      {{"A", "B", "", "C", "D", "E", ""}, {"A", "B", "C", "D"}},
  };
  for (const Case& c : cases) {
    ProjectData project = newRv30Project();
    project.extensions = c.stored;
    for (std::uint32_t i = 0; i < 70; ++i) project.codes.push_back(0x10000 + i % 66);
    const std::string path = folder_.file("slots.smp");
    ASSERT_TRUE(project_file::save(path, project));
    ProjectData loaded;
    ASSERT_TRUE(project_file::load(path, query_.get(), loaded));
    EXPECT_EQ(loaded.extensions, c.loaded);
    ASSERT_EQ(loaded.codes.size(), 64u);
    EXPECT_EQ(loaded.codes.front(), 0x10000u);
    EXPECT_EQ(loaded.codes.back(), 0x10000u + 63);
  }
  // Duplicates go, the first of each is kept in place.
  ProjectData project = newRv30Project();
  project.codes = {0x20001, 0x10003, 0x20001, 0x10002, 0x10003};
  project_file::normalise(project, 0);
  EXPECT_THAT(project.codes, ElementsAre(0x20001u, 0x10003u, 0x10002u));
  EXPECT_THAT(project.extensions, IsEmpty());
}

// 20 million free slots: a 20 MB file that took more than 600 MB when
// every name was kept before the row was cut to the series' four slots.
TEST_F(ProjectFileTest, ASlotBombOpensInBoundedMemory) {
  constexpr std::uint32_t kFreeSlots = 20'000'000;
  constexpr long kLimitKilobytes = 50 * 1024;
  FileBuilder file;
  file.shortString("RV_SIMULATOR").dword(10).shortString("RV30").shortString("2416QXA");
  file.dword(kFreeSlots + 3).shortString("").shortString("0808QXA");
  file.bytes.insert(file.bytes.end(), kFreeSlots, 0);
  file.shortString("0800QX");
  for (std::uint32_t size : kRv30Sizes) file.block(size);
  file.dword(0);
  const std::string path = folder_.file("bomb.smp");
  qt_free_test::writeBytes(path, file.bytes);
  file.bytes = {};

  // A child's peak starts at what it shares with this process; what the
  // load adds is the difference.
  const std::string report = inChildProcess([&] {
    const long before = peakKilobytes();
    ProjectData loaded;
    const bool ok = project_file::load(path, query_.get(), loaded);
    std::ostringstream out;
    out << ok << ' ' << peakKilobytes() - before;
    for (const std::string& name : loaded.extensions) out << " [" << name << ']';
    return out.str();
  });
  std::istringstream in(report);
  int ok = 0;
  long added_kilobytes = -1;
  in >> ok >> added_kilobytes;
  std::string names;
  std::getline(in, names);
  EXPECT_EQ(ok, 1) << report;
  EXPECT_GE(added_kilobytes, 0) << report;
  EXPECT_LT(added_kilobytes, kLimitKilobytes) << report;
  EXPECT_EQ(names, " [0808QXA] [0800QX] []");
}

TEST_F(ProjectFileTest, AFileThatDoesNotFitInMemoryOnlyFailsToOpen) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer's allocator ends the program when memory runs out";
#else
  // Four million element codes (16 MB), which the reader takes in full, in
  // a process left 8 MB more than it holds.
  constexpr std::uint32_t kCodes = 4'000'000;
  std::vector<std::uint8_t> bytes = newRv30File().bytes;
  bytes.resize(bytes.size() - 4);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back((kCodes >> shift) & 0xFF);
  bytes.resize(bytes.size() + std::size_t{4} * kCodes, 0x01);
  const std::string path = folder_.file("huge.smp");
  qt_free_test::writeBytes(path, bytes);
  bytes = {};

  const std::string report = inChildProcess([&] {
    // The limit is on writable private memory, which every way the
    // allocator grows counts against: a heap that an earlier test's threads
    // reserved grows by protection changes, unseen by a limit on address
    // space.
    long data_kilobytes = -1;
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
      if (key == "VmData:") {
        status >> data_kilobytes;
        break;
      }
    }
    const rlimit limit{static_cast<rlim_t>(data_kilobytes * 1024 + (8 << 20)), RLIM_INFINITY};
    messages_.shown.clear();
    ProjectData loaded;
    const bool ok = data_kilobytes >= 0 && ::setrlimit(RLIMIT_DATA, &limit) == 0 &&
                    project_file::load(path, query_.get(), loaded);
    std::ostringstream out;
    out << ok;
    for (unsigned id : messages_.ids()) out << ' ' << id;
    // Why, so that the file is not taken for a damaged one.
    if (!messages_.shown.empty()) out << '\n' << messages_.shown.back().text;
    return out.str();
  });
  EXPECT_EQ(report.substr(0, report.find('\n')), "0 61454");
  EXPECT_EQ(report.substr(report.find('\n') + 1),
            "打开文件：" + path + "失败\n内存不足，无法读入这个文件");
#endif
}

// What the user reads of a failed save, written out here alone: the other
// tests compare with saveFailedText() for the error they cause.
TEST_F(ProjectFileTest, FailedSavesLeaveWhatWasThereAndSayWhy) {
  const ProjectData project = newRv30Project();
  const std::string kept = folder_.file("kept.smp");
  qt_free_test::writeBytes(kept, {1, 2, 3});
  const auto failed = [&](const std::string& path, const std::string& why) {
    return "保存文件：" + path + "失败\n" + why;
  };
  EXPECT_EQ(project_file::saveFailedText(kept, ENOMEM), failed(kept, "内存不足，无法保存这个文件"));
  EXPECT_EQ(project_file::saveFailedText(kept, ELOOP),
            failed(kept, std::string("系统错误：") + std::strerror(ELOOP)));
  EXPECT_EQ(project_file::saveFailedText(kept, 0), "保存文件：" + kept + "失败");

  // An existing project its owner made read-only is not replaced, even by
  // a process that may override permissions (the tests may run as root).
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  {
    EXPECT_FALSE(project_file::save(kept, project));
    EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
    EXPECT_EQ(messages_.shown.at(0).text,
              failed(kept, "没有写入权限：文件或它所在的文件夹是只读的"));
    EXPECT_THAT(qt_free_test::readBytes(kept), ElementsAre(1, 2, 3));
  }
  ::chmod(kept.c_str(), 0644);

  // A folder that does not exist.
  messages_.shown.clear();
  const std::string missing = folder_.file("missing/p.smp");
  EXPECT_FALSE(project_file::save(missing, project));
  EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
  EXPECT_EQ(messages_.shown[0].text, failed(missing, "文件所在的文件夹不存在"));

  // A full disk: the file-size limit stands in for it. Neither a temporary
  // file nor the room to write the small file in place can be had.
  messages_.shown.clear();
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = project_file::save(kept, project);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_FALSE(saved);
  EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
  EXPECT_EQ(messages_.shown[0].text, failed(kept, "磁盘空间不足"));
  EXPECT_THAT(qt_free_test::readBytes(kept), ElementsAre(1, 2, 3));

  // Something that is not a plain file is never written, and nothing blocks.
  const std::string fifo = folder_.file("fifo.smp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, folder_.path()}) {
    messages_.shown.clear();
    EXPECT_FALSE(project_file::save(path, project));
    EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
    EXPECT_EQ(messages_.shown.at(0).text, failed(path, "这不是一个普通文件"));
  }
  EXPECT_THAT(folder_.names(), ElementsAre("fifo.smp", "kept.smp"));
}

// A file without its owner's write permission is kept from every user: the
// owner, root, and a user whom its group or others' permission would let
// write it. `folder` is the user's to write; its files are the user's own.
// The answers of the cases, one a line: the mode, then 1 for saved or the
// reason of a refusal.
std::string saveOverEachMode(const std::string& folder) {
  RecordingMessageService messages;
  const ScopedMessageService scoped(messages);
  const std::vector<std::uint8_t> before = {1, 2, 3};
  std::ostringstream out;
  for (const mode_t mode : {0464, 0046, 0444, 0400, 0644, 0620}) {
    const std::string path = folder + "/mode-" + std::to_string(mode) + ".smp";
    qt_free_test::writeBytes(path, before);
    ::chmod(path.c_str(), mode);
    messages.shown.clear();
    const bool saved = project_file::save(path, newRv30Project());
    out << std::oct << mode << ' ';
    if (saved) {
      out << (qt_free_test::readBytes(path) == newRv30File().bytes);
    } else {
      ::chmod(path.c_str(), 0600);
      const std::string& text = messages.shown.empty() ? std::string() : messages.shown[0].text;
      out << text.substr(text.find('\n') + 1) << (qt_free_test::readBytes(path) == before);
    }
    out << '\n';
  }
  return out.str();
}

TEST_F(ProjectFileTest, AFileItsOwnerMadeReadOnlyIsKeptFromEveryUser) {
  const std::string refused = "没有写入权限：文件或它所在的文件夹是只读的1";
  const std::string expected = "464 " + refused + "\n46 " + refused + "\n444 " + refused +
                               "\n400 " + refused + "\n644 1\n620 1\n";
  // As whoever runs the tests (often root, whom the system lets write any
  // file).
  EXPECT_EQ(saveOverEachMode(folder_.path()), expected);
  if (::geteuid() != 0) return;

  // And as a user without privileges, in a child: its own files, and a
  // file of another user (root) that others may write but its owner may not.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
  const std::string own = folder_.file("nobody");
  ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
  const std::string foreign = folder_.file("root-0046.smp");
  qt_free_test::writeBytes(foreign, {1, 2, 3});
  ASSERT_EQ(::chmod(foreign.c_str(), 0046), 0);
  const std::string report = inChildProcess([&] {
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      return std::string("no setuid");
    }
    RecordingMessageService messages;
    const ScopedMessageService scoped(messages);
    const bool saved = project_file::save(foreign, newRv30Project());
    return saveOverEachMode(own) + "root's 0046: " + std::to_string(saved) + ' ' +
           std::to_string(messages.shown.size());
  });
  EXPECT_EQ(report, expected + "root's 0046: 0 1");
  EXPECT_THAT(qt_free_test::readBytes(foreign), ElementsAre(1, 2, 3));
}

// Names of every length the archive prefix tells apart, written long or
// short, and blocks: the file is what serialize() gives, and reads back.
TEST_F(ProjectFileTest, AWrittenFileIsTheSerializedProjectWhateverItsNamesLengths) {
  ProjectData project = newRv30Project();
  project.extensions.clear();
  for (const std::size_t length : {0, 1, 254, 255, 4095, 4096, 0xFFFD, 0xFFFE, 0xFFFF, 70000}) {
    project.extensions.push_back(std::string(length, static_cast<char>('a' + length % 26)));
  }
  for (auto& block : project.blocks) {
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 5 + 1);
  }
  project.codes = {0x10000, 0x20007};
  const std::string path = folder_.file("lengths.smp");
  ASSERT_TRUE(project_file::save(path, project));
  const std::vector<std::uint8_t> written = qt_free_test::readBytes(path);
  EXPECT_TRUE(written == project_file::serialize(project));
  ProjectData loaded;
  ASSERT_EQ(readBytes(written, loaded), ReadResult::kOk);
  EXPECT_EQ(loaded, project);
}

// A project with a 48 MiB slot name, loaded, then saved with room for a
// quarter of the name: a save that gathered the file in memory would need
// the name's size again at least.
TEST_F(ProjectFileTest, ASaveNeedsLittleMoreMemoryThanTheProject) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer reserves address space of its own: no limit on it holds";
#else
  constexpr std::size_t kNameBytes = std::size_t{48} << 20;
  const std::string source = folder_.file("big.smp");
  const std::string target = folder_.file("saved.smp");
  {
    ProjectData project = newRv30Project();
    project.extensions = {std::string(kNameBytes, 'N'), ""};
    ASSERT_TRUE(project_file::save(source, project));
  }
  const std::string report = inChildProcess([&] {
    ProjectData loaded;
    const bool read = project_file::load(source, query_.get(), loaded);
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(test_support::mappedBytes() + kNameBytes / 4);
    const bool limited = ::setrlimit(RLIMIT_AS, &limit) == 0;
    const bool saved = project_file::save(target, loaded);
    return std::to_string(read) + std::to_string(limited) + std::to_string(saved) + " " +
           std::to_string(messages_.shown.size());
  });
  EXPECT_EQ(report, "111 0");
  EXPECT_TRUE(qt_free_test::readBytes(target) == qt_free_test::readBytes(source));
#endif
}

// Memory that runs out while a save takes it fails the save as any other
// failure does: 61453 with why, and the file as it was.
TEST_F(ProjectFileTest, ASaveThatRunsOutOfMemoryFailsAndKeepsTheFile) {
#ifdef RV_SANITIZED_BUILD
  GTEST_SKIP() << "a sanitizer reserves address space of its own: no limit on it holds";
#else
  const std::string path = folder_.file("kept.smp");
  qt_free_test::writeBytes(path, {1, 2, 3});
  ProjectData project = newRv30Project();
  project.extensions = {std::string(std::size_t{8} << 20, 'N'), ""};
  const std::string report = inChildProcess([&] {
    bool saved = true;
    bool ran_out = false;
    {
      const test_support::MemoryRunsOut no_memory;
      if (!no_memory.armed()) return std::string("not armed");
      saved = project_file::save(path, project);
      ran_out = test_support::MemoryRunsOut::ranOut();
    }
    std::ostringstream out;
    out << saved << ran_out;
    for (const auto& shown : messages_.shown) out << ' ' << shown.id << '\n' << shown.text;
    return out.str();
  });
  EXPECT_EQ(report, "01 61453\n" + project_file::saveFailedText(path, ENOMEM));
  EXPECT_THAT(qt_free_test::readBytes(path), ElementsAre(1, 2, 3));
  EXPECT_THAT(folder_.names(), ElementsAre("kept.smp"));
#endif
}

TEST_F(ProjectFileTest, SaveWritesInPlaceWhereRenamingWouldFailOrHarm) {
  const ProjectData project = newRv30Project();
  const std::vector<std::uint8_t> expected = newRv30File().bytes;
  const auto inode = [](const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return std::make_pair(info.st_ino, info.st_nlink);
  };

  // A name within the temporary suffix of the name limit: an existing file
  // is written in place, a new one under its own name.
  const std::string longest = folder_.file(std::string(NAME_MAX - 4, 'n') + ".smp");
  qt_free_test::writeBytes(longest, {1, 2, 3});
  const auto before = inode(longest);
  ASSERT_TRUE(project_file::save(longest, project));
  EXPECT_TRUE(qt_free_test::readBytes(longest) == expected);
  EXPECT_EQ(inode(longest), before);
  ASSERT_EQ(::unlink(longest.c_str()), 0);
  ASSERT_TRUE(project_file::save(longest, project));
  EXPECT_TRUE(qt_free_test::readBytes(longest) == expected);
  ASSERT_EQ(::unlink(longest.c_str()), 0);

  // A file with a second hard link keeps it: both names see the new project.
  const std::string linked = folder_.file("linked.smp");
  const std::string other_name = folder_.file("other-name.smp");
  qt_free_test::writeBytes(linked, std::vector<std::uint8_t>(60000, 7));  // larger: it shrinks
  ASSERT_EQ(::link(linked.c_str(), other_name.c_str()), 0);
  ASSERT_TRUE(project_file::save(linked, project));
  EXPECT_TRUE(qt_free_test::readBytes(other_name) == expected);
  EXPECT_EQ(inode(linked).second, 2u);
  EXPECT_EQ(inode(linked).first, inode(other_name).first);

  // A writable project in a folder that may not be written is saved in
  // place; a new file cannot be made there.
  const std::string closed = folder_.file("closed");
  ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
  const std::string inside = closed + "/p.smp";
  qt_free_test::writeBytes(inside, {1});
  for (const std::string& path : {folder_.path(), closed, inside}) {
    ASSERT_TRUE(test_support::handToUnprivilegedUser(path)) << path;
  }
  ASSERT_EQ(::chmod(closed.c_str(), 0500), 0);
  EXPECT_EQ(test_support::runAsUnprivilegedUser([&] {
              ASSERT_TRUE(project_file::save(inside, project));
              EXPECT_TRUE(qt_free_test::readBytes(inside) == expected);
              messages_.shown.clear();
              EXPECT_FALSE(project_file::save(closed + "/new.smp", project));
              EXPECT_EQ(messages_.shown.at(0).text,
                        project_file::saveFailedText(closed + "/new.smp", EACCES));
            }),
            0);
  ASSERT_EQ(::chmod(closed.c_str(), 0700), 0);
  EXPECT_THAT(folder_.names(), ElementsAre("closed", "linked.smp", "other-name.smp"));
}

// A project that this user may not write is kept, though others (its
// group) may write it and the folder lets a new file take its name. Run
// as a user without the right to override permissions.
TEST_F(ProjectFileTest, AProjectThisUserMayNotWriteIsKept) {
  const std::string path = folder_.file("group-only.smp");
  qt_free_test::writeBytes(path, {1, 2, 3});
  for (const std::string& owned : {folder_.path(), path}) {
    ASSERT_TRUE(test_support::handToUnprivilegedUser(owned)) << owned;
  }
  ASSERT_EQ(::chmod(path.c_str(), 0460), 0);  // its owner reads, its group writes
  EXPECT_EQ(test_support::runAsUnprivilegedUser([&] {
              EXPECT_FALSE(project_file::save(path, newRv30Project()));
              EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
              EXPECT_EQ(messages_.shown.at(0).text, project_file::saveFailedText(path, EACCES));
              EXPECT_THAT(qt_free_test::readBytes(path), ElementsAre(1, 2, 3));
              EXPECT_THAT(folder_.names(), ElementsAre("group-only.smp"));
            }),
            0);
}

// Sets RLIMIT_FSIZE, so that a file cannot grow beyond `bytes` (a disk
// filling up half-way through a write, with the system's own partial
// write), until destroyed.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit small = previous_;
    small.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previous_signal_)(int) = SIG_DFL;
};

// A new project on a disk that fills up during the save: whether it went
// to a temporary file first or was made under its own name (its name too
// long for the temporary one's), no half-written project is left under
// its name, and the user is told why.
TEST_F(ProjectFileTest, ANewProjectOnADiskThatFillsUpLeavesNothingBehind) {
  const std::string names[] = {"new.smp", std::string(NAME_MAX - 4, 'n') + ".smp"};
  for (const std::string& name : names) {
    const std::string path = folder_.file(name);
    for (const bool small_disk : {true, false}) {
      SCOPED_TRACE(name.size());
      SCOPED_TRACE(small_disk ? "no room for new blocks" : "file size limit");
      messages_.shown.clear();
      {
        const auto disk = small_disk ? std::make_unique<test_support::SmallDisk>(0) : nullptr;
        const auto limit = small_disk ? nullptr : std::make_unique<FileSizeLimit>(4096);
        EXPECT_FALSE(project_file::save(path, newRv30Project()));
      }
      EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
      EXPECT_EQ(messages_.shown.at(0).text, project_file::saveFailedText(path, ENOSPC));
      EXPECT_THAT(folder_.names(), IsEmpty());
    }
  }
}

// A reservation that took room and then failed (the disk filled up
// meanwhile) gives the room back: a project saved in place (it has a
// second name, or its name is too long for a temporary file) keeps its old
// length and bytes.
TEST_F(ProjectFileTest, AFailedReservationLeavesAProjectSavedInPlaceAsItWas) {
  platform::FileSystemCalls calls = platform::systemFileCalls();
  calls.fallocate = [](int fd, off_t offset, off_t length) {
    const int error = ::posix_fallocate(fd, offset, length);
    return error != 0 ? error : ENOSPC;
  };
  const std::string linked = folder_.file("linked.smp");
  const std::string longest = folder_.file(std::string(NAME_MAX - 4, 'n') + ".smp");
  qt_free_test::writeBytes(linked, {1, 2, 3});
  ASSERT_EQ(::link(linked.c_str(), folder_.file("other-name.smp").c_str()), 0);
  qt_free_test::writeBytes(longest, {1, 2, 3});
  for (const std::string& path : {linked, longest}) {
    SCOPED_TRACE(path);
    messages_.shown.clear();
    const platform::FileSystemCalls previous = platform::setFileSystemCalls(calls);
    const bool saved = project_file::save(path, newRv30Project());
    platform::setFileSystemCalls(previous);
    EXPECT_FALSE(saved);
    EXPECT_THAT(messages_.ids(), ElementsAre(61453u));
    EXPECT_EQ(messages_.shown.at(0).text, project_file::saveFailedText(path, ENOSPC));
    EXPECT_THAT(qt_free_test::readBytes(path), ElementsAre(1, 2, 3));
  }
  EXPECT_EQ(folder_.names().size(), 3u) << "no temporary file is left";
}

TEST_F(ProjectFileTest, SaveKeepsTheModeOfAReplacedFile) {
  const std::string path = folder_.file("mode.smp");
  qt_free_test::writeBytes(path, {9});
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(project_file::save(path, newRv30Project()));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(qt_free_test::readBytes(path), newRv30File().bytes);
}

// Writes `bytes` leaving a hole wherever a whole block is zero, as
// `cp --sparse=always` copies a project; false when the file system keeps
// no holes.
bool writeSparse(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kBlock = 4096;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; at < bytes.size() && ok; at += kBlock) {
    const std::size_t count = std::min(kBlock, bytes.size() - at);
    if (std::all_of(&bytes[at], &bytes[at] + count, [](std::uint8_t b) { return b == 0; })) {
      continue;
    }
    ok = ::pwrite(fd, &bytes[at], count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  struct stat info {};
  ok = ok && ::fstat(fd, &info) == 0 && info.st_blocks * 512 < info.st_size;
  ::close(fd);
  return ok;
}

// A project other than the new one, of the same size: every block full.
ProjectData fullRv30Project() {
  ProjectData project = newRv30Project();
  for (auto& block : project.blocks) std::fill(block.begin(), block.end(), 0x5A);
  return project;
}

// A project copied sparse on a disk with no room for a temporary file, nor
// for the holes: the save fails before the first byte and says so, and
// the old project is there whole; with room it is saved whole.
TEST_F(ProjectFileTest, ASparseProjectOnAFullDiskIsWrittenWholeOrNotBegun) {
  const std::string path = folder_.file("sparse.smp");
  const std::vector<std::uint8_t> old_bytes = newRv30File().bytes;
  if (!writeSparse(path, old_bytes)) GTEST_SKIP() << "no sparse files here";
  {
    test_support::SmallDisk disk(8192);  // room for the growth of a file, not for its holes
    EXPECT_FALSE(project_file::save(path, fullRv30Project()));
  }
  EXPECT_TRUE(qt_free_test::readBytes(path) == old_bytes);
  ASSERT_THAT(messages_.ids(), ElementsAre(61453u));
  EXPECT_EQ(messages_.shown[0].text, project_file::saveFailedText(path, ENOSPC));
  {
    test_support::SmallDisk disk(1 << 20);
    EXPECT_TRUE(project_file::save(path, fullRv30Project()));
  }
  EXPECT_TRUE(qt_free_test::readBytes(path) == project_file::serialize(fullRv30Project()));
  EXPECT_THAT(folder_.names(), ElementsAre("sparse.smp"));
}

// The same on a real 64 KiB disk filled up, where the test may mount one
// (a private mount in a child process).
TEST_F(ProjectFileTest, ASparseProjectOnAFullSmallFileSystemIsNeverMixed) {
  const std::string disk = folder_.file("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  const std::vector<std::uint8_t> old_bytes = newRv30File().bytes;
  const std::vector<std::uint8_t> new_bytes = project_file::serialize(fullRv30Project());
  const std::string report = inChildProcess([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return "no mount";
    }
    const std::string path = disk + "/sparse.smp";
    if (!writeSparse(path, old_bytes)) return "no sparse file";
    // Fill the disk.
    std::ofstream filler(disk + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()).flush()) {
    }
    messages_.shown.clear();
    const bool saved = project_file::save(path, fullRv30Project());
    const std::vector<std::uint8_t> after = qt_free_test::readBytes(path);
    const char* held = after == old_bytes ? "old" : after == new_bytes ? "new" : "mixed";
    std::string shown;
    for (const auto& message : messages_.shown) shown += message.text;
    return std::string(saved ? "saved " : "failed ") + held + "\n" + shown;
  });
  if (report == "no mount") GTEST_SKIP() << "no file system may be mounted here";
  const std::string path = disk + "/sparse.smp";
  EXPECT_EQ(report, "failed old\n" + project_file::saveFailedText(path, ENOSPC));
}

// A save that a signal ends (the user ends the program, the session
// closes) leaves the old project and nothing beside it. The window is held
// open: the child stops in the flush until the signal comes.
TEST_F(ProjectFileTest, ASignalDuringASaveLeavesNoTemporaryFile) {
  const std::string path = folder_.file("p.smp");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    qt_free_test::writeBytes(path, {1, 2, 3});
    const pid_t child =
        test_support::startSaveHeldInFlush([&] { project_file::save(path, newRv30Project()); });
    ASSERT_GT(child, 0);
    EXPECT_THAT(folder_.names(), ElementsAre("p.smp", testing::StartsWith("p.smp.tmp-")));
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_THAT(folder_.names(), ElementsAre("p.smp"));
    EXPECT_THAT(qt_free_test::readBytes(path), ElementsAre(1, 2, 3));
  }
}

// A process killed outright leaves its temporary file; the next save of
// the same project removes it. One whose writer still runs stays, and so
// do those of other files.
TEST_F(ProjectFileTest, ATemporaryFileOfAProcessThatIsGoneGoesAtTheNextSave) {
  const std::string path = folder_.file("p.smp");
  qt_free_test::writeBytes(path, {1, 2, 3});
  qt_free_test::writeBytes(folder_.file("p.smp.tmp-1-0"), {1});  // init still runs
  qt_free_test::writeBytes(folder_.file("other.smp.tmp-99999999-0"), {2});
  const pid_t child =
      test_support::startSaveHeldInFlush([&] { project_file::save(path, newRv30Project()); });
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_THAT(folder_.names(),
              testing::Contains(testing::StartsWith("p.smp.tmp-" + std::to_string(child) + "-")));

  ASSERT_TRUE(project_file::save(path, newRv30Project()));
  EXPECT_TRUE(qt_free_test::readBytes(path) == newRv30File().bytes);
  EXPECT_THAT(folder_.names(), ElementsAre("other.smp.tmp-99999999-0", "p.smp", "p.smp.tmp-1-0"));
}

// What a user set up on the project survives a save: its group, mode and
// extended attributes (a tag, an access list).
TEST_F(ProjectFileTest, SaveKeepsGroupModeAndAttributes) {
  const std::string path = folder_.file("p.smp");
  qt_free_test::writeBytes(path, {1, 2, 3});
  if (::setxattr(path.c_str(), "user.tag", "blue", 4, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system: " << std::strerror(errno);
  }
  // A group of the user's other than the one new files get.
  gid_t other_group = ::getegid();
  if (::geteuid() == 0) {
    other_group = ::getegid() == 100 ? 101 : 100;
  } else {
    std::vector<gid_t> groups(static_cast<std::size_t>(::getgroups(0, nullptr)));
    ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (const gid_t group : groups) {
      if (group != ::getegid()) other_group = group;
    }
  }
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), other_group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  ASSERT_TRUE(project_file::save(path, newRv30Project()));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_TRUE(qt_free_test::readBytes(path) == newRv30File().bytes);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  char tag[16] = {};
  EXPECT_EQ(::getxattr(path.c_str(), "user.tag", tag, sizeof tag), 4);
  EXPECT_STREQ(tag, "blue");
  EXPECT_THAT(folder_.names(), ElementsAre("p.smp"));
}

// Links are followed one at a time, so that the link stays and the project
// at its end is written, made again where it has gone; where that cannot
// be, the save fails with the reason and the links stay.
TEST_F(ProjectFileTest, SaveThroughALinkWritesItsTargetOrSaysWhy) {
  const std::vector<std::uint8_t> expected = newRv30File().bytes;
  const std::string link = folder_.file("link.smp");
  ASSERT_EQ(::mkdir(folder_.file("kept").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("kept/p.smp", link.c_str()), 0);  // its target has gone
  ASSERT_TRUE(project_file::save(link, newRv30Project()));
  EXPECT_TRUE(qt_free_test::readBytes(folder_.file("kept/p.smp")) == expected);

  const std::string far = folder_.file("far.smp");
  ASSERT_EQ(::symlink("missing/p.smp", far.c_str()), 0);
  EXPECT_FALSE(project_file::save(far, newRv30Project()));
  const std::string loop = folder_.file("loop-a.smp");
  ASSERT_EQ(::symlink("loop-b.smp", loop.c_str()), 0);
  ASSERT_EQ(::symlink("loop-a.smp", folder_.file("loop-b.smp").c_str()), 0);
  EXPECT_FALSE(project_file::save(loop, newRv30Project()));
  ASSERT_EQ(messages_.shown.size(), 2u);
  EXPECT_EQ(messages_.shown[0].text, project_file::saveFailedText(far, ENOENT));
  EXPECT_EQ(messages_.shown[1].text, project_file::saveFailedText(loop, ELOOP));
  for (const char* name : {"link.smp", "far.smp", "loop-a.smp", "loop-b.smp"}) {
    struct stat info {};
    EXPECT_TRUE(::lstat(folder_.file(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << name;
  }
  EXPECT_THAT(folder_.names(),
              ElementsAre("far.smp", "kept", "link.smp", "loop-a.smp", "loop-b.smp"));
}

// A file that is not there (deleted since it was listed) says so, as does a
// path through something that is not a folder.
TEST_F(ProjectFileTest, MissingFileFailsToOpenAndSaysWhy) {
  qt_free_test::writeBytes(folder_.file("plain"), {1, 2, 3});
  for (const std::string& path :
       {folder_.file("none.smp"), folder_.file("gone/none.smp"), folder_.file("plain/none.smp")}) {
    SCOPED_TRACE(path);
    messages_.shown.clear();
    ProjectData loaded;
    EXPECT_FALSE(project_file::load(path, query_.get(), loaded));
    EXPECT_THAT(messages_.ids(), ElementsAre(61454u));
    EXPECT_EQ(messages_.shown.at(0).text, "打开文件：" + path + "失败\n文件不存在");
  }
}

}  // namespace

#include "project_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>

#include "file_access.h"
#include "mondrel/module_def_sondrik.h"
#include "texts/show_message.h"
#include "texts/string_table.h"

namespace project_file {
namespace {

// The archive's string-length prefix: one byte below 255; else 0xFF and a
// 16-bit length below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length. The
// 16-bit value 0xFFFE marks a wide-character string, which the simulator
// never writes and does not read.
constexpr std::uint8_t kLongLength = 0xFF;
constexpr std::uint16_t kWideMarker = 0xFFFE;
constexpr std::uint16_t kHugeLength = 0xFFFF;

// Where the reader takes its bytes from; knows how many are left, so every
// length can be checked before it is used.
class ByteSource {
 public:
  explicit ByteSource(std::uint64_t size) : left_(size) {}
  virtual ~ByteSource() = default;

  std::uint64_t left() const { return left_; }

  bool take(void* out, std::size_t count) {
    if (count > left_) return false;
    if (count == 0) return true;
    if (!fetch(out, count)) return false;
    left_ -= count;
    return true;
  }

  // Passes over `count` bytes, which must be there.
  bool skip(std::uint64_t count) {
    if (count > left_) return false;
    if (count == 0) return true;
    if (!pass(count)) return false;
    left_ -= count;
    return true;
  }

 protected:
  virtual bool fetch(void* out, std::size_t count) = 0;
  virtual bool pass(std::uint64_t count) = 0;

 private:
  std::uint64_t left_;
};

// Reads the file a block at a time: a file of millions of one-byte names
// costs a copy per field, not a library call.
class FileSource final : public ByteSource {
 public:
  FileSource(std::FILE* file, std::uint64_t size) : ByteSource(size), file_(file) {}

 private:
  bool fetch(void* out, std::size_t count) override {
    auto* into = static_cast<std::uint8_t*>(out);
    while (count > 0) {
      if (next_ == end_ && !refill()) return false;
      const std::size_t part = std::min(count, static_cast<std::size_t>(end_ - next_));
      std::memcpy(into, next_, part);
      next_ += part;
      into += part;
      count -= part;
    }
    return true;
  }
  // Read, not sought: a file shorter than its size said fails here too.
  bool pass(std::uint64_t count) override {
    while (count > 0) {
      if (next_ == end_ && !refill()) return false;
      const std::size_t part =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - next_));
      next_ += part;
      count -= part;
    }
    return true;
  }
  bool refill() {
    const std::size_t got = std::fread(buffer_, 1, sizeof buffer_, file_);
    next_ = buffer_;
    end_ = buffer_ + got;
    return got > 0;
  }

  std::FILE* file_;
  std::uint8_t buffer_[65536];
  const std::uint8_t* next_ = buffer_;
  const std::uint8_t* end_ = buffer_;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* bytes, std::size_t size) : ByteSource(size), next_(bytes) {}

 private:
  bool fetch(void* out, std::size_t count) override {
    std::memcpy(out, next_, count);
    next_ += count;
    return true;
  }
  bool pass(std::uint64_t count) override {
    next_ += count;
    return true;
  }
  const std::uint8_t* next_;
};

// A failed read: the result to answer.
struct ReadFailure {
  ReadResult result;
};

class ArchiveReader {
 public:
  explicit ArchiveReader(ByteSource& source) : source_(source) {}

  std::uint64_t left() const { return source_.left(); }

  std::uint8_t byte() {
    std::uint8_t value = 0;
    need(source_.take(&value, 1));
    return value;
  }
  std::uint16_t word() {
    std::uint8_t bytes[2];
    need(source_.take(bytes, sizeof bytes));
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  }
  std::uint32_t dword() {
    std::uint8_t bytes[4];
    need(source_.take(bytes, sizeof bytes));
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  }

  std::string string() {
    const std::uint32_t length = stringLength();
    std::string text(length, '\0');
    need(source_.take(text.data(), length));
    return text;
  }

  // Reads past a string without keeping it.
  void skipString() { need(source_.skip(stringLength())); }

  void bytes(std::vector<std::uint8_t>& out, std::uint32_t length) {
    need(length <= left());
    out.assign(length, 0);
    need(source_.take(out.data(), length));
  }

 private:
  // A string's length from its prefix, checked against the bytes left.
  std::uint32_t stringLength() {
    std::uint32_t length = byte();
    if (length == kLongLength) {
      length = word();
      if (length == kWideMarker) throw ReadFailure{ReadResult::kFormatError};
      if (length == kHugeLength) length = dword();
    }
    need(length <= left());
    return length;
  }

  // The file ended inside a field (or a length promises more than is left).
  static void need(bool ok) {
    if (!ok) throw ReadFailure{ReadResult::kTruncated};
  }
  ByteSource& source_;
};

// Appends the extension names: every one without a slot limit, else only
// the first `limit` that are not free slots (those that normalise() keeps).
void readSlotNames(ArchiveReader& in, std::int32_t slots, const SlotLimitQuery& slot_limit,
                   ProjectData& out) {
  const bool limited = static_cast<bool>(slot_limit);
  const std::size_t keep = limited ? static_cast<std::size_t>(std::max(0, slot_limit(out.series)))
                                   : std::numeric_limits<std::size_t>::max();
  for (std::int32_t i = 0; i < slots; ++i) {
    if (out.extensions.size() >= keep) {
      in.skipString();
      continue;
    }
    std::string name = in.string();
    if (!limited || !name.empty()) out.extensions.push_back(std::move(name));
  }
}

ReadResult readFields(ByteSource& source, const FlashSizeQuery& flash_sizes,
                      const SlotLimitQuery& slot_limit, ProjectData& out) {
  if (source.left() == 0) return ReadResult::kFormatError;
  ArchiveReader in(source);
  try {
    if (in.string() != kMagic) return ReadResult::kFormatError;
    // Every version up to this one is read the same way.
    if (in.dword() > kVersion) return ReadResult::kVersionTooHigh;
    out.series = in.string();
    out.model = in.string();

    out.extensions.clear();
    const auto slots = static_cast<std::int32_t>(in.dword());
    // Each name takes at least its one-byte prefix.
    if (slots > 0 && static_cast<std::uint64_t>(slots) > in.left()) return ReadResult::kTruncated;
    readSlotNames(in, slots, slot_limit, out);

    BlockSizes sizes{};
    if (!flash_sizes || !flash_sizes(out.series, sizes)) return ReadResult::kFormatError;
    for (std::size_t block = 0; block < kBlockCount; ++block) {
      const std::uint32_t length = in.dword();
      if (length != sizes[block]) return ReadResult::kFormatError;
      in.bytes(out.blocks[block], length);
    }

    out.codes.clear();
    const auto count = static_cast<std::int32_t>(in.dword());
    if (count > 0 && static_cast<std::uint64_t>(count) > in.left() / 4) {
      return ReadResult::kTruncated;
    }
    for (std::int32_t i = 0; i < count; ++i) out.codes.push_back(in.dword());
  } catch (const ReadFailure& failure) {
    return failure.result;
  }
  return ReadResult::kOk;
}

// Encodes fields in the archive encoding as a run of pieces, which written
// one after another are the file: the small fields gathered in a buffer of
// the writer's own, long names and the blocks left where the project keeps
// them. So a save needs little memory beyond the project itself, however
// large the project.
class ArchiveWriter {
 public:
  void byte(std::uint8_t value) { gather(&value, 1); }
  void word(std::uint16_t value) {
    byte(static_cast<std::uint8_t>(value));
    byte(static_cast<std::uint8_t>(value >> 8));
  }
  void dword(std::uint32_t value) {
    word(static_cast<std::uint16_t>(value));
    word(static_cast<std::uint16_t>(value >> 16));
  }
  void string(std::string_view text) {
    const std::size_t length = text.size();
    if (length < kLongLength) {
      byte(static_cast<std::uint8_t>(length));
    } else {
      byte(kLongLength);
      if (length < kWideMarker) {
        word(static_cast<std::uint16_t>(length));
      } else {
        word(kHugeLength);
        dword(static_cast<std::uint32_t>(length));
      }
    }
    raw(text.data(), length);
  }
  // Borrows `data` when it is long: it must outlive pieces().
  void raw(const void* data, std::size_t count) {
    if (count < kLongestGathered) {
      gather(data, count);
    } else {
      runs_.push_back({static_cast<const char*>(data), 0, count});
      size_ += count;
    }
  }

  std::size_t size() const { return size_; }
  // The file's bytes, in order; valid while the writer and what it
  // borrowed live.
  std::vector<std::string_view> pieces() const {
    std::vector<std::string_view> pieces;
    pieces.reserve(runs_.size());
    for (const Run& run : runs_) {
      pieces.emplace_back(run.borrowed != nullptr ? run.borrowed : gathered_.data() + run.offset,
                          run.size);
    }
    return pieces;
  }

 private:
  // Shorter runs are copied, so that a file of many short names is written
  // in a few calls, not in one a name.
  static constexpr std::size_t kLongestGathered = 4096;

  // Bytes borrowed from the project, or `size` bytes of gathered_ from
  // `offset` (an offset, as gathered_ moves while it grows).
  struct Run {
    const char* borrowed;
    std::size_t offset;
    std::size_t size;
  };

  void gather(const void* data, std::size_t count) {
    if (runs_.empty() || runs_.back().borrowed != nullptr) {
      runs_.push_back({nullptr, gathered_.size(), 0});
    }
    gathered_.append(static_cast<const char*>(data), count);
    runs_.back().size += count;
    size_ += count;
  }

  std::string gathered_;
  std::vector<Run> runs_;
  std::size_t size_ = 0;
};

// Fields 1 to 15 of `project`: the one place that knows the file's layout
// as it is written.
void encode(const ProjectData& project, ArchiveWriter& out) {
  out.string(kMagic);
  out.dword(kVersion);
  out.string(project.series);
  out.string(project.model);
  out.dword(static_cast<std::uint32_t>(project.extensions.size()));
  for (const std::string& name : project.extensions) out.string(name);
  for (const std::vector<std::uint8_t>& block : project.blocks) {
    out.dword(static_cast<std::uint32_t>(block.size()));
    out.raw(block.data(), block.size());
  }
  out.dword(static_cast<std::uint32_t>(project.codes.size()));
  for (std::uint32_t code : project.codes) out.dword(code);
}

void showMessage(unsigned id, const std::string& text = {}) {
  ::showMessage(id, MessageButtons::kOk, text);
}

// Why a read or write failed, as the user reads it; empty when `error`
// tells nothing.
std::string failureReason(int error) {
  switch (error) {
    case 0:
      return {};
    case file_access::kNotARegularFile:
      return std::string(strings::text(strings::kReasonNotAFile));
    case ENOENT:
    case ENOTDIR:
      return std::string(strings::text(strings::kReasonNoFolder));
    case EACCES:
    case EPERM:
      return std::string(strings::text(strings::kReasonNoPermission));
    case EROFS:
      return std::string(strings::text(strings::kReasonReadOnlyDisk));
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return std::string(strings::text(strings::kReasonDiskFull));
    case ENAMETOOLONG:
      return std::string(strings::text(strings::kReasonNameTooLong));
    case ETIMEDOUT:
      return std::string(strings::text(strings::kReasonTimedOut));
    case file_access::kWrittenInPart:
      return std::string(strings::text(strings::kReasonWrittenInPart));
    case ENOMEM:
      return std::string(strings::text(strings::kReasonNoMemory));
    default: {
      char buffer[256];
      // The GNU strerror_r: the text may be in the buffer or a static string.
      return strings::filled(strings::kReasonSystem, strerror_r(error, buffer, sizeof buffer));
    }
  }
}

// Reads the project as load() keeps it. An allocation that fails on the
// way fails the load, not the program.
ReadResult readNormalised(std::FILE* file, std::uint64_t size, IModuleDefSondrik* query,
                          ProjectData& out) {
  try {
    const SlotLimitQuery slot_limit = slotLimitOf(query);
    const ReadResult result = read(file, size, flashSizesOf(query), out, slot_limit);
    if (result == ReadResult::kOk) normalise(out, slot_limit(out.series));
    return result;
  } catch (const std::bad_alloc&) {
    return ReadResult::kNoMemory;
  }
}

// `text` with `reason` on a line of its own, when there is one.
std::string withReasonLine(std::string text, const std::string& reason) {
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

// `text` with why on a line of its own, when there is a why.
std::string withReason(std::string text, int error) {
  return withReasonLine(std::move(text), failureReason(error));
}

// Why a file could not be opened, where 61454 alone does not tell it: the
// path is not a plain file, nothing is there (most often a recent file
// deleted since), or the project is too large for memory (so that a user
// does not take the file for a damaged one). Empty otherwise.
std::string openFailureReason(int error) {
  switch (error) {
    case file_access::kNotARegularFile:
    case ENOMEM:
      return failureReason(error);
    case ENOENT:
    case ENOTDIR:
      return std::string(strings::text(strings::kReasonFileMissing));
    default:
      return {};
  }
}

}  // namespace

FlashSizeQuery flashSizesOf(IModuleDefSondrik* query) {
  return [query](const std::string& series, BlockSizes& sizes) {
    if (query == nullptr) return false;
    int lengths[kBlockCount] = {};
    if (!query->GetFlashSizes(series, &lengths[0], &lengths[1], &lengths[2], &lengths[3],
                              &lengths[4], &lengths[5], &lengths[6])) {
      return false;
    }
    for (std::size_t i = 0; i < kBlockCount; ++i) {
      if (lengths[i] < 0) return false;
      sizes[i] = static_cast<std::uint32_t>(lengths[i]);
    }
    return true;
  };
}

SlotLimitQuery slotLimitOf(IModuleDefSondrik* query) {
  return [query](const std::string& series) {
    int max_slots = 0;
    if (query == nullptr || !query->GetMaxExtendModules(series, &max_slots)) return 0;
    return max_slots;
  };
}

ReadResult read(std::FILE* file, std::uint64_t size, const FlashSizeQuery& flash_sizes,
                ProjectData& out, const SlotLimitQuery& slot_limit) {
  FileSource source(file, size);
  return readFields(source, flash_sizes, slot_limit, out);
}

ReadResult read(const std::uint8_t* bytes, std::size_t size, const FlashSizeQuery& flash_sizes,
                ProjectData& out, const SlotLimitQuery& slot_limit) {
  MemorySource source(bytes, size);
  return readFields(source, flash_sizes, slot_limit, out);
}

std::vector<std::uint8_t> serialize(const ProjectData& project) {
  ArchiveWriter out;
  encode(project, out);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(out.size());
  for (const std::string_view piece : out.pieces())
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

void normalise(ProjectData& project, int max_slots) {
  const std::size_t limit = max_slots > 0 ? static_cast<std::size_t>(max_slots) : 0;
  std::vector<std::string> slots;
  for (std::string& name : project.extensions) {
    if (!name.empty() && slots.size() < limit) slots.push_back(std::move(name));
  }
  if (slots.size() < limit) slots.emplace_back();
  project.extensions = std::move(slots);

  std::vector<std::uint32_t> codes;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t code : project.codes) {
    if (codes.size() == kMaxElementCodes) break;
    if (seen.insert(code).second) codes.push_back(code);
  }
  project.codes = std::move(codes);
}

bool load(const std::string& path, IModuleDefSondrik* query, ProjectData& out) {
  std::uint64_t size = 0;
  int error = 0;
  std::FILE* file = file_access::openForReading(path, size, error);
  if (file == nullptr) {
    showOpenFailed(path, error);
    return false;
  }
  const ReadResult result = readNormalised(file, size, query, out);
  std::fclose(file);
  switch (result) {
    case ReadResult::kOk:
      return true;
    case ReadResult::kFormatError:
      showMessage(strings::kFileFormatError);
      break;
    case ReadResult::kVersionTooHigh:
      showMessage(strings::kFileVersionTooHigh);
      break;
    case ReadResult::kTruncated:
      break;
    case ReadResult::kNoMemory:
      showOpenFailed(path, ENOMEM);
      return false;
  }
  showOpenFailed(path);
  return false;
}

void showOpenFailed(const std::string& path, int error) {
  showMessage(strings::kOpenFileFailed,
              withReasonLine(strings::filled(strings::kOpenFileFailed, path),
                             openFailureReason(error)));
}

int write(const std::string& path, const ProjectData& project) {
  if (path.empty()) return ENOENT;
  try {
    ArchiveWriter out;
    encode(project, out);
    return file_access::writeWhole(path, out.pieces());
  } catch (const std::bad_alloc&) {
    // Nothing was written yet: the file is as it was.
    return ENOMEM;
  }
}

bool save(const std::string& path, const ProjectData& project) {
  const int error = write(path, project);
  if (error != 0) showSaveFailed(path, error);
  return error == 0;
}

std::string saveFailedText(const std::string& path, int error) {
  std::string text = strings::filled(strings::kSaveFileFailed, path);
  // The reason reading gives would speak of reading.
  if (error == ENOMEM)
    return text + "\n" + std::string(strings::text(strings::kReasonNoMemoryToSave));
  return withReason(std::move(text), error);
}

void showSaveFailed(const std::string& path, int error) {
  showMessage(strings::kSaveFileFailed, saveFailedText(path, error));
}

}  // namespace project_file

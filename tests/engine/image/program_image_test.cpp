/*
 * Tests how the engine handles the program image: the default blocks it holds for each model code,
 * how a new or reopened project starts from them, and how a damaged block is replaced and reported
 * at start-up. Expected blocks are rebuilt with BlockBuilder and carry hand-worked CRCs, and one
 * test checks those CRCs against the tests' own CRC-16/XMODEM so the byte-for-byte comparisons
 * mean something. Start-up tests save a new project's image, damage one buffer, reopen it under
 * ManualClockRig and read the flash, error flags, SD3 and the ERR output. The last tests call
 * flash_write and FileVerify directly on a bench engine.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "image_builder.h"
#include "tarvex/default_blocks.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"

namespace engine_test::program_image_test {
namespace {

// --- The default blocks, byte for byte ----------------------------------

// Priorities of record 13, 40 bytes: 0xFF for the unused numbers, 1 for the
// priority queue.
std::vector<std::uint8_t> Priorities(std::vector<int> unused, std::vector<int> priority) {
  // Later assignments win, so a number in both lists ends up 1. Every number not listed stays 0,
  // and each index must be below 40.
  std::vector<std::uint8_t> bytes(40, 0);
  for (int n : unused) bytes[n] = 0xFF;
  for (int n : priority) bytes[n] = 1;
  return bytes;
}

const std::vector<int> kCommPorts{29, 30, 31, 32, 33, 34, 35, 36, 37};

// The records the default system blocks of all families begin with.
void CommonRecords(BlockBuilder& b, const RetentiveRanges& ranges, std::uint16_t record5,
                   std::uint16_t record6_word, std::uint16_t records_9_10_first) {
  // Every record starts with its number word. Record 1 carries the 20 retentive-range words.
  b.Word(1);
  for (std::uint16_t w : ranges) b.Word(w);
  b.Words({2, 0x0001, 0, 0, 0, 0, 0, 0, 0, 0});  // unused byte, mode 1, pattern all 0
  // Record 6 takes two words, record6_word and then zero. Each of the other records here takes
  // one.
  b.Words({3, 200, 4, 0, 5, record5, 6, record6_word, 0x0000, 7, 0, 8, 0});
  b.Words({9, records_9_10_first, 0, 0, 0, 0, 0, 0, 0});
  b.Words({10, records_9_10_first, 0, 0, 0, 0, 0, 0, 0});
}

// The word after 12 and the word after 13 are byte counts: 4 for the two words of record 12, and
// 40 for the priority bytes of record 13.
void Records11To14(BlockBuilder& b, const std::vector<std::uint8_t>& priorities) {
  b.Words({11, 0, 12, 4, 0xA0B0, 0xC0D0, 13, 40}).Bytes(priorities).Words({14, 0});
}

std::vector<std::uint8_t> SystemBlock10() {
  BlockBuilder b(1, 1);
  CommonRecords(b, {1280, 200, 0, 0, 256, 100, 0, 0, 236, 20, 0, 0, 0, 0, 0, 0, 5120, 140, 0, 0},
                20, 0x0800, 2);
  Records11To14(b, Priorities({18, 19}, kCommPorts));
  // The argument to Build is the CRC worked out by hand, and HandWrittenCrcsAreRight checks each
  // one.
  return b.Build(0xC02E);
}

std::vector<std::uint8_t> SystemBlock110() {
  BlockBuilder b(1, 1);
  CommonRecords(b, {800, 200, 0, 0, 256, 100, 0, 0, 236, 20, 0, 0, 0, 0, 0, 0, 3000, 140, 0, 0}, 20,
                0x0800, 2);
  Records11To14(b, Priorities({18, 19}, kCommPorts));
  return b.Build(0x898A);
}

constexpr RetentiveRanges kWideRanges{500, 1500, 500, 1500, 500, 492, 500, 492,  100, 100,
                                      220, 36,   246, 10,   246, 10,  500, 1500, 500, 1500};

std::vector<std::uint8_t> SystemBlock20() {
  BlockBuilder b(1, 1);
  CommonRecords(b, kWideRanges, 10, 0x0A00, 2);
  // The code-20 default ends at record 10 and has no records 11 to 14.
  return b.Build(0x78D5);
}

std::vector<std::uint8_t> SystemBlock201() {
  // Only the 201 block is built with Ident::Zero, and its records 9 and 10 start with 0 instead of
  // 2.
  BlockBuilder b(1, 1, BlockBuilder::Ident::Zero);
  CommonRecords(b, kWideRanges, 10, 0x0A00, 0);
  std::vector<int> priority{18, 19};
  priority.insert(priority.end(), kCommPorts.begin(), kCommPorts.end());
  // Here 18 and 19 join the priority queue and 8, 9, 38 and 39 are unused, where the other
  // families mark 18 and 19 unused.
  Records11To14(b, Priorities({8, 9, 38, 39}, priority));
  // Record 15 appears only in the 201 block.
  b.Words({15, 0});
  return b.Build(0x9B5C);
}

std::vector<std::uint8_t> Program(std::uint16_t version) {
  BlockBuilder b(0, version);
  // A version-2 program has one extra leading word, so the two versions differ in length and in
  // CRC.
  if (version == 2) return b.Words({0x0000, 0xF02B, 0xFFFF}).Build(0x8DA1);
  return b.Words({0xF02B, 0xFFFF}).Build(0x4980);
}

// These tables are empty 28-byte blocks holding only header and trailer.
std::vector<std::uint8_t> DataBlock() { return BlockBuilder(2, 1).Build(0x290C); }
std::vector<std::uint8_t> PouTable() { return BlockBuilder(3, 2).Build(0x8EFA); }
std::vector<std::uint8_t> GlobalVars() { return BlockBuilder(4, 1).Build(0xF57A); }
std::vector<std::uint8_t> DataSource() { return BlockBuilder(5, 1).Build(0x208C); }

struct DefaultCase {
  unsigned short model;
  std::vector<std::uint8_t> ucode;
  std::vector<std::uint8_t> system;
  std::vector<std::uint8_t> source;  // empty: the model has none
};
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << "model " << c.model; }

// Code 112 shares the system block of 110. Code 50 has no per-model defaults at all, though the
// shared tables still exist for it.
std::vector<DefaultCase> DefaultCases() {
  return {{10, Program(2), SystemBlock10(), {}},
          {20, Program(1), SystemBlock20(), DataSource()},
          {110, Program(2), SystemBlock110(), {}},
          {112, Program(2), SystemBlock110(), {}},
          {201, Program(2), SystemBlock201(), DataSource()},
          {50, {}, {}, {}}};
}

// The default block as the engine holds it, as many bytes as it states.
std::vector<std::uint8_t> EngineDefault(unsigned short model, std::uint16_t type) {
  // A null block means the model has no default of that type, and it gives an empty vector.
  const std::uint8_t* block = CDefaultBlocks::of_model(model).block(type);
  if (block == nullptr) return {};
  // The length comes from bytes 22 and 23, high byte first.
  return std::vector<std::uint8_t>(block, block + Be16(block + 22));
}

class DefaultBlocksTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultBlocksTest, AreByteForByteTheModelsBlocks) {
  const DefaultCase& c = GetParam();
  EXPECT_EQ(EngineDefault(c.model, FLASH_UCODE), c.ucode);
  EXPECT_EQ(EngineDefault(c.model, FLASH_SYSTEM), c.system);
  EXPECT_EQ(EngineDefault(c.model, FLASH_DATA_SOURCE), c.source);
  // The tables are the same for every model, known or not.
  EXPECT_EQ(EngineDefault(c.model, FLASH_DATA_BLOCK), DataBlock());
  EXPECT_EQ(EngineDefault(c.model, FLASH_POU_TABLE), PouTable());
  EXPECT_EQ(EngineDefault(c.model, FLASH_GLOBAL_VARS), GlobalVars());
}

TEST_P(DefaultBlocksTest, PassVerification) {
  for (std::uint16_t type : {FLASH_UCODE, FLASH_SYSTEM, FLASH_DATA_BLOCK, FLASH_POU_TABLE,
                             FLASH_GLOBAL_VARS, FLASH_DATA_SOURCE}) {
    std::vector<std::uint8_t> block = EngineDefault(GetParam().model, type);
    // A type with no default for the model, such as every per-model type of code 50, is skipped
    // instead of failing.
    if (block.empty()) continue;
    EXPECT_TRUE(block_is_good(block.data(), static_cast<std::uint32_t>(block.size())))
        << "type " << type;
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramImage, DefaultBlocksTest, ::testing::ValuesIn(DefaultCases()),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) {
                           return "Model" + std::to_string(info.param.model);
                         });

// The expected blocks carry CRCs worked out by hand; they must be what the
// tests' own CRC gives, or the table above proves nothing.
TEST(ProgramImage, HandWrittenCrcsAreRight) {
  for (const DefaultCase& c : DefaultCases()) {
    for (const std::vector<std::uint8_t>* block : {&c.ucode, &c.system, &c.source}) {
      if (block->empty()) continue;
      // The CRC sits in the two bytes before the last two and covers everything before it. For a
      // 28-byte block it is bytes 24 and 25, computed over bytes 0 to 23.
      const std::size_t crc_at = block->size() - 4;
      EXPECT_EQ(Be16(block->data() + crc_at), Crc16Xmodem(block->data(), crc_at))
          << "model " << c.model;
    }
  }
  // The standard check value of CRC-16/XMODEM, which tests the helper itself.
  EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0x31C3);
}

// --- Start-up: a new project and an opened one ---------------------------

// The buffers of a project image, as a project file keeps them.
struct SavedImage {
  // Each vector covers its buffer's full capacity, and an empty vector marks a buffer the flash
  // did not have.
  std::array<std::vector<std::uint8_t>, stPLCFlash::kBufferCount> buffers;

  explicit SavedImage(const stPLCFlash& flash) {
    for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
      if (flash.buffer[i] != nullptr) {
        buffers[i].assign(flash.buffer[i], flash.buffer[i] + flash.capacity[i]);
      }
    }
  }
  // The view points into `buffers`, so this object must outlive it and must not resize them. An
  // empty vector becomes a null buffer again.
  stPLCFlash view() {
    stPLCFlash flash;
    for (unsigned i = 0; i < stPLCFlash::kBufferCount; ++i) {
      flash.buffer[i] = buffers[i].empty() ? nullptr : buffers[i].data();
      flash.capacity[i] = static_cast<std::uint32_t>(buffers[i].size());
    }
    return flash;
  }
};

struct Project {
  std::string series;
  std::string module;
  unsigned short model;
};
void PrintTo(const Project& p, std::ostream* os) { *os << p.series; }

const Project kRv30{"RV30", "2416QXA", 110};
const Project kRv30W{"RV30W", "1410QXA", 112};
const Project kRv50{"RV50", "2012QXA", 201};

// The image of a new project after its engine has run and ended.
SavedImage NewProjectImage(const Project& project) {
  // The host is closed before the flash is copied, so the image holds the retained area the engine
  // writes on its way out.
  ManualClockRig rig(project.series, project.module);
  EXPECT_TRUE(rig.opened());
  EXPECT_TRUE(rig.host().runCycles(2));
  rig.host().close();
  return SavedImage(rig.host().flash());
}

std::vector<std::uint8_t> Stored(const stPLCFlash& flash, stPLCFlash::Buffer buffer,
                                 std::size_t length) {
  // The buffer must be non-null and at least `length` bytes long.
  return std::vector<std::uint8_t>(flash.buffer[buffer], flash.buffer[buffer] + length);
}

class NewProjectTest : public ::testing::TestWithParam<Project> {};

TEST_P(NewProjectTest, StartsFromTheDefaultBlocks) {
  const Project& p = GetParam();
  ManualClockRig rig(p.series, p.module);
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.host().runCycles(2));
  const stPLCFlash& flash = rig.host().flash();
  for (std::uint16_t type :
       {FLASH_UCODE, FLASH_SYSTEM, FLASH_DATA_BLOCK, FLASH_POU_TABLE, FLASH_GLOBAL_VARS}) {
    const std::vector<std::uint8_t> expected = EngineDefault(p.model, type);
    // Only as many bytes as the default states are compared. The dereference assumes every listed
    // type has a buffer.
    EXPECT_EQ(Stored(flash, *flash_buffer_of(type), expected.size()), expected) << type;
  }
  if (p.model == 201) {
    EXPECT_EQ(Stored(flash, stPLCFlash::kDataBlockSource, 28), DataSource());
  } else {
    EXPECT_EQ(flash.buffer[stPLCFlash::kDataBlockSource], nullptr);  // no room, none written
  }
  CExecUCode& engine = rig.engine();
  EXPECT_EQ(engine.env().err_flags, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(engine.elems().Get_SD(3), 0);
  EXPECT_EQ(rig.host().output().err, 0);
  // Pulse-output parameters: 5000 Hz start, 100000 Hz maximum, 1000 ms ramp.
  EXPECT_EQ(engine.elems().Get_SD(84), 5000);
  EXPECT_EQ(engine.elems().Get_SD(85), 1);
  // 100000 is 0x186A0, split into the high word 1 in SD85 and the low word 0x86A0 in SD86.
  EXPECT_EQ(engine.elems().Get_SD(86), 0x86A0);
  EXPECT_EQ(engine.elems().Get_SD(87), 1000);
}

TEST_P(NewProjectTest, ReopenedUnchangedReportsNoError) {
  const Project& p = GetParam();
  // `saved` owns the buffers `image` points into, so it lives to the end of the test.
  SavedImage saved = NewProjectImage(p);
  const stPLCFlash image = saved.view();
  ManualClockRig rig(p.series, p.module, &image);
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(3));
  EXPECT_EQ(rig.engine().env().err_flags, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(rig.engine().elems().Get_SD(3), 0);
  EXPECT_EQ(rig.engine().env().state(), EngineState::Run);
  rig.host().close();
  // Each buffer below kRetained must come out of a RUN and a close exactly as the first run left
  // it.
  for (unsigned i = 0; i < stPLCFlash::kRetained; ++i) {
    EXPECT_EQ(SavedImage(rig.host().flash()).buffers[i], saved.buffers[i]) << "buffer " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ProgramImage, NewProjectTest, ::testing::Values(kRv30, kRv30W, kRv50),
                         [](const ::testing::TestParamInfo<Project>& info) {
                           return info.param.series;
                         });

// --- Start-up: a damaged block of an opened project -----------------------

// Damages the block in a buffer of `capacity` bytes.
using Corruption = void (*)(std::vector<std::uint8_t>& buffer);

// The stated length of a block is bytes 22 and 23, high byte first, and SetLength writes the same
// two bytes.
std::size_t LengthOf(const std::vector<std::uint8_t>& buffer) { return Be16(buffer.data() + 22); }
void SetLength(std::vector<std::uint8_t>& buffer, std::size_t length) {
  buffer[22] = static_cast<std::uint8_t>(length >> 8);
  buffer[23] = static_cast<std::uint8_t>(length);
}

struct CorruptionKind {
  std::string name;
  Corruption damage;
};
void PrintTo(const CorruptionKind& c, std::ostream* os) { *os << c.name; }

// Order matters, because BadBlockTest reuses entry 2. CrcBit flips the low CRC byte at length
// minus 3, and 20 is below the 28 bytes of an empty block.
const std::vector<CorruptionKind> kCorruptions{
    {"StartMark", [](std::vector<std::uint8_t>& b) { b[0] = 0xAB; }},
    {"EndMark", [](std::vector<std::uint8_t>& b) { b[LengthOf(b) - 1] = 0x54; }},
    {"CrcBit", [](std::vector<std::uint8_t>& b) { b[LengthOf(b) - 3] ^= 0x01; }},
    {"IdentificationBit", [](std::vector<std::uint8_t>& b) { b[6] ^= 0x80; }},
    {"LengthPastTheEndMark", [](std::vector<std::uint8_t>& b) { SetLength(b, LengthOf(b) + 2); }},
    {"LengthBeyondTheBuffer", [](std::vector<std::uint8_t>& b) { SetLength(b, b.size() + 2); }},
    {"LengthBelowTheHeader", [](std::vector<std::uint8_t>& b) { SetLength(b, 20); }},
    {"Truncated",
     [](std::vector<std::uint8_t>& b) {
       // The stated length is left as it was, so the zeroed back half takes the CRC and the end
       // mark with it.
       std::fill(b.begin() + static_cast<std::ptrdiff_t>(LengthOf(b) / 2), b.end(), 0);
     }},
};

// What a bad block of one kind gives at start-up.
struct BadBlock {
  // What opening must leave after two cycles: these err_flags bytes, this SD3 code and the ERR
  // output on or off.
  const Project* project;
  std::uint16_t type;
  std::array<std::uint8_t, 4> err_flags;
  std::uint16_t sd3;
  bool lamp;  // ERR
};

std::string Name(const BadBlock& b) { return b.project->series + "Type" + std::to_string(b.type); }
void PrintTo(const BadBlock& b, std::ostream* os) { *os << Name(b); }

// Opens `saved` after damaging the block of `bad.type`, runs two cycles and
// checks what the engine made of it.
void ExpectReplacedAndReported(SavedImage saved, const BadBlock& bad, Corruption damage) {
  // `saved` is a copy, so each call damages only its own image.
  const stPLCFlash::Buffer buffer = *flash_buffer_of(bad.type);
  damage(saved.buffers[buffer]);
  const stPLCFlash image = saved.view();
  ManualClockRig rig(bad.project->series, bad.project->module, &image);
  ASSERT_TRUE(rig.opened());
  // No RUN is requested, so what the checks see comes from opening the damaged image.
  ASSERT_TRUE(rig.host().runCycles(2));
  const std::vector<std::uint8_t> expected = EngineDefault(bad.project->model, bad.type);
  EXPECT_EQ(Stored(rig.host().flash(), buffer, expected.size()), expected);
  EXPECT_EQ(rig.engine().env().err_flags, bad.err_flags);
  EXPECT_EQ(rig.engine().elems().Get_SD(3), bad.sd3);
  // SM3 is expected on exactly when SD3 holds a code.
  EXPECT_EQ(rig.engine().elems().Get_SM(3), bad.sd3 != 0 ? 1 : 0);
  EXPECT_EQ(rig.host().output().err, bad.lamp ? 1 : 0);
}

// The program, system and data blocks set bits in byte 0, with codes 40 to 42 and the lamp on. The
// POU table and global variables set bits in byte 2 with the lamp off, and global variables leave
// SD3 at 0.
const std::vector<BadBlock> kBadBlocks{
    {&kRv30, FLASH_UCODE, {0x20, 0, 0, 0}, 40, true},
    {&kRv30, FLASH_SYSTEM, {0x40, 0, 0, 0}, 41, true},
    {&kRv30, FLASH_DATA_BLOCK, {0x80, 0, 0, 0}, 42, true},
    {&kRv30, FLASH_POU_TABLE, {0, 0, 0x08, 0}, 45, false},
    {&kRv30, FLASH_GLOBAL_VARS, {0, 0, 0x10, 0}, 0, false},
    {&kRv50, FLASH_UCODE, {0x20, 0, 0, 0}, 40, true},
    {&kRv50, FLASH_SYSTEM, {0x40, 0, 0, 0}, 41, true},
    {&kRv50, FLASH_DATA_BLOCK, {0x80, 0, 0, 0}, 42, true},
    // The data-block source is verified after the POU table and shares its
    // bit: a good source clears it again.
    {&kRv50, FLASH_POU_TABLE, {0, 0, 0, 0}, 0, false},
    {&kRv50, FLASH_GLOBAL_VARS, {0, 0, 0x10, 0}, 0, false},
    {&kRv50, FLASH_DATA_SOURCE, {0, 0, 0x08, 0}, 45, false},
};

class CorruptionTest : public ::testing::TestWithParam<CorruptionKind> {};

// Every kind of damage to the system block of an RV30 project.
TEST_P(CorruptionTest, GivesTheDefaultBlockAndSystemError41) {
  // kBadBlocks[1] is the RV30 system-block row, so reordering that table changes what this test
  // checks.
  ExpectReplacedAndReported(NewProjectImage(kRv30), kBadBlocks[1], GetParam().damage);
}

INSTANTIATE_TEST_SUITE_P(ProgramImage, CorruptionTest, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<CorruptionKind>& info) {
                           return info.param.name;
                         });

class BadBlockTest : public ::testing::TestWithParam<BadBlock> {};

// One bit of the CRC of each kind of block.
TEST_P(BadBlockTest, IsReplacedAndReportedByItsOwnBit) {
  // kCorruptions[2] is the CRC-bit damage.
  ExpectReplacedAndReported(NewProjectImage(*GetParam().project), GetParam(),
                            kCorruptions[2].damage);
}

INSTANTIATE_TEST_SUITE_P(ProgramImage, BadBlockTest, ::testing::ValuesIn(kBadBlocks),
                         [](const ::testing::TestParamInfo<BadBlock>& info) {
                           return Name(info.param);
                         });

TEST(ProgramImage, ABadProgramKeepsTheControllerStopped) {
  SavedImage saved = NewProjectImage(kRv30);
  // Zeroing byte 0 breaks the start mark of the program block.
  saved.buffers[stPLCFlash::kUCode][0] = 0;
  const stPLCFlash image = saved.view();
  ManualClockRig rig("RV30", "2416QXA", &image);
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  // RUN is requested, yet after six cycles the engine stays in STOP with code 40.
  ASSERT_TRUE(rig.host().runCycles(6));
  EXPECT_EQ(rig.engine().env().state(), EngineState::Stop);
  EXPECT_EQ(rig.host().output().scan_count, 0u);  // no RUN scan ran
  EXPECT_EQ(rig.engine().elems().Get_SD(3), 40);
}

// --- flash_write and FileVerify on their own ------------------------------

TEST(ProgramImage, FlashWriteCopiesOnlyWhatFitsItsBuffer) {
  BenchEngine bench(110);
  CExecUCode& engine = bench.engine();
  const std::vector<std::uint8_t> block = BlockBuilder(1, 1).Words({3, 7}).Build();
  engine.flash_write(FLASH_SYSTEM, block.data());
  EXPECT_EQ(Stored(bench.flash(), stPLCFlash::kSystemBlock, block.size()), block);

  // A block longer than the POU table's buffer is not written at all.
  std::vector<std::uint8_t> huge =
      BlockBuilder(3, 2).Bytes(std::vector<std::uint8_t>(4200)).Build();
  engine.flash_write(FLASH_POU_TABLE, huge.data());
  EXPECT_EQ(bench.flash().buffer[stPLCFlash::kPouTable][0], 0);

  // The RV30 has no room for a data-block source; unknown types and null
  // blocks do nothing.
  engine.flash_write(FLASH_DATA_SOURCE, DataSource().data());
  engine.flash_write(3, block.data());
  engine.flash_write(FLASH_UCODE, nullptr);
  // Byte 0 of the program buffer still 0 shows that neither the unknown type nor the null block
  // wrote there.
  EXPECT_EQ(bench.flash().buffer[stPLCFlash::kUCode][0], 0);
}

TEST(ProgramImage, FileVerifyKeepsAGoodBlockAndRepairsABadOne) {
  BenchEngine bench(110);
  CExecUCode& engine = bench.engine();
  const std::vector<std::uint8_t> program = BlockBuilder(0, 1).Words({0xF02B, 0xFFFF}).Build();
  Store(bench.flash(), stPLCFlash::kUCode, program);
  // 1 means the block passed and was left as it was.
  EXPECT_EQ(engine.FileVerify(FLASH_UCODE), 1);
  EXPECT_EQ(Stored(bench.flash(), stPLCFlash::kUCode, program.size()), program);

  // A second call on the repaired block returns 1.
  EXPECT_EQ(engine.FileVerify(FLASH_GLOBAL_VARS), 0);  // all zero: no block
  EXPECT_EQ(Stored(bench.flash(), stPLCFlash::kGlobalVars, 28), GlobalVars());
  EXPECT_EQ(engine.FileVerify(FLASH_GLOBAL_VARS), 1);
  EXPECT_EQ(engine.FileVerify(3), 0);  // no such type
}

TEST(ProgramImage, AModelWithoutDefaultsKeepsItsBadBlocks) {
  BenchEngine bench(50);
  // Model 50 has no default program, so the buffer stays zero. The data block is still repaired,
  // because its default is the shared one.
  EXPECT_EQ(bench.engine().FileVerify(FLASH_UCODE), 0);
  EXPECT_EQ(bench.flash().buffer[stPLCFlash::kUCode][0], 0);
  EXPECT_EQ(bench.engine().FileVerify(FLASH_DATA_BLOCK), 0);
  EXPECT_EQ(Stored(bench.flash(), stPLCFlash::kDataBlock, 28), DataBlock());
}

}  // namespace
}  // namespace engine_test::program_image_test

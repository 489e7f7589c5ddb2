// The controller's services as the command handler answers them frame by
// frame: the command table, clearing and restoring, the factory reset,
// passwords, the clock, the controller's information and the echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "handler_bench.h"
#include "image_builder.h"
#include "tarvex/default_blocks.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"
#include "tarvex/online_commands.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"

namespace engine_test::service_commands_test {
namespace {

// --- Services ------------------------------------------------------------------

struct SimpleCase {
  std::uint8_t code;
  std::uint8_t answer;
};

void PrintTo(const SimpleCase& c, std::ostream* out) {
  *out << "0x" << std::hex << unsigned{c.code};
}

class SimpleCommandTest : public ::testing::TestWithParam<SimpleCase> {};

// Every code gets the same three data bytes. Only the Verdict built from the table entry's answer
// is compared.
TEST_P(SimpleCommandTest, AnswersAsTheCommandTableSays) {
  HandlerBench h;
  EXPECT_EQ(h.single(GetParam().code, {1, 2, 3}), Verdict(GetParam().answer));
}

// On this bench, unassigned codes and the memory read and write codes answer NAK, and the no-op
// codes answer ACK.
INSTANTIATE_TEST_SUITE_P(Codes, SimpleCommandTest,
                         ::testing::Values(SimpleCase{0x40, REPLY_NAK}, SimpleCase{0x45, REPLY_NAK},
                                           SimpleCase{0x47, REPLY_NAK}, SimpleCase{0x4F, REPLY_NAK},
                                           SimpleCase{0x69, REPLY_NAK}, SimpleCase{0x73, REPLY_NAK},
                                           SimpleCase{0x7B, REPLY_NAK}, SimpleCase{0x7F, REPLY_NAK},
                                           SimpleCase{CMD_NOOP_6E, REPLY_ACK},
                                           SimpleCase{CMD_NOOP_82, REPLY_ACK},
                                           SimpleCase{CMD_NOOP_83, REPLY_ACK},
                                           SimpleCase{CMD_READ_MEMORY, REPLY_NAK},
                                           SimpleCase{CMD_WRITE_MEMORY, REPLY_NAK}));

// A bare link byte, with or without a sequence number, produces no reply frame.
TEST(ServiceCommandsTest, LinkCodesThatOpenAnExchangeAnswerNothing) {
  HandlerBench h;
  EXPECT_EQ(h.frame(kAck, 0), std::nullopt);
  EXPECT_EQ(h.frame(kEnq, kSingle), std::nullopt);
  EXPECT_EQ(h.frame(0x18, 0), std::nullopt);
  EXPECT_EQ(h.frame(0x30, kSingle), std::nullopt);
}

// With SM0 set the run state reads 1. An ACK carrying sequence 1 repeats the last single command,
// and the reply carries sequence 2.
TEST(ServiceCommandsTest, ASingleCommandContinuedRunsAgain) {
  HandlerBench h;
  h.elems().Set_SM(0, 1);
  EXPECT_EQ(h.frame(CMD_READ_RUN, 0), (Reply{CMD_READ_RUN, 1, {1}}));
  EXPECT_EQ(h.frame(kAck, 1), (Reply{CMD_READ_RUN, 2, {1}}));
}

// RUN and STOP only set and clear the remote request flag in the environment. Project-changed is
// simply acknowledged.
TEST(ServiceCommandsTest, RunAndStopSetTheRemoteRequest) {
  HandlerBench h;
  EXPECT_EQ(h.single(CMD_RUN), Verdict(REPLY_ACK));
  EXPECT_TRUE(h.env().remote_run_req);
  EXPECT_EQ(h.single(CMD_STOP), Verdict(REPLY_ACK));
  EXPECT_FALSE(h.env().remote_run_req);
  EXPECT_EQ(h.single(CMD_PROJECT_CHANGED), Verdict(REPLY_ACK));
}

// Clearing errors zeroes all four error flag bytes together with SM3, SD3, SD20 and SD24, each
// preset here to a nonzero value.
TEST(ServiceCommandsTest, ClearErrorsAndElements) {
  HandlerBench h;
  h.env().err_flags = {0x20, 0x01, 0x01, 0x08};
  h.elems().Set_SM(3, 1);
  h.elems().Set_SD(3, 40);
  h.elems().Set_SD(20, 60);
  h.elems().Set_SD(24, 61);
  EXPECT_EQ(h.single(CMD_CLEAR_ERRORS), Verdict(REPLY_ACK));
  EXPECT_EQ(h.env().err_flags, (std::array<std::uint8_t, 4>{}));
  EXPECT_EQ(h.elems().Get_SM(3), 0);
  EXPECT_EQ(h.elems().Get_SD(3), 0);
  EXPECT_EQ(h.elems().Get_SD(20), 0);
  EXPECT_EQ(h.elems().Get_SD(24), 0);

  // Clearing elements reaches inputs, relays and data registers alike.
  h.elems().Set_X(1, 1);
  h.elems().Set_M(5, 1);
  h.elems().Set_D(9, 9);
  EXPECT_EQ(h.single(CMD_CLEAR_ELEMENTS), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_X(1), 0);
  EXPECT_EQ(h.elems().Get_M(5), 0);
  EXPECT_EQ(h.elems().Get_D(9), 0);
}

// SD34 is preset to 300 so it looks applied. It stays 300 after the restore, which shows the
// restore only rewrites the stored block.
TEST(ServiceCommandsTest, ARestoreWritesTheDefaultBlockWithoutApplyingIt) {
  HandlerBench h;
  h.store(stPLCFlash::kSystemBlock, SystemBlock({}, {{3, 300}}));
  h.elems().Set_SD(34, 300);
  EXPECT_EQ(h.single(CMD_RESTORE_SYS), Verdict(REPLY_ACK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kSystemBlock), h.defaultBytes(FLASH_SYSTEM));
  EXPECT_EQ(h.elems().Get_SD(34), 300);
  EXPECT_EQ(h.single(CMD_RESTORE_UCODE), Verdict(REPLY_ACK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kUCode), h.defaultBytes(FLASH_UCODE));
  EXPECT_EQ(h.single(CMD_RESTORE_DB), Verdict(REPLY_ACK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kDataBlock), h.defaultBytes(FLASH_DATA_BLOCK));
}

struct ResetCase {
  int model;
  // Set only for the model whose data-source buffer the reset must also rewrite.
  bool writes_data_source;
};

void PrintTo(const ResetCase& c, std::ostream* out) { *out << "model " << c.model; }

class FactoryResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(FactoryResetTest, WritesTheModelsDefaultBlocksAndForgetsPasswordsAndForces) {
  // Model 201 is built with the Rv50 ranges and flash sizes, and every other model with the Rv30
  // ones.
  const bool rv50 = GetParam().model == 201;
  HandlerBench h(GetParam().model, rv50 ? Rv50Ranges() : Rv30Ranges(),
                 rv50 ? kRv50FlashSizes : kRv30FlashSizes);
  // Old length 8, eight zero bytes as the old password, then the new password 'x'.
  ASSERT_EQ(h.single(CMD_CHANGE_PW1, {8, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}), Verdict(REPLY_ACK));
  // A one-item force list: count 1, then a bit header for address 0 and the value 1. The reset
  // must later leave bit_head empty.
  ASSERT_EQ(h.single(CMD_ADD_FORCES_SINGLE, {1, 1, 2, 0, 0, 1}), Verdict(REPLY_ACK));
  const std::vector<std::pair<stPLCFlash::Buffer, std::uint16_t>> blocks{
      {stPLCFlash::kUCode, FLASH_UCODE},
      {stPLCFlash::kSystemBlock, FLASH_SYSTEM},
      {stPLCFlash::kDataBlock, FLASH_DATA_BLOCK},
      {stPLCFlash::kPouTable, FLASH_POU_TABLE},
      {stPLCFlash::kGlobalVars, FLASH_GLOBAL_VARS}};
  // Each block is overwritten with one built by BlockOfLength, so a match after the reset can only
  // come from the reset.
  for (const auto& [buffer, type] : blocks) h.store(buffer, BlockOfLength(0, 40, 9));
  if (rv50) h.store(stPLCFlash::kDataBlockSource, BlockOfLength(5, 40, 9));
  h.elems().Set_M(3, 1);

  EXPECT_EQ(h.single(CMD_FACTORY_RESET), Verdict(REPLY_ACK));
  for (const auto& [buffer, type] : blocks) {
    EXPECT_EQ(h.storedBlock(buffer), h.defaultBytes(type)) << "flash type " << type;
  }
  if (GetParam().writes_data_source) {
    EXPECT_EQ(h.storedBlock(stPLCFlash::kDataBlockSource), h.defaultBytes(FLASH_DATA_SOURCE));
  }
  EXPECT_EQ(h.elems().Get_M(3), 0);
  EXPECT_EQ(h.bench().engine().forcer().bit_head(), nullptr);
  // Password 1 accepts eight zero bytes again.
  EXPECT_EQ(h.single(CMD_CHECK_PW1, Bytes(8, 0)), Verdict(REPLY_ACK));
}

INSTANTIATE_TEST_SUITE_P(Models, FactoryResetTest,
                         ::testing::Values(ResetCase{110, false}, ResetCase{201, true}));

// With the lock option set, neither request changes the stored block or the password set just
// before.
TEST(ServiceCommandsTest, OptionBit4RefusesRestoresAndTheFactoryReset) {
  HandlerBench h;
  h.env().options = CExecEnv::kOptionLockDefaults;
  const Bytes custom = SystemBlock({}, {{3, 300}});
  h.store(stPLCFlash::kSystemBlock, custom);
  ASSERT_EQ(h.single(CMD_CHANGE_PW1, {8, 0, 0, 0, 0, 0, 0, 0, 0, 'x'}), Verdict(REPLY_ACK));
  EXPECT_EQ(h.single(CMD_RESTORE_SYS), Verdict(REPLY_NAK));
  EXPECT_EQ(h.single(CMD_FACTORY_RESET), Verdict(REPLY_NAK));
  EXPECT_EQ(h.storedBlock(stPLCFlash::kSystemBlock), custom);
  EXPECT_EQ(h.single(CMD_CHECK_PW1, {'x'}), Verdict(REPLY_ACK));
}

struct PasswordStep {
  std::uint8_t code;
  Bytes data;
  std::uint8_t answer;
};

// A check passes only with exactly the stored bytes: eight zeros pass, while seven or nine fail. A
// change carries the old length, the old password and then up to eight new bytes.
TEST(PasswordTest, ChecksAndChangesAsTheRecordsSay) {
  HandlerBench h;
  const Bytes zeros(8, 0);
  const std::vector<PasswordStep> steps{
      {CMD_CHECK_PW1, zeros, REPLY_ACK},
      {CMD_CHECK_PW1, Bytes(7, 0), REPLY_NAK},
      {CMD_CHECK_PW1, Bytes(9, 0), REPLY_NAK},
      {CMD_CHANGE_PW2, Join({{8}, zeros, {'a', 'b', 'c'}}), REPLY_ACK},
      {CMD_CHECK_PW2, {'a', 'b', 'c'}, REPLY_ACK},
      {CMD_CHECK_PW2, zeros, REPLY_NAK},
      {CMD_CHECK_PW2, {'a', 'b', 'd'}, REPLY_NAK},
      {CMD_CHECK_PW3, zeros, REPLY_ACK},
      // A new part longer than eight characters leaves the old password.
      {CMD_CHANGE_PW2, Join({{3, 'a', 'b', 'c'}, Bytes(9, 'z')}), REPLY_NAK},
      {CMD_CHECK_PW2, {'a', 'b', 'c'}, REPLY_ACK},
      // A wrong old password, an old length beyond the frame, no data.
      {CMD_CHANGE_PW2, {3, 'a', 'b', 'x', 'q'}, REPLY_NAK},
      {CMD_CHANGE_PW2, {9, 'a', 'b', 'c'}, REPLY_NAK},
      {CMD_CHANGE_PW2, {}, REPLY_NAK},
      // An empty new password.
      {CMD_CHANGE_PW3, Join({{8}, zeros}), REPLY_ACK},
      {CMD_CHECK_PW3, {}, REPLY_ACK},
      {CMD_CHANGE_PW1, Join({{8}, zeros, {'1', '2'}}), REPLY_ACK},
      {CMD_CHECK_PW1, {'1', '2'}, REPLY_ACK},
      // The longest new password takes all eight places.
      {CMD_CHANGE_PW1, Join({{2, '1', '2'}, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}}), REPLY_ACK},
      {CMD_CHECK_PW1, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}, REPLY_ACK},
      {CMD_CHECK_PW1, {'1', '2'}, REPLY_NAK},
  };
  // The loop keeps going after a failed step, and the message names the code and data size to
  // locate it.
  for (const PasswordStep& step : steps) {
    EXPECT_EQ(h.single(step.code, step.data), Verdict(step.answer))
        << "code 0x" << std::hex << unsigned{step.code} << ", " << std::dec << step.data.size()
        << " bytes";
  }
}

// SD100 to SD106 each get a distinct year-like value, so the reply's seven words show their order.
TEST(ServiceCommandsTest, TheClockIsReadFromItsRegistersAndSetThroughTheOffset) {
  HandlerBench h;
  for (unsigned i = 0; i < 7; ++i) h.elems().Set_SD(100 + i, static_cast<std::uint16_t>(2020 + i));
  Bytes expected;
  for (unsigned i = 0; i < 7; ++i) expected = Join({expected, WordBytes(2020 + i)});
  EXPECT_EQ(h.single(CMD_READ_CLOCK), (Reply{CMD_READ_CLOCK, kSingle, expected}));

  const Bytes leap_day = Join(
      {WordBytes(2024), WordBytes(2), WordBytes(29), WordBytes(12), WordBytes(0), WordBytes(0)});
  // A set takes six words: year, month, day, hour, minute and second. 29 February 2024 is accepted
  // and leaves SM193 clear.
  EXPECT_EQ(h.single(CMD_SET_CLOCK, leap_day), Verdict(REPLY_ACK));
  EXPECT_EQ(h.elems().Get_SM(193), 0);
  const Bytes not_a_leap_day = Join(
      {WordBytes(2023), WordBytes(2), WordBytes(29), WordBytes(12), WordBytes(0), WordBytes(0)});
  // 2023 has no 29 February. The refusal sets SM193 and bit 0 of error flag byte 2.
  EXPECT_EQ(h.single(CMD_SET_CLOCK, not_a_leap_day), Verdict(REPLY_NAK));
  EXPECT_EQ(h.elems().Get_SM(193), 1);
  EXPECT_EQ(h.env().err_flags[2] & 1, 1);
  // Eleven bytes, one short of six words, are refused.
  EXPECT_EQ(h.single(CMD_SET_CLOCK, Bytes(leap_day.begin(), leap_day.end() - 1)),
            Verdict(REPLY_NAK));
}

TEST(ServiceCommandsTest, PlcInformation) {
  HandlerBench h;
  CPLCElems& e = h.elems();
  // Each register gets a distinct value, so the expected words show where each one lands: SD12,
  // SD3, SD20, SD4, SD30, SD31 and SD32 after the two leading words, and SD10 and SD11 at the end
  // of the 28-byte head.
  const std::vector<std::pair<unsigned, std::uint16_t>> sd{
      {3, 23},  {4, 44}, {10, 0x1810}, {11, 0x0800}, {12, 12},
      {20, 61}, {30, 5}, {31, 4},      {32, 9},      {120, 0xFF}};
  for (const auto& [n, v] : sd) e.Set_SD(n, v);
  e.Set_SM(0, 1);
  e.Set_SM(4, 1);
  e.Set_SM(3, 1);
  const std::optional<Reply> info = h.single(CMD_PLC_INFO);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->data.size(), 56u);
  const Bytes expected_head =
      Join({WordBytes(110), WordBytes(102), WordBytes(12), WordBytes(23), WordBytes(61),
            WordBytes(44), WordBytes(5), WordBytes(4), WordBytes(9), WordBytes(1), WordBytes(1),
            WordBytes(2), WordBytes(0x1810), WordBytes(0x0800)});
  EXPECT_EQ(Bytes(info->data.begin(), info->data.begin() + 28), expected_head);
  // Bytes 28 to 43 are zero, bytes 44 to 47 hold two words, and bytes 48 to 55 hold four entries.
  EXPECT_EQ(Bytes(info->data.begin() + 28, info->data.begin() + 44), Bytes(16, 0));
  EXPECT_EQ(Bytes(info->data.begin() + 44, info->data.begin() + 48),
            Join({WordBytes(12), WordBytes(0x01FF)}));
  // No record 14 taken: every entry reads 0.
  EXPECT_EQ(Bytes(info->data.begin() + 48, info->data.end()), Bytes(8, 0));
}

TEST(ServiceCommandsTest, PlcInformationShowsTheRecord14EntriesThatSaySomethingFirst) {
  HandlerBench h;
  // Record 14 with four sub-records (x, y, no data words): entries 1 and 3
  // at (1, 1) and (2, 3), entries 2 and 4 at (0, 0), which gives 0x2000,
  // whose low 13 bits say nothing; entries 5 to 8 are 0.
  h.store(stPLCFlash::kSystemBlock, SystemBlock({}, {{14, 4, 1, 1, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0}}));
  // The block is applied so that sys_param holds record 14 before the information is asked for.
  h.bench().engine().sys_param().apply_system_block();
  ASSERT_EQ(h.bench().engine().sys_param().record14_entry(1), 0x2000);
  const std::optional<Reply> info = h.single(CMD_PLC_INFO);
  ASSERT_TRUE(info);
  // Entries 1 and 3 are moved forward in their order, and the remaining places read 0.
  EXPECT_EQ(Bytes(info->data.begin() + 48, info->data.end()),
            Join({WordBytes(0x2201), WordBytes(0x2602), WordBytes(0), WordBytes(0)}));
}

TEST(ServiceCommandsTest, BlockIdentificationIsTheIdentAndTheStoredCrc) {
  HandlerBench h;
  const Bytes block = BlockOfLength(0, 100);
  h.store(stPLCFlash::kUCode, block);
  // Sixteen bytes from offset 6 of the block, then the two bytes that sit before its last two.
  const Bytes expected =
      Join({Bytes(block.begin() + 6, block.begin() + 22), Bytes(block.end() - 4, block.end() - 2)});
  EXPECT_EQ(h.single(CMD_UCODE_ID), (Reply{CMD_UCODE_ID, kSingle, expected}));
  // Read as it is stored, without a check.
  Bytes damaged = block;
  // A changed byte in the body leaves the answer unchanged, because the stored CRC is sent without
  // checking it.
  damaged[50] ^= 1;
  h.store(stPLCFlash::kUCode, damaged);
  EXPECT_EQ(h.single(CMD_UCODE_ID), (Reply{CMD_UCODE_ID, kSingle, expected}));
  Bytes too_long = block;
  too_long[22] = 0x70;  // 28 KiB: beyond the buffer
  h.store(stPLCFlash::kUCode, too_long);
  // A length that does not fit the buffer is refused.
  EXPECT_EQ(h.single(CMD_UCODE_ID), Verdict(REPLY_NAK));
  h.store(stPLCFlash::kDataBlock, h.defaultBytes(FLASH_DATA_BLOCK));
  // The default data block gives the same layout: 16 bytes plus 2.
  EXPECT_EQ(h.single(CMD_DB_ID)->data.size(), 18u);
  EXPECT_EQ(h.single(CMD_SYS_ID), Verdict(REPLY_NAK));  // the zero-filled buffer states length 0
}

// The connection of an engine that records what goes out.
class RecordingClient : public CommClient {
 public:
  // Nothing ever arrives, and each SendData keeps only the last frame sent.
  bool IsRev() override { return false; }
  void RevData(unsigned char* /*dst*/) override {}
  void SendData(unsigned char* data, int length) override { sent.assign(data, data + length); }
  Bytes sent;
};

TEST(ServiceCommandsTest, TheEchoSendsTheRequestBackAsItCameAndNothingElse) {
  HandlerBench h;
  RecordingClient client;
  // With the client attached, the echo can leave through the connection itself.
  h.bench().engine().comm().Init(&client, &CProgCmd::on_frame);
  S_FRAME_SHEET f{};
  f.head = 0x01;
  f.len = 3;
  f.cmd = CMD_ECHO;
  f.seq = kSingle;
  f.data[0] = 'a';
  f.data[1] = 'b';
  f.data[2] = 'c';
  f.crc = 0xBEEF;  // as received, right or wrong
  f.tail = 0x04;
  // The handler returns no reply. The frame goes out through the client with every field as
  // received, the CRC high byte first.
  EXPECT_EQ(h.handler().handle_frame(&f), nullptr);
  EXPECT_EQ(client.sent, (Bytes{0x01, 3, CMD_ECHO, kSingle, 'a', 'b', 'c', 0xBE, 0xEF, 0x04}));
}

}  // namespace
}  // namespace engine_test::service_commands_test

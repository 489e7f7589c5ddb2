/*
 * Checks that the engine saves retentive element values into the flash image's retained area in an
 * exact byte layout and restores them after a STOP-to-RUN change or a restart. It also checks that
 * a damaged area is ignored and that ranges are cut to what the area and the element tables hold.
 * AreaBuilder writes the expected bytes, and Area and EndMarkAt read back what the engine wrote.
 * ManualClockRig drives whole engine cycles. BenchEngine lets a test store a system block and call
 * save_retained, restore_retained or clear_retained_area directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_harness.h"
#include "image_builder.h"
#include "tarvex/data_block_init.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"

namespace engine_test::retained_elements_test {
namespace {

// The retained-element area as the engine must write it: start mark, the
// offset N of the end mark, the values, padding, CRC and end mark, all in
// host byte order.
class AreaBuilder {
 public:
  // Starts every area with the start mark and a zero placeholder at bytes 2-3. Build() overwrites
  // that placeholder, so values added by Bytes and Host begin at offset 4.
  AreaBuilder() {
    Host<std::uint16_t>(0xAAAA);
    Host<std::uint16_t>(0);  // N, written by Build()
  }
  AreaBuilder& Bytes(const std::vector<std::uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // Appends the raw bytes of value in host order: 2 bytes for a uint16_t, 4 for a uint32_t.
  template <typename T>
  AreaBuilder& Host(T value) {
    std::uint8_t raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes_.insert(bytes_.end(), raw, raw + sizeof value);
    return *this;
  }
  // Works on a copy, so a const builder can be built more than once. N is the offset of the end
  // mark, written before the CRC is computed so that the CRC covers it. For Rv30Area the values
  // end at 684, which is even, so N = 686, the CRC fills 684-685 and the end mark fills 686-687,
  // 688 bytes in all.
  std::vector<std::uint8_t> Build() const {
    AreaBuilder done = *this;
    if (done.bytes_.size() % 2 != 0) done.bytes_.push_back(0);
    const auto end_mark_at = static_cast<std::uint16_t>(done.bytes_.size() + 2);
    std::memcpy(done.bytes_.data() + 2, &end_mark_at, 2);
    done.Host(Crc16Xmodem(done.bytes_.data(), done.bytes_.size()));
    done.Host<std::uint16_t>(0x5555);
    return done.bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// One byte per element of [first, first + count), 1 where `on` says.
std::vector<std::uint8_t> Bits(unsigned first, unsigned count, std::vector<unsigned> on) {
  // Every number in on must lie in [first, first + count), or the index runs outside bits.
  std::vector<std::uint8_t> bits(count, 0);
  for (unsigned n : on) bits[n - first] = 1;
  return bits;
}

std::vector<std::uint8_t> Area(const stPLCFlash& flash, std::size_t length) {
  const std::uint8_t* area = flash.buffer[stPLCFlash::kRetained];
  return std::vector<std::uint8_t>(area, area + length);
}

// Reads N from bytes 2-3 in host order, the same place AreaBuilder::Build patches.
std::uint16_t EndMarkAt(const stPLCFlash& flash) {
  std::uint16_t n;
  std::memcpy(&n, flash.buffer[stPLCFlash::kRetained] + 2, 2);
  return n;
}

// Values in the retentive ranges of the RV30 defaults (M800-999, S256-355,
// C236-255, D3000-3139) and next to them.
void SetRv30Values(CPLCElems& e) {
  e.Set_M(799, 1);
  e.Set_M(800, 1);
  e.Set_M(999, 1);
  // M799, M1000, D2999 and C235 lie just outside the retentive ranges, so the tests can check that
  // range edges are not saved.
  e.Set_M(1000, 1);
  e.Set_S(300, 1);
  e.Set_C(236, 1);
  e.Set_C_HCD32(0, 0x12345678);  // C236
  e.Set_C_CV32(35, 77);          // C235: not retentive
  e.Set_D(2999, 7);
  e.Set_D(3000, 1234);
  e.Set_D(3139, 9);
}

void ExpectRv30ValuesKept(const CPLCElems& e) {
  EXPECT_EQ(e.Get_M(800), 1);
  EXPECT_EQ(e.Get_M(999), 1);
  EXPECT_EQ(e.Get_S(300), 1);
  EXPECT_EQ(e.Get_C(236), 1);
  EXPECT_EQ(e.Get_C_HCD32(0), 0x12345678u);
  EXPECT_EQ(e.Get_D(3000), 1234);
  EXPECT_EQ(e.Get_D(3139), 9);
}

// The area after SetRv30Values: 688 bytes.
std::vector<std::uint8_t> Rv30Area() {
  AreaBuilder area;
  // The sections follow in this order: M contacts, S contacts, C contacts, then the 32-bit counter
  // values, then the D words. Each contact takes one byte.
  area.Bytes(Bits(800, 200, {800, 999})).Bytes(Bits(256, 100, {300})).Bytes(Bits(236, 20, {236}));
  area.Host<std::uint32_t>(0x12345678);
  // C237-C255 carry zero, giving 20 values of 4 bytes (80 bytes) after C236.
  for (int i = 1; i < 20; ++i) area.Host<std::uint32_t>(0);
  area.Host<std::uint16_t>(1234);
  // D3001-D3138 are the 138 zero words between D3000 and D3139, so D takes 140 words (280 bytes).
  // 4 + 200 + 100 + 20 + 80 + 280 = 684.
  for (int i = 1; i < 139; ++i) area.Host<std::uint16_t>(0);
  area.Host<std::uint16_t>(9);
  return area.Build();
}

TEST(RetainedElements, SurviveAStopToRunChangeByteForByte) {
  ManualClockRig rig;  // RV30, model code 110
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  // Values are set at the input point of a running scan, so the STOP that follows sees them as
  // program state.
  ASSERT_TRUE(rig.host().atNextInput([&] { SetRv30Values(rig.engine().elems()); }));
  rig.host().requestStop();
  ASSERT_TRUE(rig.host().runCycles(2));
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  ASSERT_EQ(rig.engine().env().state(), EngineState::Run);

  const CPLCElems& e = rig.engine().elems();
  ExpectRv30ValuesKept(e);
  // The neighbours read 0 after the STOP-to-RUN change, so values outside the ranges are not
  // carried across it.
  EXPECT_EQ(e.Get_M(799), 0);
  EXPECT_EQ(e.Get_M(1000), 0);
  EXPECT_EQ(e.Get_D(2999), 0);
  EXPECT_EQ(e.Get_C_CV32(35), 0u);
  const std::vector<std::uint8_t> expected = Rv30Area();
  // The damage offsets 684 and 686 in DamagedAreaTest depend on this 688-byte layout.
  ASSERT_EQ(expected.size(), 688u);
  std::vector<std::uint8_t> area;
  // The area is read at the input point of a cycle, so the test reads it while the engine is not
  // in the middle of a scan.
  ASSERT_TRUE(rig.host().atNextInput([&] { area = Area(rig.host().flash(), expected.size()); }));
  EXPECT_EQ(area, expected);
}

// Runs an RV30 project, sets the values and ends the engine, which saves
// them into the image.
void RunAndEnd(ManualClockRig& rig) {
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  ASSERT_TRUE(rig.host().atNextInput([&] { SetRv30Values(rig.engine().elems()); }));
  // One more cycle passes before close(), so the values set at the input point have gone through a
  // scan.
  ASSERT_TRUE(rig.host().runCycles(1));
  rig.host().close();
}

TEST(RetainedElements, SurviveARestartOfTheEngine) {
  ManualClockRig first;
  RunAndEnd(first);
  const std::vector<std::uint8_t> expected = Rv30Area();
  EXPECT_EQ(Area(first.host().flash(), expected.size()), expected);

  // The second engine opens over the first one's image, so the only way to get the values back is
  // through the saved area.
  ManualClockRig second("RV30", "2416QXA", &first.host().flash());
  ASSERT_TRUE(second.opened());
  ASSERT_TRUE(second.host().runCycles(1));
  ExpectRv30ValuesKept(second.engine().elems());  // back in STOP already
  EXPECT_EQ(second.engine().elems().Get_M(799), 0);
  second.host().requestRun();
  ASSERT_TRUE(second.host().runCycles(2));
  ExpectRv30ValuesKept(second.engine().elems());
  // A good area restores with no error flag set.
  EXPECT_EQ(second.engine().env().err_flags, (std::array<std::uint8_t, 4>{}));
}

// damage gets the retained buffer and its capacity. restored says whether M800 and D3000 should
// come back.
struct AreaDamage {
  std::string name;
  void (*damage)(std::uint8_t* area, std::uint32_t capacity);
  bool restored;
};
void PrintTo(const AreaDamage& d, std::ostream* os) { *os << d.name; }

class DamagedAreaTest : public ::testing::TestWithParam<AreaDamage> {};

// The first rig's saved image is damaged in place and then opened by a second rig. The expected
// values apply only when restored is true; otherwise the elements read 0.
TEST_P(DamagedAreaTest, IsRestoredOnlyWhenIntact) {
  ManualClockRig first;
  RunAndEnd(first);
  stPLCFlash& image = first.host().flash();
  GetParam().damage(image.buffer[stPLCFlash::kRetained], image.capacity[stPLCFlash::kRetained]);

  ManualClockRig second("RV30", "2416QXA", &image);
  ASSERT_TRUE(second.opened());
  ASSERT_TRUE(second.host().runCycles(1));
  const CPLCElems& e = second.engine().elems();
  EXPECT_EQ(e.Get_M(800), GetParam().restored ? 1 : 0);
  EXPECT_EQ(e.Get_D(3000), GetParam().restored ? 1234 : 0);
}

// Only N changes: the CRC is not recomputed, so every test case that moves N also leaves a CRC
// that no longer matches.
void SetEndMarkAt(std::uint8_t* area, std::uint16_t n) { std::memcpy(area + 2, &n, 2); }

// The offsets follow the 688-byte RV30 layout. Byte 684 is the first CRC byte, byte 686 the first
// end-mark byte, and byte 10 is the M806 byte (800 + 10 - 4). Flipping it leaves the marks intact,
// so only the CRC can reject it.
INSTANTIATE_TEST_SUITE_P(
    RetainedElements, DamagedAreaTest,
    ::testing::Values(
        AreaDamage{"Intact", [](std::uint8_t*, std::uint32_t) {}, true},
        AreaDamage{"NothingSaved", [](std::uint8_t* a, std::uint32_t) { SetEndMarkAt(a, 0); },
                   false},
        AreaDamage{"EndMarkBeyondTheArea",
                   [](std::uint8_t* a, std::uint32_t capacity) {
                     // With N = capacity - 1, the two-byte end mark would run past the buffer.
                     SetEndMarkAt(a, static_cast<std::uint16_t>(capacity - 1));
                   },
                   false},
        AreaDamage{"EndMarkInsideTheHeader",
                   [](std::uint8_t* a, std::uint32_t) { SetEndMarkAt(a, 2); }, false},
        // A damaged area is not restored: its values could be anything.
        AreaDamage{"WrongCrc", [](std::uint8_t* a, std::uint32_t) { a[684] ^= 1; }, false},
        AreaDamage{"FlippedValueBit", [](std::uint8_t* a, std::uint32_t) { a[10] ^= 0x10; },
                   false},
        AreaDamage{"WrongStartMark", [](std::uint8_t* a, std::uint32_t) { a[0] = 0; }, false},
        AreaDamage{"WrongEndMark", [](std::uint8_t* a, std::uint32_t) { a[686] = 0; }, false}),
    [](const ::testing::TestParamInfo<AreaDamage>& info) { return info.param.name; });

// The RV50 has ten retentive ranges. Values are set just inside and just outside several of them,
// then carried through a STOP-to-RUN change.
TEST(RetainedElements, Rv50KeepsAllTenRanges) {
  ManualClockRig rig("RV50", "2012QXA");
  ASSERT_TRUE(rig.opened());
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));
  ASSERT_TRUE(rig.host().atNextInput([&] {
    CPLCElems& e = rig.engine().elems();
    e.Set_M(499, 1);
    e.Set_M(1999, 1);
    e.Set_S(991, 1);
    e.Set_C_CV16(150, 0xBEEF);     // C: C100-C199
    e.Set_C_CV32(30, 0x01020304);  // C2: C220-C255
    e.Set_C_HCD32(4, 7);
    e.Set_C(99, 1);
    e.Set_T(250, 1);  // T: T246-T255
    e.Set_TV(250, 999);
    e.Set_TV(245, 5);
    e.Set_D(1999, 4242);
    e.Set_D(2000, 1);
  }));
  rig.host().requestStop();
  ASSERT_TRUE(rig.host().runCycles(2));
  rig.host().requestRun();
  ASSERT_TRUE(rig.host().runCycles(2));

  const CPLCElems& e = rig.engine().elems();
  EXPECT_EQ(e.Get_M(1999), 1);
  EXPECT_EQ(e.Get_S(991), 1);
  EXPECT_EQ(e.Get_C_CV16(150), 0xBEEF);
  EXPECT_EQ(e.Get_C_CV32(30), 0x01020304u);
  EXPECT_EQ(e.Get_C_HCD32(4), 7u);
  EXPECT_EQ(e.Get_T(250), 1);
  EXPECT_EQ(e.Get_TV(250), 999);
  EXPECT_EQ(e.Get_D(1999), 4242);
  // M499, C99, TV245 and D2000 lie outside the ranges, so they read 0 after the change.
  EXPECT_EQ(e.Get_M(499), 0);
  EXPECT_EQ(e.Get_C(99), 0);
  EXPECT_EQ(e.Get_TV(245), 0);
  EXPECT_EQ(e.Get_D(2000), 0);
  // M and M2 (1500 bytes each), S and S2 (492 each), C (100 contacts, 100
  // 16-bit values), C2 (36 contacts, 36 32-bit values), T and T2 (10
  // contacts and 10 values each), D and D2 (1500 values each).
  rig.host().close();
  // The end mark follows the header and data and then the 2 CRC bytes. 4 + 3000 + 984 + 300 + 180
  // + 60 + 6000 = 10528, so N = 10530. T and T2 each take 10 contact bytes plus 10 words, 30 bytes
  // each.
  EXPECT_EQ(EndMarkAt(rig.host().flash()), 4 + 3000 + 984 + 300 + 180 + 60 + 6000 + 2);
}

// --- Bounds ---------------------------------------------------------------

RetentiveRanges Ranges(std::uint16_t m_first, std::uint16_t m_count, std::uint16_t d_first,
                       std::uint16_t d_count) {
  // Fills only the M pair (fields 0-1) and the pair at fields 16-17, which the callers use for D.
  // All other ranges have count 0.
  return {m_first, m_count, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, d_first, d_count, 0, 0};
}

// Asks for 65535 M and D elements, more than either table or the 1124-byte area holds.
TEST(RetainedElements, ARangeLargerThanTheAreaIsCutToWhatFits) {
  BenchEngine bench(110);  // a save area of 1124 bytes
  Store(bench.flash(), stPLCFlash::kSystemBlock, SystemBlock(Ranges(0, 65535, 0, 65535)));
  for (unsigned m = 0; m < 2048; ++m) bench.elems().Set_M(m, 1);
  CProgCmd& cmd = bench.engine().prog_cmd();
  // Values from 4 up to the last even offset that leaves room for the CRC
  // and the end mark: M0-M1115.
  EXPECT_EQ(cmd.save_retained(), 1124u);
  // The values fill offsets 4-1119, which is 1116 bytes for M0-M1115. The CRC sits at 1120, so N =
  // 1122, and save_retained returns the whole 1124.
  EXPECT_EQ(EndMarkAt(bench.flash()), 1122);
  const std::vector<std::uint8_t> area = Area(bench.flash(), 1124);
  std::uint16_t crc;
  std::memcpy(&crc, area.data() + 1120, 2);
  EXPECT_EQ(crc, Crc16Xmodem(area.data(), 1120));

  // element_ini() clears M1116, which was set above. The 0 read afterwards shows restore_retained
  // did not bring back anything past M1115.
  bench.elems().element_ini();
  cmd.restore_retained();
  EXPECT_EQ(bench.elems().Get_M(1115), 1);
  EXPECT_EQ(bench.elems().Get_M(1116), 0);
}

// M5000-M5009 lies wholly past M2047 and saves nothing. D7990-D8009 is cut to D7990-D7999.
TEST(RetainedElements, ARangeOutsideItsElementAreaIsCutToTheArea) {
  BenchEngine bench(110);  // M0-M2047, D0-D7999
  Store(bench.flash(), stPLCFlash::kSystemBlock, SystemBlock(Ranges(5000, 10, 7990, 20)));
  bench.elems().Set_D(7999, 0xABCD);
  CProgCmd& cmd = bench.engine().prog_cmd();
  // A 4-byte header, 10 D words of 2 bytes, then the CRC and end mark: 28 bytes.
  EXPECT_EQ(cmd.save_retained(), 4u + 20 + 4);  // D7990-D7999 only
  AreaBuilder expected;
  // D7990-D7998 are zero, and D7999 carries 0xABCD.
  for (int i = 0; i < 9; ++i) expected.Host<std::uint16_t>(0);
  expected.Host<std::uint16_t>(0xABCD);
  EXPECT_EQ(Area(bench.flash(), 28), expected.Build());
  bench.elems().element_ini();
  cmd.restore_retained();
  EXPECT_EQ(bench.elems().Get_D(7999), 0xABCD);
}

// A 7-byte area cannot hold even an empty save (4 header bytes plus 4 for the CRC and end mark).
// Nothing is written, and restore_retained is then run over the zeroed area.
TEST(RetainedElements, AnAreaTooSmallForAnySaveIsLeftAlone) {
  std::array<std::uint32_t, stPLCFlash::kBufferCount> sizes = kRv30FlashSizes;
  sizes[stPLCFlash::kRetained] = 7;
  BenchEngine bench(110, Rv30Ranges(), sizes);
  Store(bench.flash(), stPLCFlash::kSystemBlock, SystemBlock(Ranges(800, 200, 0, 0)));
  EXPECT_EQ(bench.engine().prog_cmd().save_retained(), 0u);
  EXPECT_EQ(Area(bench.flash(), 7), std::vector<std::uint8_t>(7, 0));
  bench.engine().prog_cmd().restore_retained();
}

TEST(RetainedElements, ASystemBlockWithoutRecord1SavesNothing) {
  BenchEngine bench(110);
  Store(bench.flash(), stPLCFlash::kSystemBlock, BlockBuilder(1, 1).Words({3, 200}).Build());
  bench.elems().Set_M(800, 1);
  // With no ranges the save is empty: 4 + 4 = 8 bytes, and N = 6 even though M800 is set.
  EXPECT_EQ(bench.engine().prog_cmd().save_retained(), 8u);
  EXPECT_EQ(EndMarkAt(bench.flash()), 6);
}

TEST(RetainedElements, ClearingSavesTheCurrentValuesAndStops) {
  BenchEngine bench(110);
  Store(bench.flash(), stPLCFlash::kSystemBlock,
        SystemBlock(Ranges(800, 200, 3000, 140), {{7, 0x0008}}));  // load the D initial values
  BlockBuilder data(2, 2);
  // Sets bit 8 of word 187 (3000 / 16 = 187, 3000 % 16 = 8) to select D3000. Word(55) below, after
  // the 500 words, becomes D3000's initial value.
  for (unsigned w = 0; w < 500; ++w) data.Word(w == 3000 / 16 ? 1u << (3000 % 16) : 0);
  Store(bench.flash(), stPLCFlash::kDataBlock, data.Word(55).Build());
  bench.engine().sys_param().apply_system_block();
  CProgCmd& cmd = bench.engine().prog_cmd();
  bench.elems().Set_M(800, 1);
  cmd.save_retained();
  // M800 is cleared after the save, so a restore of the old save would show up as M800 = 1.
  bench.elems().Set_M(800, 0);
  std::uint8_t* raw = bench.flash().buffer[stPLCFlash::kRetained];
  // These bytes lie beyond any save and show how far clearing reaches.
  raw[1000] = 0x11;
  raw[1100] = 0x22;

  EXPECT_EQ(cmd.clear_retained_area(), REPLY_ACK);
  EXPECT_TRUE(bench.env().stop_req);
  EXPECT_EQ(bench.elems().Get_M(800), 0);  // the old save was not restored
  // D3000 carries its initial value 55 and not the old save, and that value is what the new area
  // holds.
  EXPECT_EQ(bench.elems().Get_D(3000), 55);
  AreaBuilder expected;
  expected.Bytes(std::vector<std::uint8_t>(200, 0)).Host<std::uint16_t>(55);
  for (int i = 1; i < 140; ++i) expected.Host<std::uint16_t>(0);
  // 4 header bytes, 200 M bytes, 140 D words (280 bytes) and 4 closing bytes: 488 bytes in all.
  EXPECT_EQ(Area(bench.flash(), 4 + 200 + 280 + 4), expected.Build());
  // The first 1024 bytes were cleared, nothing beyond them.
  EXPECT_EQ(raw[1000], 0);
  EXPECT_EQ(raw[1100], 0x22);
}

}  // namespace
}  // namespace engine_test::retained_elements_test

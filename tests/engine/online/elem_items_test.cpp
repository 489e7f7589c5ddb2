// The programming tool's element items: what a single write reaches and
// refuses, what the monitor reads, and the force table.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "image_builder.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/elem_reader.h"
#include "tarvex/exec_env.h"

namespace engine_test::elem_items_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Area codes of the items.
enum ItemArea : std::uint8_t { X = 1, Y, M, LM, SM, S, T, C, D, V, Z, SD };

// High byte of a 16-bit value, for example 2047 gives 0x07 and 256 gives 1.
std::uint8_t Hi(unsigned v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(unsigned v) { return static_cast<std::uint8_t>(v); }

// A single item (kind = width), or one of the 6-byte forms.
Bytes Item(std::uint8_t kind, ItemArea area, unsigned address) {
  // Plain header of four bytes: the kind byte, the area code, then the address high byte first.
  // For example Item(2, D, 100) is {2, 9, 0, 100}, since D is the ninth area code.
  return {kind, area, Hi(address), Lo(address)};
}
Bytes Item6(std::uint8_t kind, ItemArea area, unsigned address, std::uint8_t nibbles,
            std::uint8_t z) {
  // Six-byte header for groups and indexed items. For an indexed item the last byte picks the
  // index register: with Z1 = 10, Item6(0x22, D, 90, 0, 1) reaches D100. For a group the fifth
  // byte counts 4-bit digits, so 2 covers eight relays and 8 covers 32.
  return {kind, area, Hi(address), Lo(address), nibbles, z};
}
// The item is taken by value and the value bytes are appended after the header, so the caller's
// header stays as it was.
Bytes With(Bytes item, const Bytes& value) {
  item.insert(item.end(), value.begin(), value.end());
  return item;
}
Bytes Be16(unsigned v) { return {Hi(v), Lo(v)}; }
// High word first: 0x12345678 becomes 12 34 56 78, which puts 0x1234 in the lower register of a
// pair.
Bytes Be32(std::uint32_t v) { return {Hi(v >> 16), Lo(v >> 16), Hi(v), Lo(v)}; }

// A count byte followed by the items back to back. The count is not derived from the items, so
// tests can claim more items than they supply.
Bytes List(std::uint8_t count, const std::vector<Bytes>& items) {
  Bytes list{count};
  for (const Bytes& item : items) list.insert(list.end(), item.begin(), item.end());
  return list;
}

// --- Single writes ----------------------------------------------------------

struct WriteCase {
  std::string name;
  Bytes item;  // header and value
  // 0x33 where the write is expected to land and 0x34 where the forcer refuses it.
  std::uint8_t answer;
  // What the element memory must show afterwards (run on the bench).
  std::function<void(CPLCElems&)> check;
};

// Lets gtest print the case by its name instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

// Every case runs after the setup in the test body, Z1 = 10 and M1 = 1, and several checks depend
// on it. For example GroupOfNoDigits only shows that M1 keeps its preset 1, and GroupM0 shows that
// M1 is cleared by bit 1 of 0xA5.
const WriteCase kWrites[] = {
    {"BitY5", With(Item(1, Y, 5), {1}), 0x33, [](CPLCElems& e) { EXPECT_EQ(e.Get_Y(5), 1); }},
    {"BitLocalRelayIsReadOnly", With(Item(1, LM, 0), {1}), 0x34,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_LM(0, 0), 0); }},
    {"BitBeyondX", With(Item(1, X, 128), {1}), 0x34, nullptr},
    {"BitOfAWordArea", With(Item(1, D, 0), {1}), 0x34, nullptr},
    {"WordD100", With(Item(2, D, 100), Be16(0x1234)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_D(100), 0x1234); }},
    {"WidthThreeIsAWord", With(Item(3, D, 101), Be16(0x4321)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_D(101), 0x4321); }},
    {"TimerValue255", With(Item(2, T, 255), Be16(77)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_TV(255), 77); }},
    {"TimerValue256", With(Item(2, T, 256), Be16(77)), 0x34, nullptr},
    {"CounterValue199", With(Item(2, C, 199), Be16(9)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_C_CV16(199), 9); }},
    {"CounterC200HasNo16BitValue", With(Item(2, C, 200), Be16(9)), 0x34, nullptr},
    {"IndexRegister", With(Item(2, Z, 3), Be16(5)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_Z(3), 5); }},
    {"LocalWordIsReadOnly", With(Item(2, V, 3), Be16(5)), 0x34,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_V(0, 3), 0); }},
    {"DWordD100", With(Item(4, D, 100), Be32(0x12345678)), 0x33,
     [](CPLCElems& e) {
       // The high half of the value goes to D100 and the low half to D101.
       EXPECT_EQ(e.Get_D(100), 0x1234);
       EXPECT_EQ(e.Get_D(101), 0x5678);
     }},
    {"DWordNeedsBothRegisters", With(Item(4, D, 7999), Be32(1)), 0x34,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_D(7999), 0); }},
    {"DWordSD", With(Item(6, SD, 200), Be32(0x00010002)), 0x33,
     [](CPLCElems& e) {
       // As with D, the high word 0x0001 lands in SD200 and the low word 0x0002 in SD201.
       EXPECT_EQ(e.Get_SD(200), 1);
       EXPECT_EQ(e.Get_SD(201), 2);
     }},
    {"DWordCounterC200", With(Item(5, C, 200), Be32(70000)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_C_CV32(0), 70000u); }},
    {"DWordHighSpeedCounterC236", With(Item(4, C, 236), Be32(0x01020304)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_C_HCD32(0), 0x01020304u); }},
    {"DWordCounterC199", With(Item(4, C, 199), Be32(1)), 0x34, nullptr},
    {"WidthWithoutValue", Item(7, D, 0), 0x34, nullptr},
    {"IndexedWord", With(Item6(0x22, D, 90, 0, 1), Be16(0x1234)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_D(100), 0x1234); }},
    {"IndexedDWordHighHalfFirst", With(Item6(0x24, D, 90, 0, 1), Be32(0x12345678)), 0x33,
     [](CPLCElems& e) {
       // Z1 = 10 moves base D90 to D100, and the pair is still filled high half first.
       EXPECT_EQ(e.Get_D(100), 0x1234);
       EXPECT_EQ(e.Get_D(101), 0x5678);
     }},
    {"IndexedBit", With(Item6(0x21, Y, 0, 0, 1), {1}), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_Y(10), 1); }},
    {"IndexedIndexRegister", With(Item6(0x22, Z, 0, 0, 1), Be16(5)), 0x34, nullptr},
    {"IndexedDWordSD", With(Item6(0x24, SD, 0, 0, 1), Be32(1)), 0x34, nullptr},
    {"IndexedByAMissingZ", With(Item6(0x22, D, 0, 0, 16), Be16(5)), 0x34, nullptr},
    {"IndexedBeyondD", With(Item6(0x22, D, 7990, 0, 1), Be16(5)), 0x34, nullptr},
    {"GroupM0", With(Item6(0x12, M, 0, 2, 0), Be16(0x00A5)), 0x33,
     [](CPLCElems& e) {
       // Mn must equal bit n of 0xA5, so M0, M2, M5 and M7 are 1, and M1, preset to 1, is now 0.
       for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(e.Get_M(n), (0xA5 >> n) & 1) << "M" << n;
     }},
    {"GroupOfNoDigits", With(Item6(0x12, M, 0, 0, 0), Be16(0xFFFF)), 0x33,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_M(1), 1); }},
    {"Group32Bits", With(Item6(0x14, M, 100, 8, 0), Be32(0x80000001)), 0x33,
     [](CPLCElems& e) {
       // With eight digits the group spans M100 to M131. Bit 0 lands on M100, bit 31 on M131, and
       // bit 15 (0) on M115.
       EXPECT_EQ(e.Get_M(100), 1);
       EXPECT_EQ(e.Get_M(131), 1);
       EXPECT_EQ(e.Get_M(115), 0);
     }},
    {"GroupOfCounterBitsOnly", With(Item6(0x12, C, 0, 1, 0), Be16(0xF)), 0x33,
     [](CPLCElems& e) {
       // One digit of the C area sets C0 to C3. Y3 staying 0 shows the bits stay in the area named
       // by the header.
       EXPECT_EQ(e.Get_C(3), 1);
       EXPECT_EQ(e.Get_Y(3), 0);
     }},
    {"GroupPastTheArea", With(Item6(0x12, M, 2047, 1, 0), Be16(0xF)), 0x34,
     [](CPLCElems& e) { EXPECT_EQ(e.Get_M(2047), 0); }},
    // M2045-M2048: one place past M2047, the last relay.
    {"GroupEndingOnePastTheArea", With(Item6(0x12, M, 2045, 1, 0), Be16(0xF)), 0x34,
     [](CPLCElems& e) {
       // The refused group writes none of its four places, not even the three that exist.
       for (unsigned n = 2045; n < 2048; ++n) EXPECT_EQ(e.Get_M(n), 0) << "M" << n;
     }},
    {"GroupEndingOnTheLastElement", With(Item6(0x12, M, 2044, 1, 0), Be16(0xF)), 0x33,
     [](CPLCElems& e) {
       // M2044 to M2047 is exactly one digit ending on the last relay, so all four are set.
       for (unsigned n = 2044; n < 2048; ++n) EXPECT_EQ(e.Get_M(n), 1) << "M" << n;
     }},
    {"GroupOfBits", With(Item6(0x11, M, 0, 1, 0), {1}), 0x34, nullptr},
    {"GroupOfLocalRelays", With(Item6(0x12, LM, 0, 1, 0), Be16(1)), 0x34, nullptr},
    {"IndexedGroup", With(Item6(0x32, M, 0, 1, 1), Be16(0xF)), 0x33,
     [](CPLCElems& e) {
       // Z1 = 10 moves M0 to M10. One digit of 0xF sets M10 to M13, and the neighbours M9 and M14
       // stay clear.
       EXPECT_EQ(e.Get_M(9), 0);
       for (unsigned n = 10; n < 14; ++n) EXPECT_EQ(e.Get_M(n), 1) << "M" << n;
       EXPECT_EQ(e.Get_M(14), 0);
     }},
    {"UnknownForm", With(Item(0x41, M, 0), {1}), 0x34, nullptr},
};

class ItemWriteTest : public ::testing::TestWithParam<WriteCase> {};

// A fresh bench per case keeps one case's writes from showing in another. The presets below are
// what the indexed and group cases count on.
TEST_P(ItemWriteTest, WritesWhatTheItemReachesAndRefusesTheRest) {
  BenchEngine bench(110);
  CPLCElems& elems = bench.elems();
  elems.Set_Z(1, 10);
  elems.Set_M(1, 1);
  const Bytes& item = GetParam().item;
  // The count is 1 and the length is the item's full size. The forcer compares these bytes with
  // what the header needs, so a header with no value (WidthWithoutValue) is refused.
  EXPECT_EQ(bench.engine().forcer().write_items(item.data(), 1, item.size()), GetParam().answer);
  if (GetParam().check) GetParam().check(elems);
}

INSTANTIATE_TEST_SUITE_P(Items, ItemWriteTest, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return info.param.name; });

// D1 is written, V0 is refused as read-only, and D2 is never reached. The earlier write is not
// undone.
TEST(WriteItemsTest, TheFirstRefusedItemEndsTheRequestAndThoseBeforeItStay) {
  BenchEngine bench(110);
  const Bytes list = List(3, {With(Item(2, D, 1), Be16(11)), With(Item(2, V, 0), Be16(1)),
                              With(Item(2, D, 2), Be16(22))});
  // The count byte is passed on its own, so the data pointer and length skip it.
  EXPECT_EQ(bench.engine().forcer().write_items(list.data() + 1, list[0], list.size() - 1), 0x34);
  EXPECT_EQ(bench.elems().Get_D(1), 11);
  EXPECT_EQ(bench.elems().Get_D(2), 0);
}

// The second item lacks its value. D1 staying 0 shows the whole list is measured before anything
// is written.
TEST(WriteItemsTest, AListClaimingMoreItemsThanArrivedWritesNothing) {
  BenchEngine bench(110);
  const Bytes list = List(2, {With(Item(2, D, 1), Be16(11)), Item(2, D, 2)});
  EXPECT_EQ(bench.engine().forcer().write_items(list.data() + 1, list[0], list.size() - 1), 0x34);
  EXPECT_EQ(bench.elems().Get_D(1), 0);
}

// --- Reading for the monitor --------------------------------------------------

struct ReadCase {
  std::string name;
  Bytes item;
  // The value is compared as the bytes that follow the echoed header in the reader's record.
  Bytes value;  // the value bytes of its record; empty when it is refused
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Values follow from the setup in the test body. V5 = 0x21 and V6 = 0x22 give 0x00210022. V0
// indexed by Z2 = 3 reads V3 = 33. M0, 2, 5, 7, 10 and 12 give 0xA5 over two digits and 0x14A5
// over eight. M0 indexed by Z1 = 10 reads M10 to M13, which gives 0x5. SD0 = 110 and the 102
// beside it are not set by the test. M2046 plus one digit runs past M2047.
const ReadCase kReads[] = {
    {"BitX3", Item(1, X, 3), {1}},
    {"BitLocalRelayOfTheMainProgram", Item(1, LM, 2), {1}},
    {"BitBeyondS", Item(1, S, 1024), {}},
    {"TimerValue", Item(2, T, 4), Be16(400)},
    {"CounterValue", Item(3, C, 5), Be16(500)},
    {"DataRegister", Item(2, D, 100), Be16(0x1234)},
    {"LocalWord", Item(2, V, 3), Be16(33)},
    {"IndexRegister", Item(2, Z, 1), Be16(10)},
    {"SpecialRegister", Item(2, SD, 0), Be16(110)},
    {"DWordD", Item(4, D, 100), Be32(0x12345678)},
    {"DWordLocalWords", Item(5, V, 5), Be32(0x00210022)},
    {"DWordHighSpeedCounter", Item(6, C, 236), Be32(0xCAFE)},
    {"DWordBelowC200", Item(4, C, 100), {}},
    {"NoWidth", Item(0, D, 100), {}},
    {"IndexedWord", Item6(0x22, D, 90, 0, 1), Be16(0x1234)},
    {"IndexedLocalWord", Item6(0x22, V, 0, 0, 2), Be16(33)},
    {"IndexedIndexRegister", Item6(0x22, Z, 0, 0, 1), {}},
    {"IndexedDWordSD", Item6(0x24, SD, 0, 0, 0), Be32(110u << 16 | 102)},
    {"GroupM0", Item6(0x12, M, 0, 2, 0), Be16(0x00A5)},
    {"GroupOfNoDigits", Item6(0x12, M, 0, 0, 0), Be16(0)},
    {"Group32Bits", Item6(0x14, M, 0, 8, 0), Be32(0x000014A5)},
    {"GroupOfBits", Item6(0x11, M, 0, 2, 0), {}},
    {"GroupPastTheArea", Item6(0x12, M, 2046, 1, 0), {}},
    {"IndexedGroup", Item6(0x32, M, 0, 1, 1), Be16(0x5)},
};

class ItemReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ItemReadTest, RecordsTheHeaderAndTheValue) {
  BenchEngine bench(110);
  CPLCElems& e = bench.elems();
  e.Set_X(3, 1);
  e.Set_LM(0, 2, 1);
  e.Set_TV(4, 400);
  e.Set_C_CV16(5, 500);
  e.Set_D(100, 0x1234);
  e.Set_D(101, 0x5678);
  e.Set_V(0, 3, 33);
  e.Set_V(0, 5, 0x21);
  e.Set_V(0, 6, 0x22);
  e.Set_Z(1, 10);
  e.Set_Z(2, 3);
  e.Set_C_HCD32(0, 0xCAFE);
  // These relays spread over bits 0 to 12, so the 8-, 16- and 32-bit group cases each see a
  // distinct pattern.
  for (unsigned n : {0u, 2u, 5u, 7u, 10u, 12u}) e.Set_M(n, 1);

  CElemReader reader;
  reader.bind_elements(&bench.engine());
  const Bytes& item = GetParam().item;
  // The high nibble of the kind byte picks the reader. For example 0x22 gives 2 (indexed), 0x14
  // gives 1 (group), 0x32 gives 3 (indexed group), and plain widths 0 to 6 give 0.
  const std::uint8_t form = item[0] >> 4;
  const std::uint8_t answer = form == 0   ? reader.read_item(item.data())
                              : form == 1 ? reader.read_bit_group(item.data())
                              : form == 2 ? reader.read_indexed(item.data())
                                          : reader.read_indexed_group(item.data());
  // A refused item is checked only for its answer, since the record's contents are then not
  // specified.
  if (GetParam().value.empty()) {
    EXPECT_EQ(answer, 0x34);
    return;
  }
  ASSERT_EQ(answer, 0x33);
  // The record repeats the four- or six-byte header and then the value. For example D100 gives {2,
  // 9, 0, 100, 0x12, 0x34}.
  EXPECT_EQ(Bytes(reader.record(), reader.record() + reader.record_size()),
            With(item, GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Items, ItemReadTest, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return info.param.name; });

// V3 holds 1 at level 0 and 2 at level 2. Which one is read depends on the monitored program unit
// and the level, and level 2 is readable only while monitor_local_ok is set.
TEST(ReadLocalTest, LocalElementsOfAMonitoredSubroutineAreReadOnlyAtItsLevel) {
  BenchEngine bench(110);
  CExecEnv& env = bench.env();
  bench.elems().Set_V(0, 3, 1);
  bench.elems().Set_V(2, 3, 2);
  CElemReader reader;
  reader.bind_elements(&bench.engine());
  const Bytes item = Item(2, V, 3);

  env.monitored_pou = 0x101;
  env.level = 2;
  env.monitor_local_ok = false;
  EXPECT_EQ(reader.read_item(item.data()), 0x34);
  env.monitor_local_ok = true;
  ASSERT_EQ(reader.read_item(item.data()), 0x33);
  // Bytes 0 to 3 are the header and byte 4 is the value's high byte, so byte 5 is the low byte of
  // V3.
  EXPECT_EQ(reader.record()[5], 2);

  env.monitored_pou = 0;  // the main program: level 0 whatever runs
  ASSERT_EQ(reader.read_item(item.data()), 0x33);
  EXPECT_EQ(reader.record()[5], 1);
}

// --- The force table ----------------------------------------------------------

Bytes BitForce(ItemArea area, unsigned address, std::uint8_t value) {
  return With(Item(1, area, address), {value});
}

// Y0 and D100 are cleared after the forces are added, so only apply_forces can put back 1 and 7.
TEST(ForceTableTest, ForcedValuesAreWrittenAgainInEveryPass) {
  BenchEngine bench(110);
  CElemForcer& forcer = bench.engine().forcer();
  const Bytes list = List(3, {BitForce(Y, 0, 1), With(Item(2, D, 100), Be16(7)),
                              With(Item(4, D, 200), Be32(0x00010002))});
  // Unlike write_items, add_forces takes the list with its count byte and the full length.
  ASSERT_EQ(forcer.add_forces(list.data(), list.size()), 0x33);
  CPLCElems& e = bench.elems();
  e.Set_Y(0, 0);
  e.Set_D(100, 0);
  EXPECT_EQ(forcer.apply_forces(), 0x33);
  EXPECT_EQ(e.Get_Y(0), 1);
  EXPECT_EQ(e.Get_D(100), 7);
  EXPECT_EQ(e.Get_D(200), 1);
  EXPECT_EQ(e.Get_D(201), 2);
}

// Bit forces are kept as a linked list from bit_head. header[3] is the address low byte, which
// identifies the relay here.
TEST(ForceTableTest, ForcingTheSameItemAgainReplacesItsValueInPlace) {
  BenchEngine bench(110);
  CElemForcer& forcer = bench.engine().forcer();
  const Bytes first = List(2, {BitForce(M, 1, 1), BitForce(M, 2, 1)});
  const Bytes again = List(1, {BitForce(M, 1, 0)});
  ASSERT_EQ(forcer.add_forces(first.data(), first.size()), 0x33);
  ASSERT_EQ(forcer.add_forces(again.data(), again.size()), 0x33);
  const CElemForcer::BitEntry* entry = forcer.bit_head();
  ASSERT_NE(entry, nullptr);
  // M1 keeps first place and only its value changes to 0. There is no third entry, so no duplicate
  // was added.
  EXPECT_EQ(entry->header[3], 1);
  EXPECT_EQ(entry->value, 0);
  ASSERT_NE(entry->next, nullptr);
  EXPECT_EQ(entry->next->header[3], 2);
  EXPECT_EQ(entry->next->next, nullptr);
}

// The bit pool is filled with M0 onwards, one per request, until kBitEntries are taken.
TEST(ForceTableTest, AFullPoolRefusesOnlyWhenTheLastItemDidNotFit) {
  BenchEngine bench(110);
  CElemForcer& forcer = bench.engine().forcer();
  for (unsigned n = 0; n < CElemForcer::kBitEntries; ++n) {
    const Bytes one = List(1, {BitForce(M, n, 1)});
    ASSERT_EQ(forcer.add_forces(one.data(), one.size()), 0x33) << n;
  }
  const Bytes overflow = List(1, {BitForce(M, 500, 1)});
  // M500 does not fit, and it is the request's only item, so the request is refused.
  EXPECT_EQ(forcer.add_forces(overflow.data(), overflow.size()), 0x34);
  const Bytes overflow_then_replace = List(2, {BitForce(M, 501, 1), BitForce(M, 0, 0)});
  // M501 still does not fit, but the last item replaces M0 in place, and the answer follows that
  // last item.
  EXPECT_EQ(forcer.add_forces(overflow_then_replace.data(), overflow_then_replace.size()), 0x33);

  const Bytes words = List(17, [] {
    std::vector<Bytes> items;
    for (unsigned n = 0; n < 17; ++n) items.push_back(With(Item(2, D, n), Be16(n)));
    return items;
  }());
  // The seventeenth word force is the last item and the one expected not to fit, so this request
  // is refused.
  EXPECT_EQ(forcer.add_forces(words.data(), words.size()), 0x34);
}

TEST(ForceTableTest, RequestsThatClaimMoreThanArrivedChangeNothing) {
  BenchEngine bench(110);
  CElemForcer& forcer = bench.engine().forcer();
  const Bytes add = List(2, {BitForce(Y, 0, 1)});
  // The count claims 2 but one item arrived, so the answer is 0x34 and no entry is made.
  EXPECT_EQ(forcer.add_forces(add.data(), add.size()), 0x34);
  EXPECT_EQ(forcer.bit_head(), nullptr);
  // A count of 0 with no items is also refused.
  const Bytes empty{0};
  EXPECT_EQ(forcer.add_forces(empty.data(), empty.size()), 0x34);

  const Bytes kept = List(1, {BitForce(Y, 0, 1)});
  ASSERT_EQ(forcer.add_forces(kept.data(), kept.size()), 0x33);
  const Bytes remove = List(2, {Item(1, Y, 0)});
  // A short remove list leaves the existing force in place.
  EXPECT_EQ(forcer.remove_forces(remove.data(), remove.size()), 0x34);
  EXPECT_NE(forcer.bit_head(), nullptr);
}

TEST(ForceTableTest, RemovingLeavesTheOthersInOrderAndIgnoresUnknownItems) {
  BenchEngine bench(110);
  CElemForcer& forcer = bench.engine().forcer();
  const Bytes add = List(3, {BitForce(M, 1, 1), BitForce(M, 2, 1), BitForce(M, 3, 1)});
  ASSERT_EQ(forcer.add_forces(add.data(), add.size()), 0x33);
  const Bytes remove = List(2, {Item(1, M, 2), Item(1, M, 9)});
  // M9 was never forced and is passed over without making the request fail.
  EXPECT_EQ(forcer.remove_forces(remove.data(), remove.size()), 0x33);
  const CElemForcer::BitEntry* entry = forcer.bit_head();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->header[3], 1);
  ASSERT_NE(entry->next, nullptr);
  EXPECT_EQ(entry->next->header[3], 3);
  // The freed place takes the next force, at the end of the list.
  const Bytes more = List(1, {BitForce(M, 4, 1)});
  ASSERT_EQ(forcer.add_forces(more.data(), more.size()), 0x33);
  // entry, taken before the add, still leads to the new node. The remaining entries stay where
  // they are and M4 goes after M3.
  EXPECT_EQ(entry->next->next->header[3], 4);
  // clear_forces empties the list.
  EXPECT_EQ(forcer.clear_forces(), 0x33);
  EXPECT_EQ(forcer.bit_head(), nullptr);
}

// M5000 is past the area and is skipped. M1 is written. V0 cannot be written, which ends the pass
// with 0x34, so D5 behind it stays 0.
TEST(ForceTableTest, AnEntryThatCannotBeWrittenEndsThePassOneOutOfRangeIsPassedOver) {
  BenchEngine bench(110);
  CElemForcer& forcer = bench.engine().forcer();
  const Bytes list = List(4, {BitForce(M, 5000, 1), BitForce(M, 1, 1), With(Item(2, V, 0), Be16(1)),
                              With(Item(2, D, 5), Be16(5))});
  ASSERT_EQ(forcer.add_forces(list.data(), list.size()), 0x33);
  EXPECT_EQ(forcer.apply_forces(), 0x34);
  EXPECT_EQ(bench.elems().Get_M(1), 1);
  EXPECT_EQ(bench.elems().Get_D(5), 0);
}

}  // namespace
}  // namespace engine_test::elem_items_test

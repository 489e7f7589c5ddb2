#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../program_rig.h"
#include "../ucode_builder.h"

namespace engine_test {

// SM180 zero, SM181 carry, SM182 borrow: each 0 or 1.
struct ArithFlags {
  int zero = 0;
  int carry = 0;
  int borrow = 0;
  friend bool operator==(const ArithFlags&, const ArithFlags&) = default;
};
inline constexpr ArithFlags kNoFlags{0, 0, 0};
inline constexpr ArithFlags kAllFlags{1, 1, 1};

inline std::ostream& operator<<(std::ostream& os, const ArithFlags& f) {
  return os << "SM180=" << f.zero << " SM181=" << f.carry << " SM182=" << f.borrow;
}

// A data register's expected content after the scan: a word, or a double
// word or real over two words, high half first.
struct Expect {
  std::uint16_t n;
  std::uint32_t value;
  bool wide;
};
inline Expect E16(std::uint16_t n, int v) { return {n, static_cast<std::uint16_t>(v), false}; }
inline Expect E32(std::uint16_t n, std::int64_t v) {
  return {n, static_cast<std::uint32_t>(v), true};
}
inline Expect EReal(std::uint16_t n, float v) { return {n, std::bit_cast<std::uint32_t>(v), true}; }

// Where every case writes its result; it holds kUntouched before.
inline constexpr std::uint16_t kDest = 100;
inline constexpr std::uint16_t kUntouched = 0x5555;

// One arithmetic instruction, run in a scan after the destination words
// D100-D103 were filled with 0x5555 and the flags set as `before`; then the
// destination words, the flags and the newest run error are compared.
struct ArithCase {
  std::string name;
  std::uint16_t opcode;
  std::vector<Operand> operands;
  std::vector<Expect> d;
  ArithFlags flags = kNoFlags;
  std::uint16_t run_error = 0;
  ArithFlags before = kNoFlags;
  bool flow = true;
  // Words written before the instruction, after the destination's fill.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> preset = {};
};

inline void PrintTo(const ArithCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<std::uint8_t> ArithProgram(const ArithCase& c) {
  UcodeBuilder b;
  b.LD(Area::SM, 0);  // on in every RUN scan
  for (std::uint16_t n = kDest; n < kDest + 4; ++n) b.MOV(K(kUntouched), D(n));
  for (const auto& [n, value] : c.preset) b.MOV(K(value), D(n));
  const int before[3] = {c.before.zero, c.before.carry, c.before.borrow};
  for (std::uint16_t i = 0; i < 3; ++i) {
    if (before[i] != 0) {
      b.SET(Area::SM, static_cast<std::uint16_t>(180 + i));
    } else {
      b.RST(Area::SM, static_cast<std::uint16_t>(180 + i));
    }
  }
  if (!c.flow) b.LD(Area::M, 0);  // M0 stays off
  b.bytes({static_cast<std::uint8_t>(c.opcode >> 8), static_cast<std::uint8_t>(c.opcode)});
  for (const Operand& o : c.operands) {
    UcodeBuilder record;
    record.ext(0, {o});  // the operand after a 2-byte opcode
    for (std::size_t i = 2; i < record.stream().size(); ++i) b.bytes({record.stream()[i]});
  }
  return b.FEND().block();
}

inline void CheckArithCase(const ArithCase& c) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(ArithProgram(c)));
  ASSERT_TRUE(rig.run(1));
  CPLCElems& e = rig.elems();
  EXPECT_EQ(rig.runError(), c.run_error);
  for (const Expect& x : c.d) {
    if (x.wide) {
      const std::uint32_t got = std::uint32_t{e.Get_D(x.n)} << 16 | e.Get_D(x.n + 1u);
      EXPECT_EQ(got, x.value) << "D" << x.n << "-D" << x.n + 1 << std::hex << " got 0x" << got
                              << " expected 0x" << x.value;
    } else {
      EXPECT_EQ(e.Get_D(x.n), x.value) << "D" << x.n;
    }
  }
  const ArithFlags flags{e.Get_SM(180), e.Get_SM(181), e.Get_SM(182)};
  EXPECT_EQ(flags, c.flags);
}

}  // namespace engine_test

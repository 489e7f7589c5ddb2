#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "block_builder.h"

namespace engine_test {

// Element areas of the basic instructions: the low nibble of their code.
enum class Area : std::uint8_t {
  X = 0x1,
  Y = 0x2,
  C = 0x3,
  T = 0x4,
  SM = 0x5,    // SM0-SM255
  M16 = 0x6,   // M by 16-bit number
  S16 = 0x7,   // S by 16-bit number
  M = 0x8,     // M0-M255
  M256 = 0x9,  // M256-M511, by number - 256
  M512 = 0xA,
  M768 = 0xB,
  M1024 = 0xC,
  M1280 = 0xD,
  SM256 = 0xE,  // SM256-SM511, by number - 256
};

// The basic instructions: the high nibble of their code.
enum class Basic : std::uint8_t {
  LD = 0x10,
  LDI = 0x20,
  AND = 0x30,
  ANI = 0x40,
  OR = 0x50,
  ORI = 0x60,
  OUT = 0x70,
  SET = 0x80,
  RST = 0x90,
};

// The stack instructions, whole codes.
enum class Stack : std::uint8_t {
  INV = 0xA0,
  ANB = 0xA1,
  ORB = 0xA2,
  MPS = 0xA3,
  MRD = 0xA4,
  MPP = 0xA5,
  NOP = 0xA6,
};

// One operand record of an extended instruction: kind, sub byte and a
// 16-bit number or constant (4 bytes), or a 32-bit constant or an element
// followed by two unused bytes (6 bytes).
struct Operand {
  std::uint8_t kind;
  std::uint8_t sub;
  std::uint32_t value;
  bool wide;  // the 6-byte form

  Operand Wide() const { return {kind, sub, value << (wide ? 0 : 16), true}; }
};

// Kind codes of the operand records.
namespace kind {
inline constexpr std::uint8_t K = 0, X = 1, Y = 2, C = 3, T = 4, SM = 5, M = 6, S = 7, LM = 8;
inline constexpr std::uint8_t KnX = 12, KnY = 13, KnM = 14, KnS = 15, KnLM = 16, KnSM = 23;
inline constexpr std::uint8_t D = 17, Z = 18, SD = 19, CV = 20, TV = 21, V = 22;
inline constexpr std::uint8_t DZ = 50, CVZ = 51, TVZ = 52, XZ = 53, YZ = 54, MZ = 55, SZ = 56;
inline constexpr std::uint8_t LMZ = 57, TZ = 58, CZ = 59, VZ = 60;
inline constexpr std::uint8_t KnXZ = 70, KnYZ = 80, KnMZ = 90, KnSZ = 100, KnLMZ = 110;
}  // namespace kind

// A 16-bit element or constant operand; Wide() makes its 6-byte form.
inline Operand Op(std::uint8_t k, std::uint8_t sub, std::uint16_t number) {
  return {k, sub, number, false};
}
inline Operand K(std::uint16_t value) { return Op(kind::K, 0, value); }
inline Operand K32(std::uint32_t value) { return {kind::K, 2, value, true}; }
inline Operand KReal(float value) {
  return {kind::K, 4, std::bit_cast<std::uint32_t>(value), true};
}
inline Operand D(std::uint16_t n) { return Op(kind::D, 0, n); }
inline Operand DZ(std::uint16_t n, std::uint8_t z) { return Op(kind::DZ, z, n); }
inline Operand Z(std::uint16_t n) { return Op(kind::Z, 0, n); }
inline Operand SD(std::uint16_t n) { return Op(kind::SD, 0, n); }
inline Operand V(std::uint16_t n) { return Op(kind::V, 0, n); }
// A bit group of `nibbles` x 4 bits from element n.
inline Operand KnY(std::uint8_t nibbles, std::uint16_t n) { return Op(kind::KnY, nibbles, n); }
inline Operand KnM(std::uint8_t nibbles, std::uint16_t n) { return Op(kind::KnM, nibbles, n); }
inline Operand KnX(std::uint8_t nibbles, std::uint16_t n) { return Op(kind::KnX, nibbles, n); }
// Timers and counters: the element itself, and its current value.
inline Operand Timer(std::uint16_t n) { return Op(kind::T, 0, n); }
inline Operand Counter(std::uint16_t n) { return Op(kind::C, 0, n); }
inline Operand TV(std::uint16_t n) { return Op(kind::TV, 0, n); }
inline Operand CV(std::uint16_t n) { return Op(kind::CV, 0, n); }

// Extended opcodes the tests use.
namespace opcode {
inline constexpr std::uint16_t FEND = 0xF02B, CFEND = 0xF02A, SBR = 0xF001, INTR = 0xF002;
inline constexpr std::uint16_t CALL = 0xF021, LBL = 0xF000, PR = 0xF0B8;
inline constexpr std::uint16_t MOV = 0xF02D, DMOV = 0xF02E, RMOV = 0xF0F3, BMOV = 0xF02F;
inline constexpr std::uint16_t FMOV = 0xF031, DFMOV = 0xF032, SWAP = 0xF033, XCH = 0xF035;
inline constexpr std::uint16_t DXCH = 0xF036, WSFR = 0xF0EF, WSFL = 0xF038, PUSH = 0xF037;
inline constexpr std::uint16_t FIFO = 0xF0CB, LIFO = 0xF0CC, ADD = 0xF06F;
inline constexpr std::uint16_t MC = 0xF01C, MCR = 0xF01D, CJ = 0xF01E, FOR = 0xF01F;
inline constexpr std::uint16_t NEXT = 0xF020, CSRET = 0xF022, SRET = 0xF023, CIRET = 0xF024;
inline constexpr std::uint16_t IRET = 0xF025, EI = 0xF026, DI = 0xF027, STOP = 0xF028;
inline constexpr std::uint16_t WDT = 0xF029;
inline constexpr std::uint16_t TON = 0xF014, TOF = 0xF015, TONR = 0xF016, TMON = 0xF10B;
inline constexpr std::uint16_t RSTTA = 0xF017, CTU = 0xF019, CTR = 0xF01A, DCNT = 0xF018;
inline constexpr std::uint16_t RSTCA = 0xF01B;
}  // namespace opcode

// One parameter of a CALL: its data type (1 bit, 2 or 4 word, 8 or 16
// double word, 32 real) and its operand, 4 bytes for bits and words, 6 for
// the others.
struct CallParam {
  std::uint16_t type;
  Operand operand;
};
inline CallParam BitParam(Operand o) { return {1, o}; }
inline CallParam WordParam(Operand o) { return {2, o}; }
inline CallParam DwordParam(Operand o) { return {8, o.Wide()}; }
inline CallParam RealParam(Operand o) { return {32, o.Wide()}; }

// Builds a compiled-program block as the programming tool writes it: the
// header (start mark, block index 0, format version, identification, total
// length), for versions other than 1 a word the controller does not read,
// the instruction stream, its END mark 0xFFFF, the CRC and the end mark.
class UcodeBuilder {
 public:
  UcodeBuilder& basic(Basic instruction, Area area, std::uint16_t number) {
    const auto code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(instruction) |
                                                static_cast<std::uint8_t>(area));
    if (area == Area::M16 || area == Area::S16) {
      return bytes({code, 0x00, hi(number), lo(number)});
    }
    return bytes({code, static_cast<std::uint8_t>(number)});
  }
  UcodeBuilder& LD(Area a, std::uint16_t n) { return basic(Basic::LD, a, n); }
  UcodeBuilder& LDI(Area a, std::uint16_t n) { return basic(Basic::LDI, a, n); }
  UcodeBuilder& AND(Area a, std::uint16_t n) { return basic(Basic::AND, a, n); }
  UcodeBuilder& ANI(Area a, std::uint16_t n) { return basic(Basic::ANI, a, n); }
  UcodeBuilder& OR(Area a, std::uint16_t n) { return basic(Basic::OR, a, n); }
  UcodeBuilder& ORI(Area a, std::uint16_t n) { return basic(Basic::ORI, a, n); }
  UcodeBuilder& OUT(Area a, std::uint16_t n) { return basic(Basic::OUT, a, n); }
  UcodeBuilder& SET(Area a, std::uint16_t n) { return basic(Basic::SET, a, n); }
  UcodeBuilder& RST(Area a, std::uint16_t n) { return basic(Basic::RST, a, n); }
  UcodeBuilder& stack(Stack instruction) {
    return bytes({static_cast<std::uint8_t>(instruction), 0x00});
  }

  // An extended instruction: the opcode and its operand records.
  UcodeBuilder& ext(std::uint16_t op, std::initializer_list<Operand> operands = {}) {
    bytes({hi(op), lo(op)});
    for (const Operand& o : operands) {
      bytes({o.kind, o.sub, hi(static_cast<std::uint16_t>(o.value >> (o.wide ? 16 : 0))),
             lo(static_cast<std::uint16_t>(o.value >> (o.wide ? 16 : 0)))});
      if (o.wide)
        bytes({hi(static_cast<std::uint16_t>(o.value)), lo(static_cast<std::uint16_t>(o.value))});
    }
    return *this;
  }
  // An extended instruction of `length` bytes whose operands are all zero.
  UcodeBuilder& blank(std::uint16_t op, std::size_t length) {
    bytes({hi(op), lo(op)});
    stream_.insert(stream_.end(), length - 2, 0);
    return *this;
  }
  UcodeBuilder& FEND() { return ext(opcode::FEND); }
  UcodeBuilder& MOV(Operand src, Operand dst) { return ext(opcode::MOV, {src, dst}); }
  // TON, TOF, TONR or TMON on timer n; TMON carries two more bytes, which
  // the controller does not read.
  UcodeBuilder& timer(std::uint16_t op, std::uint16_t n, Operand preset) {
    ext(op, {Timer(n), preset});
    return op == opcode::TMON ? bytes({0, 0}) : *this;
  }
  // Program flow. Labels, jump targets and block numbers are constants.
  UcodeBuilder& LBL(std::uint16_t n) { return ext(opcode::LBL, {K(n)}); }
  UcodeBuilder& CJ(std::uint16_t n) { return ext(opcode::CJ, {K(n)}); }
  UcodeBuilder& MC(std::uint16_t n) { return ext(opcode::MC, {K(n)}); }
  UcodeBuilder& MCR(std::uint16_t n) { return ext(opcode::MCR, {K(n)}); }
  UcodeBuilder& FOR(Operand count) { return ext(opcode::FOR, {count}); }
  UcodeBuilder& NEXT() { return ext(opcode::NEXT); }
  UcodeBuilder& SBR(std::uint8_t n) { return bytes({0xF0, 0x01, 0x00, n}); }
  UcodeBuilder& INTR(std::uint8_t n) { return bytes({0xF0, 0x02, 0x00, n}); }
  UcodeBuilder& SRET() { return ext(opcode::SRET); }
  UcodeBuilder& IRET() { return ext(opcode::IRET); }
  // CALL of subroutine n: its head with the three sections' byte lengths,
  // then the input, in/out and output descriptors.
  UcodeBuilder& CALL(std::uint8_t n, std::initializer_list<CallParam> inputs = {},
                     std::initializer_list<CallParam> inouts = {},
                     std::initializer_list<CallParam> outputs = {}) {
    std::vector<std::uint8_t> sections[3];
    const std::initializer_list<CallParam>* lists[3] = {&inputs, &inouts, &outputs};
    for (int i = 0; i < 3; ++i) {
      for (const CallParam& p : *lists[i]) {
        UcodeBuilder operand;
        operand.ext(0, {p.operand});  // the operand after a 2-byte opcode
        sections[i].insert(sections[i].end(), {hi(p.type), lo(p.type)});
        sections[i].insert(sections[i].end(), operand.stream_.begin() + 2, operand.stream_.end());
      }
    }
    bytes({0xF0, 0x21, 0x00, n});
    for (const auto& section : sections) {
      const auto length = static_cast<std::uint16_t>(section.size());
      bytes({hi(length), lo(length)});
    }
    for (const auto& section : sections) {
      stream_.insert(stream_.end(), section.begin(), section.end());
    }
    return *this;
  }
  // Any bytes, for what the other helpers cannot express.
  UcodeBuilder& bytes(std::initializer_list<std::uint8_t> data) {
    stream_.insert(stream_.end(), data);
    return *this;
  }

  const std::vector<std::uint8_t>& stream() const { return stream_; }

  // The block leaves out the stream's END mark.
  UcodeBuilder& withoutEndMark() {
    end_mark_ = false;
    return *this;
  }
  // The block states this total length instead of its true one.
  UcodeBuilder& statedLength(std::uint16_t length) {
    stated_length_ = length;
    return *this;
  }

  std::vector<std::uint8_t> block(std::uint16_t version = 2) const {
    BlockBuilder b(0, version);
    if (version != 1) b.Word(0);  // the word before a version-2 stream
    b.Bytes(stream_);
    if (end_mark_) b.Word(0xFFFF);
    if (stated_length_) b.StatedLength(*stated_length_);
    return b.Build();
  }

 private:
  static std::uint8_t hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
  static std::uint8_t lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

  std::vector<std::uint8_t> stream_;
  bool end_mark_ = true;
  std::optional<std::uint16_t> stated_length_;
};

}  // namespace engine_test

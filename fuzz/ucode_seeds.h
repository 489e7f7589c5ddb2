#pragma once

// The larger seed programs of the compiled-program fuzz target: whole
// programs of several kilobytes, as a plant's program would be, that use
// every instruction family the engine runs (contacts and coils, the stack,
// moves, timers and counters, jumps near and far, loops, master control,
// subroutines with parameters, input and timed interrupts). The fuzzer
// mutates them into programs that reach deep into calls, loops and
// interrupts, which short random inputs seldom do.
//
// The engine tests (corpus_seeds_test.cpp) check that each runs cleanly and
// that fuzz/corpus/ucode holds it as built; run with RV_UCODE_SEEDS set to
// a folder, they write the seeds there instead, as the instruction-family
// tests write theirs.

#include <cstdint>
#include <string>
#include <vector>

#include "ucode_builder.h"

namespace ucode_seeds {

using namespace engine_test;

struct Seed {
  std::string name;
  std::vector<std::uint8_t> block;
};

inline UcodeBuilder& On(UcodeBuilder& b) { return b.LD(Area::SM, 0); }

// One rung of contacts: a branch of two series contacts in parallel with a
// third, through the stack, into a coil.
inline void ContactRung(UcodeBuilder& b, std::uint16_t n) {
  b.LD(Area::X, n % 16).AND(Area::M, n % 200).LD(Area::M, (n + 7) % 200).ANI(Area::X, (n + 3) % 16);
  b.stack(Stack::ORB).stack(Stack::MPS).AND(Area::M, (n + 11) % 200).OUT(Area::M, (n + 1) % 200);
  b.stack(Stack::MRD).OUT(Area::Y, n % 16).stack(Stack::MPP).ANI(Area::M, (n + 5) % 200);
  b.SET(Area::M16, 300 + n % 200).LD(Area::M16, 300 + (n + 1) % 200).RST(Area::M16, 300 + n % 200);
}

// A rung of word moves, with a bit group and an indexed operand.
inline void MoveRung(UcodeBuilder& b, std::uint16_t n) {
  On(b).MOV(K(n), D(100 + n % 50)).MOV(D(100 + n % 50), DZ(200, 0));
  b.ext(opcode::DMOV, {D(100).Wide(), D(300 + 2 * (n % 20)).Wide()});
  b.MOV(KnM(2, 8 * (n % 8)), D(400 + n % 30)).MOV(D(400 + n % 30), KnY(1, 0));
}

// Timers of every kind and counters up, ring and double word.
inline void TimerCounterRung(UcodeBuilder& b, std::uint16_t n) {
  b.LD(Area::X, n % 8).timer(opcode::TON, n % 100, K(5 + n % 20));
  b.LDI(Area::X, n % 8).timer(opcode::TOF, 100 + n % 50, K(3));
  b.LD(Area::M, n % 100).timer(opcode::TONR, 150 + n % 50, K(7));
  On(b).timer(opcode::TMON, 252 + n % 4, K(2));
  b.LD(Area::T, n % 100).ext(opcode::CTU, {Counter(n % 100), K(4)});
  b.LD(Area::T, n % 100).ext(opcode::CTR, {Counter(100 + n % 50), K(3)});
  b.LD(Area::SM, 11).ext(opcode::DCNT, {Counter(200 + n % 20).Wide(), K32(5)});
  b.LD(Area::C, n % 100).ext(opcode::RSTCA, {Counter(n % 100)});
  b.LD(Area::C, 100 + n % 50).ext(opcode::RSTTA, {Timer(150 + n % 50)});
}

// Block moves, fills, shifts and the table instructions.
inline void TableRung(UcodeBuilder& b, std::uint16_t n) {
  On(b).ext(opcode::BMOV, {D(100), D(500 + n % 10), K(8)});
  b.ext(opcode::FMOV, {K(n), D(600), K(10)});
  b.ext(opcode::DFMOV, {K32(70000 + n), D(620).Wide(), K(4)});
  b.ext(opcode::SWAP, {D(600)}).ext(opcode::XCH, {D(600), D(601)});
  b.ext(opcode::DXCH, {D(620).Wide(), D(622).Wide()});
  b.ext(opcode::WSFL, {D(600), D(700), K(16), K(4)})
      .ext(opcode::WSFR, {D(601), D(720), K(16), K(4)});
  b.ext(opcode::PUSH, {K(n), D(800), K(20)}).ext(opcode::FIFO, {D(800), D(830), K(20)});
  b.ext(opcode::PUSH, {K(n + 1), D(800), K(20)}).ext(opcode::LIFO, {D(800), D(831), K(20)});
  b.ext(opcode::RMOV, {KReal(1.5f), D(640).Wide()});
}

// A loop of `count` rounds around a few rungs, with a jump out of the
// inner loop's last round.
inline void LoopRung(UcodeBuilder& b, std::uint16_t count, std::uint16_t label) {
  On(b).FOR(K(count));
  On(b).FOR(K(3));
  b.ext(opcode::PUSH, {K(1), D(900), K(60)});
  b.LD(Area::M, 251).CJ(label);
  On(b).NEXT();
  b.LBL(label);
  On(b).NEXT();
  On(b).ext(opcode::FMOV, {K(0), D(900), K(1)});
}

// A main program that sets up the interrupts, runs through each family in
// turn, jumps over a long stretch, calls the subroutines, and then the
// subroutines and interrupt programs after FEND.
inline std::vector<std::uint8_t> PlantProgram() {
  UcodeBuilder b;
  // Timed interrupts 26-28 every 2, 3 and 5 ms; X0-X2 interrupt on both
  // edges.
  On(b).MOV(K(2), SD(66)).MOV(K(3), SD(67)).MOV(K(5), SD(68));
  On(b).OUT(Area::SM, 66).OUT(Area::SM, 67).OUT(Area::SM, 68);
  On(b).OUT(Area::SM, 40).OUT(Area::SM, 41).OUT(Area::SM, 42);
  On(b).ext(opcode::EI);
  for (std::uint16_t n = 0; n < 12; ++n) ContactRung(b, n);
  // A far jump over the next stretch on every second scan.
  b.LD(Area::SM, 10).CJ(20);
  for (std::uint16_t n = 0; n < 8; ++n) MoveRung(b, n);
  for (std::uint16_t n = 0; n < 4; ++n) TimerCounterRung(b, n);
  b.LBL(20);
  b.LD(Area::X, 5).MC(0);
  for (std::uint16_t n = 12; n < 18; ++n) ContactRung(b, n);
  for (std::uint16_t n = 0; n < 3; ++n) TableRung(b, n);
  b.LD(Area::X, 5).MCR(0);
  LoopRung(b, 4, 21);
  On(b).CALL(0, {WordParam(D(100)), BitParam(Op(kind::X, 0, 1))}, {WordParam(D(110))},
             {WordParam(D(111)), BitParam(Op(kind::M, 0, 60))});
  On(b).CALL(1, {DwordParam(D(300)), RealParam(D(640))}, {}, {DwordParam(D(302))});
  b.LD(Area::M, 60).CALL(2);
  for (std::uint16_t n = 4; n < 8; ++n) TimerCounterRung(b, n);
  // Back to the top of this stretch while D950 counts down from 3.
  On(b).MOV(K(3), D(950));
  b.LBL(22);
  On(b).ext(opcode::PUSH, {K(1), D(951), K(10)});
  On(b).ext(opcode::FMOV, {K(0), D(951), K(1)});
  b.LD(Area::M, 61).CJ(23);
  b.LD(Area::SM, 0).SET(Area::M, 61).CJ(22);
  b.LBL(23);
  b.RST(Area::M, 61);
  On(b).ext(opcode::WDT);
  b.FEND();

  // Subroutine 0: its parameters through the local words, a loop and a
  // nested call.
  b.SBR(0);
  On(b).MOV(V(0), V(2)).MOV(V(1), D(120));
  for (std::uint16_t n = 20; n < 24; ++n) ContactRung(b, n);
  LoopRung(b, 2, 30);
  On(b).CALL(2);
  b.LD(Area::M, 62).ext(opcode::CSRET);
  On(b).SRET();
  // Subroutine 1: double words and reals.
  b.SBR(1);
  On(b).ext(opcode::DMOV, {V(0).Wide(), V(4).Wide()});
  for (std::uint16_t n = 8; n < 10; ++n) MoveRung(b, n);
  On(b).SRET();
  // Subroutine 2: a long stretch of contacts and a jump inside it.
  b.SBR(2);
  b.LD(Area::M, 63).CJ(31);
  for (std::uint16_t n = 24; n < 30; ++n) ContactRung(b, n);
  b.LBL(31);
  On(b).SRET();

  // Input interrupts on both edges of X0-X2, and the timed interrupts.
  for (std::uint8_t n : {0, 1, 2, 10, 11, 12}) {
    b.INTR(n);
    On(b).ext(opcode::PUSH, {K(n), D(1000), K(30)});
    On(b).ext(opcode::FMOV, {K(0), D(1000), K(1)});
    b.LD(Area::X, n % 10).OUT(Area::Y, 8 + n % 10);
    b.IRET();
  }
  for (std::uint8_t n : {26, 27, 28}) {
    b.INTR(n);
    TimerCounterRung(b, n);
    On(b).ext(opcode::PUSH, {K(n), D(1100), K(30)});
    On(b).ext(opcode::FMOV, {K(0), D(1100), K(1)});
    b.LD(Area::M, 64).ext(opcode::CIRET);
    b.IRET();
  }
  return b.block();
}

// Jumps forward and back across a long program: a chain of labels far
// apart, each stretch jumping to the next until the last jumps back to the
// start of the chain once.
inline std::vector<std::uint8_t> LongJumps() {
  UcodeBuilder b;
  constexpr std::uint16_t kLabels = 8;
  constexpr std::uint16_t kEnd = kLabels;
  constexpr std::uint16_t kChainEnd = kLabels + 1;
  On(b).CJ(0);
  for (std::uint16_t stretch = 0; stretch < kLabels; ++stretch) {
    // The stretches come in the order 0, 7, 1, 6, ... so jumps go both ways.
    const std::uint16_t label = stretch % 2 == 0 ? stretch / 2 : kLabels - 1 - stretch / 2;
    b.LBL(label);
    for (std::uint16_t n = 0; n < 6; ++n) ContactRung(b, stretch * 6 + n);
    MoveRung(b, stretch);
    On(b).CJ(label + 1 < kLabels ? label + 1 : kChainEnd);
  }
  // Once more through the chain, then to the end.
  b.LBL(kChainEnd);
  b.LD(Area::M, 250).CJ(kEnd);
  On(b).SET(Area::M, 250).CJ(0);
  b.LBL(kEnd);
  b.RST(Area::M, 250).FEND();
  return b.block();
}

// Nested calls with every parameter kind, a conditional return, and a loop
// that calls in each round.
inline std::vector<std::uint8_t> SubroutineTree() {
  UcodeBuilder b;
  On(b).MOV(K(7), D(10)).MOV(K(9), D(11));
  On(b).FOR(K(5));
  On(b).CALL(0, {WordParam(D(10)), BitParam(Op(kind::X, 0, 0))}, {WordParam(D(12))},
             {WordParam(D(13))});
  On(b).NEXT();
  On(b).CALL(3, {DwordParam(D(20)), RealParam(D(30))}, {DwordParam(D(40))},
             {DwordParam(D(50)), RealParam(D(60))});
  for (std::uint16_t n = 0; n < 10; ++n) ContactRung(b, n);
  b.FEND();
  for (std::uint8_t level = 0; level < 3; ++level) {
    b.SBR(level);
    On(b).MOV(V(0), V(3)).ext(opcode::PUSH, {K(level), D(200 + 40 * level), K(30)});
    On(b).ext(opcode::FMOV, {K(0), D(200 + 40 * level), K(1)});
    for (std::uint16_t n = 0; n < 6; ++n) ContactRung(b, 40 * level + n);
    MoveRung(b, level);
    b.LD(Area::M, 70 + level).ext(opcode::CSRET);
    On(b).CALL(static_cast<std::uint8_t>(level + 1), {WordParam(V(0))}, {WordParam(V(1))},
               {WordParam(V(2))});
    On(b).SRET();
  }
  b.SBR(3);
  On(b).ext(opcode::DMOV, {V(0).Wide(), V(6).Wide()});
  for (std::uint16_t n = 0; n < 3; ++n) TableRung(b, n);
  On(b).SRET();
  return b.block();
}

// Every input interrupt on both edges and the three timed interrupts, with
// a main program that enables and disables them by turns.
inline std::vector<std::uint8_t> Interrupts() {
  UcodeBuilder b;
  On(b).MOV(K(1), SD(66)).MOV(K(4), SD(67)).MOV(K(9), SD(68));
  for (std::uint16_t sm = 40; sm < 48; ++sm) On(b).OUT(Area::SM, sm);
  for (std::uint16_t sm = 66; sm < 69; ++sm) On(b).OUT(Area::SM, sm);
  b.LDI(Area::M, 80).ext(opcode::EI);
  b.LD(Area::M, 80).ext(opcode::DI);
  for (std::uint16_t n = 0; n < 8; ++n) TimerCounterRung(b, n);
  b.LD(Area::X, 7).OUT(Area::M, 80);
  b.FEND();
  for (std::uint8_t n = 0; n < 8; ++n) {
    for (std::uint8_t edge : {0, 10}) {
      b.INTR(static_cast<std::uint8_t>(n + edge));
      On(b).ext(opcode::PUSH, {K(n + edge), D(1200), K(40)});
      On(b).ext(opcode::FMOV, {K(0), D(1200), K(1)});
      ContactRung(b, n);
      b.IRET();
    }
  }
  for (std::uint8_t n : {26, 27, 28}) {
    b.INTR(n);
    MoveRung(b, n);
    LoopRung(b, 2, n);
    b.IRET();
  }
  return b.block();
}

inline std::vector<Seed> Seeds() {
  return {{"plant_program", PlantProgram()},
          {"long_jumps", LongJumps()},
          {"subroutine_tree", SubroutineTree()},
          {"interrupts", Interrupts()}};
}

}  // namespace ucode_seeds

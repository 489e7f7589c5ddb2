#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../engine_harness.h"
#include "../ucode_builder.h"

namespace engine_test {

// Extended opcodes of the high-speed counters, compare commands and pulse
// outputs.
namespace hs_opcode {
inline constexpr std::uint16_t SPD = 0xF0E7, HCNT = 0xF0E8;
inline constexpr std::uint16_t DHSCS = 0xF0DF, DHSCR = 0xF0E0, DHSZ = 0xF0E1, DHST = 0xF0E2;
inline constexpr std::uint16_t DHSP = 0xF0E3, DHSCI = 0xF0EB;
inline constexpr std::uint16_t PLSY = 0xF0E4, PLSR = 0xF0E5, PWM = 0xF0E6, PLS = 0xF135;
}  // namespace hs_opcode

// A 32-bit counter value operand (6 bytes), as HCNT and the compare
// instructions name their counter.
inline Operand HighSpeedCounter(std::uint16_t n) { return CV(n).Wide(); }
inline Operand X(std::uint16_t n) { return Op(kind::X, 0, n); }
inline Operand Y(std::uint16_t n) { return Op(kind::Y, 0, n); }
inline Operand M(std::uint16_t n) { return Op(kind::M, 0, n); }

// HCNT of counter n with a 32-bit constant preset.
inline UcodeBuilder& Hcnt(UcodeBuilder& b, std::uint16_t n, std::int32_t preset) {
  return b.ext(hs_opcode::HCNT, {HighSpeedCounter(n), K32(static_cast<std::uint32_t>(preset))});
}

// An engine on the manual clock under the scripted host, whose input record
// the test fills: the switches of X0-X7 and the pulses of X0-X5 that the
// host reports in every cycle. Each cycle lets one millisecond pass, unless
// the clock is frozen.
class HighSpeedRig {
 public:
  static constexpr unsigned kSwitches = 16;

  HighSpeedRig() {
    rig_.host().setInputScript([this](stInputData& in) {
      for (std::size_t i = 0; i < x.size() && i < in.x.size(); ++i) in.x[i] = x[i];
      in.pulses = pulses;
    });
  }

  // Puts the program in between two cycles and turns to RUN; true after the
  // STOP-to-RUN cycle, so that the next cycle runs the first scan.
  bool start(const UcodeBuilder& program) {
    const std::vector<std::uint8_t> block = program.block();
    stPLCFlash& flash = rig_.host().flash();
    if (!rig_.opened() || block.size() > flash.capacity[stPLCFlash::kUCode]) return false;
    if (!rig_.host().atNextInput(
            [&] { std::memcpy(flash.buffer[stPLCFlash::kUCode], block.data(), block.size()); }) ||
        !cycles(1)) {
      return false;
    }
    rig_.host().requestRun();
    return cycles(1) && state() == EngineState::Run;
  }

  bool cycles(int count) { return rig_.host().runCycles(static_cast<std::uint64_t>(count)); }
  void requestStop() { rig_.host().requestStop(); }
  void requestRun() { rig_.host().requestRun(); }
  void freezeClock() { rig_.freezeClock(); }

  ScriptedHost& host() { return rig_.host(); }
  CExecUCode& engine() { return rig_.engine(); }
  CPLCElems& elems() { return rig_.engine().elems(); }
  EngineState state() { return rig_.engine().env().state(); }
  std::uint16_t runError() { return elems().Get_SD(20); }

  std::int32_t value(unsigned counter) {
    return static_cast<std::int32_t>(elems().Get_C_HCD32(counter - 236));
  }
  int contact(unsigned counter) { return elems().Get_C(counter); }

  // Handed to the engine in every cycle from now on.
  std::array<unsigned char, kSwitches> x{};
  std::array<std::int32_t, 6> pulses{};

 private:
  ManualClockRig rig_;
};

}  // namespace engine_test

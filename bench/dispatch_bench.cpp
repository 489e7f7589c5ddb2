// The interpreter on the engine's real element memory, one main-program
// pass per iteration:
//   BasicMix     10,000 basic instructions (LD/LDI/AND/ANI/OR/ORI/ANB/ORB/
//                OUT/SET/RST on X, Y and M);
//   Moves        10,000 MOVs between constants and data registers;
//   NativeMix    the logic of BasicMix written as plain C++ over the same
//                element memory;
//   Adds         10,000 ADDs of data registers, with their flags;
//   RealAdds     10,000 RADDs of reals in data registers, with their flags;
//   NativeAdds, NativeRealAdds  the same sums in plain C++ over the same
//                element memory, flags and all.
// Each reports nanoseconds per instruction; at the end the ratios of
// BasicMix to NativeMix, Adds to NativeAdds and RealAdds to NativeRealAdds
// are printed. The dispatcher's work between two instructions (run-error
// relays, interrupt queues, watchdog, stop request) is part of every
// interpreted figure.
//
// Host instructions per PLC instruction, repeatable on a busy machine: run
//   valgrind --tool=callgrind --toggle-collect='CExecUCode::run_main_program()'
//     bin/dispatch_bench --benchmark_filter=BasicMix --benchmark_min_time=0.01
// (one command line) and divide the collected instructions (the total of
// callgrind_annotate) by 10,000 x the calls of run_main_program
// (callgrind_annotate --tree=caller shows them). The same with the filter
// BM_Adds$ or BM_RealAdds$ gives the host instructions per ADD or RADD. For
// the plain C++ figures collect '*NativeAdds*' or '*NativeRealAdds*' with
// the filter BM_NativeAdds$ or BM_NativeRealAdds$, and divide by 10,000 x
// the calls of that function.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "fake_query.h"
#include "platform/multimedia_timer.h"
#include "tarvex/elem_areas.h"
#include "tarvex/exec_ucode.h"
#include "ucode_builder.h"

namespace {

using engine_test::Area;
using engine_test::Stack;
using engine_test::UcodeBuilder;

constexpr int kInstructions = 10000;
// Room for 10,000 RADDs of 20 bytes: more than any model's block holds, so
// the benchmark runs the stream without the pre-run check, as a program
// written while in RUN would run.
constexpr std::uint32_t kBufferBytes = 256 * 1024;

// Element numbers of rung r, spread over the RV30's X, Y and M0-M1535.
struct Rung {
  explicit Rung(int r)
      : x1((r * 7) & 127),
        x2((r * 13 + 5) & 127),
        x3((r * 3 + 1) & 127),
        y1(r & 127),
        y2((r * 5 + 3) & 127),
        m1((r * 11) % 1536),
        m2((r * 17 + 7) % 1536),
        m3((r * 29 + 3) % 1536),
        m4((r * 31 + 11) % 1536) {}
  unsigned x1, x2, x3, y1, y2, m1, m2, m3, m4;
};

// M by number: the byte forms page M in 256s.
Area MArea(unsigned n) { return static_cast<Area>(0x8 + n / 256); }
std::uint16_t MByte(unsigned n) { return static_cast<std::uint16_t>(n % 256); }

// Twenty instructions per rung:
//   LD X1  AND X2  OR M1  ANI M2  OUT Y1
//   LD M3  LDI X3  ORB    AND Y2  SET M4
//   LD X2  ANI Y1  LD M1  OR X3   ANB   RST M3
//   LDI M2 ORI Y2  AND X1 OUT M2
constexpr int kPerRung = 20;

void AddRung(UcodeBuilder& b, const Rung& r) {
  b.LD(Area::X, r.x1).AND(Area::X, r.x2).OR(MArea(r.m1), MByte(r.m1));
  b.ANI(MArea(r.m2), MByte(r.m2)).OUT(Area::Y, r.y1);
  b.LD(MArea(r.m3), MByte(r.m3)).LDI(Area::X, r.x3).stack(Stack::ORB);
  b.AND(Area::Y, r.y2).SET(MArea(r.m4), MByte(r.m4));
  b.LD(Area::X, r.x2).ANI(Area::Y, r.y1).LD(MArea(r.m1), MByte(r.m1)).OR(Area::X, r.x3);
  b.stack(Stack::ANB).RST(MArea(r.m3), MByte(r.m3));
  b.LDI(MArea(r.m2), MByte(r.m2)).ORI(Area::Y, r.y2).AND(Area::X, r.x1);
  b.OUT(MArea(r.m2), MByte(r.m2));
}

std::vector<std::uint8_t> BasicMixBlock() {
  UcodeBuilder b;
  for (int r = 0; r < kInstructions / kPerRung; ++r) AddRung(b, Rung(r));
  return b.FEND().block();
}

std::vector<std::uint8_t> MovesBlock() {
  UcodeBuilder b;
  b.LDI(Area::M, 0);  // power flow on for every MOV
  for (int i = 0; i < kInstructions; ++i) {
    const auto n = static_cast<std::uint16_t>(i % 4000);
    if (i % 2 == 0) {
      b.MOV(engine_test::K(static_cast<std::uint16_t>(i)), engine_test::D(n));
    } else {
      b.MOV(engine_test::D(n), engine_test::D(static_cast<std::uint16_t>(4000 + n)));
    }
  }
  return b.FEND().block();
}

// The operands of the i-th sum: two data registers of D0-D3999 and a
// destination in D4000-D7999. Reals take two words each, so their numbers
// are even.
struct Sum {
  Sum(int i, bool real)
      : a(pick(i, real)), b(pick(i * 7 + 1, real)), d(static_cast<std::uint16_t>(4000 + a)) {}
  static std::uint16_t pick(int n, bool real) {
    return static_cast<std::uint16_t>(real ? (n % 2000) * 2 : n % 4000);
  }
  std::uint16_t a, b, d;
};

constexpr std::uint16_t kOpADD = 0xF06F;
constexpr std::uint16_t kOpRADD = 0xF083;

std::vector<std::uint8_t> AddsBlock(bool real) {
  UcodeBuilder b;
  b.LDI(Area::M, 0);  // power flow on for every sum
  for (int i = 0; i < kInstructions; ++i) {
    const Sum s(i, real);
    if (real) {
      b.ext(kOpRADD,
            {engine_test::D(s.a).Wide(), engine_test::D(s.b).Wide(), engine_test::D(s.d).Wide()});
    } else {
      b.ext(kOpADD, {engine_test::D(s.a), engine_test::D(s.b), engine_test::D(s.d)});
    }
  }
  return b.FEND().block();
}

// Words in D0-D3999 that give every kind of sum: some overflow, some give
// 0; as reals, values from tiny to near the largest single.
void SetAddends(CPLCElems& elems, bool real) {
  for (unsigned n = 0; n < 4000; ++n) {
    if (!real) {
      elems.Set_D(n, static_cast<unsigned short>(n * 977u));
    } else if (n % 2 == 0) {
      const float v =
          static_cast<float>((n % 7) - 3) * std::pow(10.0f, static_cast<float>(n % 77) - 38);
      const auto bits = std::bit_cast<std::uint32_t>(v);
      elems.Set_D(n, static_cast<unsigned short>(bits >> 16));
      elems.Set_D(n + 1, static_cast<unsigned short>(bits));
    }
  }
}

// A third of the inputs on, spread over X0-X127.
void SetInputs(CPLCElems& elems) {
  for (unsigned n = 0; n < 128; ++n) elems.Set_X(n, n % 3 == 1);
}

// An engine that is initialised but never started: the benchmark runs its
// main program on its own thread.
class BenchEngine {
 public:
  explicit BenchEngine(const std::vector<std::uint8_t>& block)
      : engine_(std::make_unique<platform::ManualTickSource>(), sleeper_) {
    query_.AddShippedSeries();
    std::array<std::uint32_t, stPLCFlash::kBufferCount> sizes{};
    sizes[stPLCFlash::kUCode] = kBufferBytes;
    image_.allocate(sizes);
    std::copy(block.begin(), block.end(), image_.flash().buffer[stPLCFlash::kUCode]);
    engine_.Initialize(&query_, &image_.flash(), nullptr, 1, nullptr, nullptr, nullptr, "RV30");
  }
  CExecUCode& engine() { return engine_; }

 private:
  engine_test::FakeQuery query_;
  platform::NonSleepingSleeper sleeper_;
  PlcFlashStorage image_;
  CExecUCode engine_;
};

void SetNsPerInstruction(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kInstructions);
  // Seconds per instruction, shown with an SI prefix ("3.1n" is 3.1 ns).
  state.counters["per_instr"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kInstructions,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BasicMix(benchmark::State& state) {
  BenchEngine bench(BasicMixBlock());
  CExecUCode& engine = bench.engine();
  if (engine.ucode_compiler() != 0) {
    state.SkipWithError("the pre-run check refused the program");
    return;
  }
  SetInputs(engine.elems());
  for (auto _ : state) {
    if (engine.run_main_program() != 2) state.SkipWithError("the program did not reach FEND");
  }
  SetNsPerInstruction(state);
}
BENCHMARK(BM_BasicMix);

void BM_Moves(benchmark::State& state) {
  BenchEngine bench(MovesBlock());
  CExecUCode& engine = bench.engine();
  for (auto _ : state) {
    if (engine.run_main_program() != 2) state.SkipWithError("the program did not reach FEND");
  }
  SetNsPerInstruction(state);
}
BENCHMARK(BM_Moves);

// BasicMix by hand: the same rungs, the same elements, the same power-flow
// results, kept in locals instead of a stack word.
void NativeMix(const ElemAreas& a) {
  unsigned char* x = a.x.data;
  unsigned char* y = a.y.data;
  unsigned char* m = a.m.data;
  for (int i = 0; i < kInstructions / kPerRung; ++i) {
    const Rung r(i);
    const bool f1 = ((x[r.x1] & x[r.x2]) | m[r.m1]) & ~m[r.m2] & 1;
    y[r.y1] = f1;
    const bool f2 = ((m[r.m3] | !x[r.x3]) & y[r.y2]) & 1;
    if (f2) m[r.m4] = 1;
    const bool f3 = (x[r.x2] & ~y[r.y1] & (m[r.m1] | x[r.x3])) & 1;
    if (f3) m[r.m3] = 0;
    const bool f4 = ((!m[r.m2] | !y[r.y2]) & x[r.x1]) & 1;
    m[r.m2] = f4;
  }
}

// True when one pass of the interpreted and of the native logic leave the
// same outputs and relays.
bool SameLogic() {
  BenchEngine interpreted(BasicMixBlock());
  BenchEngine native(BasicMixBlock());
  SetInputs(interpreted.engine().elems());
  SetInputs(native.engine().elems());
  interpreted.engine().run_main_program();
  NativeMix(ElemAreas::of(native.engine().elems()));
  const ElemAreas a = ElemAreas::of(interpreted.engine().elems());
  const ElemAreas b = ElemAreas::of(native.engine().elems());
  return std::equal(a.y.data, a.y.data + a.y.size, b.y.data) &&
         std::equal(a.m.data, a.m.data + a.m.size, b.m.data);
}

void BM_NativeMix(benchmark::State& state) {
  if (!SameLogic()) {
    state.SkipWithError("the native logic differs from the program");
    return;
  }
  BenchEngine bench(BasicMixBlock());
  CExecUCode& engine = bench.engine();
  SetInputs(engine.elems());
  const ElemAreas areas = ElemAreas::of(engine.elems());
  for (auto _ : state) {
    NativeMix(areas);
    benchmark::ClobberMemory();
  }
  SetNsPerInstruction(state);
}
BENCHMARK(BM_NativeMix);

void RunSums(benchmark::State& state, bool real) {
  BenchEngine bench(AddsBlock(real));
  CExecUCode& engine = bench.engine();
  SetAddends(engine.elems(), real);
  for (auto _ : state) {
    if (engine.run_main_program() != 2) state.SkipWithError("the program did not reach FEND");
  }
  SetNsPerInstruction(state);
}

void BM_Adds(benchmark::State& state) { RunSums(state, false); }
BENCHMARK(BM_Adds);

void BM_RealAdds(benchmark::State& state) { RunSums(state, true); }
BENCHMARK(BM_RealAdds);

constexpr unsigned kZeroFlag = 180;
constexpr unsigned kCarryFlag = 181;
constexpr unsigned kBorrowFlag = 182;

// The ADDs by hand: the sums, their flags and their stores.
[[gnu::noinline]] void NativeAdds(const ElemAreas& areas) {
  unsigned short* d = areas.d.data;
  unsigned char* sm = areas.sm.data;
  for (int i = 0; i < kInstructions; ++i) {
    const Sum s(i, false);
    const auto x = static_cast<std::int16_t>(d[s.a]);
    const auto y = static_cast<std::int16_t>(d[s.b]);
    const auto r = static_cast<std::int16_t>(static_cast<std::uint16_t>(d[s.a] + d[s.b]));
    sm[kZeroFlag] = r == 0;
    sm[kCarryFlag] = x > 0 && y > 0 && r < 0;
    sm[kBorrowFlag] = x < 0 && y < 0 && r > 0;
    d[s.d] = static_cast<std::uint16_t>(r);
  }
}

float RealAt(const unsigned short* d, unsigned n) {
  return std::bit_cast<float>(std::uint32_t{d[n]} << 16 | d[n + 1]);
}

// The RADDs by hand: in double, rounded to single; an infinite or NaN sum
// is not stored.
[[gnu::noinline]] void NativeRealAdds(const ElemAreas& areas) {
  unsigned short* d = areas.d.data;
  unsigned char* sm = areas.sm.data;
  for (int i = 0; i < kInstructions; ++i) {
    const Sum s(i, true);
    const auto r = static_cast<float>(static_cast<double>(RealAt(d, s.a)) + RealAt(d, s.b));
    sm[kZeroFlag] = 0;
    sm[kCarryFlag] = 0;
    if (!std::isfinite(r)) {
      sm[kCarryFlag] = 1;
      continue;
    }
    sm[kZeroFlag] = r == 0;
    const auto bits = std::bit_cast<std::uint32_t>(r);
    d[s.d] = static_cast<unsigned short>(bits >> 16);
    d[s.d + 1] = static_cast<unsigned short>(bits);
  }
}

// True when one pass of the interpreted and of the native sums leave the
// same data registers and flags.
bool SameSums(bool real) {
  BenchEngine interpreted(AddsBlock(real));
  BenchEngine native(AddsBlock(real));
  SetAddends(interpreted.engine().elems(), real);
  SetAddends(native.engine().elems(), real);
  interpreted.engine().run_main_program();
  const ElemAreas b = ElemAreas::of(native.engine().elems());
  real ? NativeRealAdds(b) : NativeAdds(b);
  const ElemAreas a = ElemAreas::of(interpreted.engine().elems());
  return std::equal(a.d.data, a.d.data + a.d.size, b.d.data) &&
         std::equal(a.sm.data + kZeroFlag, a.sm.data + kBorrowFlag + 1, b.sm.data + kZeroFlag);
}

void RunNativeSums(benchmark::State& state, bool real) {
  if (!SameSums(real)) {
    state.SkipWithError("the native sums differ from the program");
    return;
  }
  BenchEngine bench(AddsBlock(real));
  CExecUCode& engine = bench.engine();
  SetAddends(engine.elems(), real);
  const ElemAreas areas = ElemAreas::of(engine.elems());
  for (auto _ : state) {
    real ? NativeRealAdds(areas) : NativeAdds(areas);
    benchmark::ClobberMemory();
  }
  SetNsPerInstruction(state);
}

void BM_NativeAdds(benchmark::State& state) { RunNativeSums(state, false); }
BENCHMARK(BM_NativeAdds);

void BM_NativeRealAdds(benchmark::State& state) { RunNativeSums(state, true); }
BENCHMARK(BM_NativeRealAdds);

// Prints as usual and keeps each benchmark's time per iteration: the
// median when the runs are repeated.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("BasicMix", "NativeMix");
    ratio("Adds", "NativeAdds");
    ratio("RealAdds", "NativeRealAdds");
  }

 private:
  void ratio(const std::string& interpreted, const std::string& native) {
    const auto i = times_.find("BM_" + interpreted);
    const auto n = times_.find("BM_" + native);
    if (i != times_.end() && n != times_.end() && n->second > 0) {
      std::cout << interpreted << " / " << native << ": " << i->second / n->second << "\n";
    }
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

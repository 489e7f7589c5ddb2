// The interpreter on the engine's real element memory, one main-program
// pass per iteration:
//   BasicMix     10,000 basic instructions (LD/LDI/AND/ANI/OR/ORI/ANB/ORB/
//                OUT/SET/RST on X, Y and M);
//   Moves        10,000 MOVs between constants and data registers;
//   Adds         10,000 ADDs of data registers, with their flags;
//   RealAdds     10,000 RADDs of reals in data registers, with their flags;
//   Compares     5,000 compare pairs, LD>= of two data registers then OUT
//                to an M relay (10,000 instructions);
//   NativeMix, NativeAdds, NativeRealAdds, NativeCompares  the same work in
//                plain C++ over the same element memory, flags and all. The
//                interpreter finds its element numbers ready-made in the
//                program, so the plain C++ reads them from a table made
//                before the timing starts.
// Each reports nanoseconds per instruction; at the end one line per pair
// gives the ratio of the interpreted pass to the plain C++ one, from the
// median times when the runs are repeated. The dispatcher's work between
// two instructions (its test of the attention word for interrupts, the
// watchdog and the run-error relays) is part of every interpreted figure.
//
// Host instructions per PLC instruction, repeatable on a busy machine: run
//   valgrind --tool=callgrind --toggle-collect='CExecUCode::run_main_program()'
//     bin/dispatch_bench --benchmark_filter=BasicMix --benchmark_min_time=0.01
// (one command line) and divide the collected instructions (the total of
// callgrind_annotate) by 10,000 x the calls of run_main_program
// (callgrind_annotate --tree=caller shows them). The same with the filter
// BM_Moves, BM_Adds$, BM_RealAdds$ or BM_Compares gives the host
// instructions per MOV, ADD, RADD or instruction of a compare pair. For the
// plain C++ figures collect '(anonymous namespace)::NativeAdds(*' (and so
// on) with the filter BM_NativeAdds$, and divide by 10,000 x the calls of
// that function: the count of its first line, one host instruction, in
// callgrind_annotate --auto=yes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fake_query.h"
#include "median_figures.h"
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

// The operands of every instruction of a program, made once: the program
// holds them as numbers in its stream, and the plain C++ reads them from
// such a table.
template <typename T>
std::vector<T> Table(int count) {
  std::vector<T> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows.emplace_back(i);
  return rows;
}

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
constexpr int kRungs = kInstructions / kPerRung;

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
  for (const Rung& r : Table<Rung>(kRungs)) AddRung(b, r);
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
template <bool kReal>
struct Sum {
  explicit Sum(int i) : a(pick(i)), b(pick(i * 7 + 1)), d(static_cast<std::uint16_t>(4000 + a)) {}
  static std::uint16_t pick(int n) {
    return static_cast<std::uint16_t>(kReal ? (n % 2000) * 2 : n % 4000);
  }
  std::uint16_t a, b, d;
};

constexpr std::uint16_t kOpADD = 0xF06F;
constexpr std::uint16_t kOpRADD = 0xF083;

template <bool kReal>
std::vector<std::uint8_t> AddsBlock() {
  UcodeBuilder b;
  b.LDI(Area::M, 0);  // power flow on for every sum
  for (const Sum<kReal>& s : Table<Sum<kReal>>(kInstructions)) {
    if (kReal) {
      b.ext(kOpRADD,
            {engine_test::D(s.a).Wide(), engine_test::D(s.b).Wide(), engine_test::D(s.d).Wide()});
    } else {
      b.ext(kOpADD, {engine_test::D(s.a), engine_test::D(s.b), engine_test::D(s.d)});
    }
  }
  return b.FEND().block();
}

// The i-th compare pair: LD>= of two data registers of D0-D3999, then OUT
// to one of M0-M1535. Every fifth pair compares a register with itself, so
// that equal values take part.
struct ComparePair {
  explicit ComparePair(int i)
      : a(static_cast<std::uint16_t>(i % 4000)),
        b(i % 5 == 0 ? a : static_cast<std::uint16_t>((i * 7 + 1) % 4000)),
        m(static_cast<std::uint16_t>((i * 11) % 1536)) {}
  std::uint16_t a, b, m;
};

constexpr int kPairs = kInstructions / 2;
constexpr std::uint16_t kOpLDGreaterEqual = 0xF03E;

std::vector<std::uint8_t> ComparesBlock() {
  UcodeBuilder b;
  for (const ComparePair& p : Table<ComparePair>(kPairs)) {
    b.ext(kOpLDGreaterEqual, {engine_test::D(p.a), engine_test::D(p.b)});
    b.OUT(MArea(p.m), MByte(p.m));
  }
  return b.FEND().block();
}

// Words in D0-D3999 that give every kind of sum: some overflow, some give
// 0; as reals, values from tiny to near the largest single. As words they
// also give compares either way.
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

// Runs the main program once per iteration; `prepare` sets the elements
// it reads.
template <typename Prepare>
void RunProgram(benchmark::State& state, const std::vector<std::uint8_t>& block, Prepare prepare) {
  BenchEngine bench(block);
  CExecUCode& engine = bench.engine();
  prepare(engine.elems());
  for (auto _ : state) {
    if (engine.run_main_program() != 2) state.SkipWithError("the program did not reach FEND");
  }
  SetNsPerInstruction(state);
}

void BM_BasicMix(benchmark::State& state) {
  BenchEngine check(BasicMixBlock());
  if (check.engine().ucode_compiler() != 0) {
    state.SkipWithError("the pre-run check refused the program");
    return;
  }
  RunProgram(state, BasicMixBlock(), SetInputs);
}
BENCHMARK(BM_BasicMix);

void BM_Moves(benchmark::State& state) {
  RunProgram(state, MovesBlock(), [](CPLCElems&) {});
}
BENCHMARK(BM_Moves);

void BM_Adds(benchmark::State& state) {
  RunProgram(state, AddsBlock<false>(), [](CPLCElems& e) { SetAddends(e, false); });
}
BENCHMARK(BM_Adds);

void BM_RealAdds(benchmark::State& state) {
  RunProgram(state, AddsBlock<true>(), [](CPLCElems& e) { SetAddends(e, true); });
}
BENCHMARK(BM_RealAdds);

void BM_Compares(benchmark::State& state) {
  RunProgram(state, ComparesBlock(), [](CPLCElems& e) { SetAddends(e, false); });
}
BENCHMARK(BM_Compares);

// BasicMix by hand: the same rungs, the same elements, the same power-flow
// results, kept in locals instead of a stack word.
[[gnu::noinline]] void NativeMix(const ElemAreas& a, const std::vector<Rung>& rungs) {
  unsigned char* x = a.x.data;
  unsigned char* y = a.y.data;
  unsigned char* m = a.m.data;
  for (const Rung& r : rungs) {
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

constexpr unsigned kZeroFlag = 180;
constexpr unsigned kCarryFlag = 181;
constexpr unsigned kBorrowFlag = 182;

// The ADDs by hand: the sums, their flags and their stores.
[[gnu::noinline]] void NativeAdds(const ElemAreas& areas, const std::vector<Sum<false>>& sums) {
  unsigned short* d = areas.d.data;
  unsigned char* sm = areas.sm.data;
  for (const Sum<false>& s : sums) {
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
[[gnu::noinline]] void NativeRealAdds(const ElemAreas& areas, const std::vector<Sum<true>>& sums) {
  unsigned short* d = areas.d.data;
  unsigned char* sm = areas.sm.data;
  for (const Sum<true>& s : sums) {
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

// The compare pairs by hand: a signed comparison of two words, its result
// stored in the relay.
[[gnu::noinline]] void NativeCompares(const ElemAreas& areas,
                                      const std::vector<ComparePair>& pairs) {
  const unsigned short* d = areas.d.data;
  unsigned char* m = areas.m.data;
  for (const ComparePair& p : pairs) {
    m[p.m] = static_cast<std::int16_t>(d[p.a]) >= static_cast<std::int16_t>(d[p.b]) ? 1 : 0;
  }
}

// One piece of work done both ways: the program, the elements it starts
// from, the same work in plain C++ over its table of operands, and the
// elements whose values the two must agree on.
template <typename Row>
struct Work {
  std::vector<std::uint8_t> (*block)();
  void (*prepare)(CPLCElems&);
  void (*native)(const ElemAreas&, const std::vector<Row>&);
  int rows;
};

// True when one pass of the program and one of the plain C++ leave the same
// element memory (X to D, with the flags).
template <typename Row>
bool SameResult(const Work<Row>& work) {
  BenchEngine interpreted(work.block());
  BenchEngine native(work.block());
  work.prepare(interpreted.engine().elems());
  work.prepare(native.engine().elems());
  interpreted.engine().run_main_program();
  work.native(ElemAreas::of(native.engine().elems()), Table<Row>(work.rows));
  const ElemAreas a = ElemAreas::of(interpreted.engine().elems());
  const ElemAreas b = ElemAreas::of(native.engine().elems());
  const auto same = [](const auto& p, const auto& q) {
    return std::equal(p.data, p.data + p.size, q.data);
  };
  return same(a.y, b.y) && same(a.m, b.m) && same(a.d, b.d) &&
         std::equal(a.sm.data + kZeroFlag, a.sm.data + kBorrowFlag + 1, b.sm.data + kZeroFlag);
}

template <typename Row>
void RunNative(benchmark::State& state, const Work<Row>& work) {
  if (!SameResult(work)) {
    state.SkipWithError("the plain C++ differs from the program");
    return;
  }
  BenchEngine bench(work.block());
  CExecUCode& engine = bench.engine();
  work.prepare(engine.elems());
  const ElemAreas areas = ElemAreas::of(engine.elems());
  const std::vector<Row> rows = Table<Row>(work.rows);
  for (auto _ : state) {
    work.native(areas, rows);
    benchmark::ClobberMemory();
  }
  SetNsPerInstruction(state);
}

void BM_NativeMix(benchmark::State& state) {
  RunNative<Rung>(state, {BasicMixBlock, SetInputs, NativeMix, kRungs});
}
BENCHMARK(BM_NativeMix);

void BM_NativeAdds(benchmark::State& state) {
  RunNative<Sum<false>>(state, {AddsBlock<false>, [](CPLCElems& e) { SetAddends(e, false); },
                                NativeAdds, kInstructions});
}
BENCHMARK(BM_NativeAdds);

void BM_NativeRealAdds(benchmark::State& state) {
  RunNative<Sum<true>>(state, {AddsBlock<true>, [](CPLCElems& e) { SetAddends(e, true); },
                               NativeRealAdds, kInstructions});
}
BENCHMARK(BM_NativeRealAdds);

void BM_NativeCompares(benchmark::State& state) {
  RunNative<ComparePair>(
      state, {ComparesBlock, [](CPLCElems& e) { SetAddends(e, false); }, NativeCompares, kPairs});
}
BENCHMARK(BM_NativeCompares);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianFigures figures;
  benchmark::RunSpecifiedBenchmarks(&figures);
  // One pass of the program against one pass of the plain C++ over the same
  // work.
  const auto ratio = [&](const char* what, const char* interpreted, const char* native) {
    MedianFigures::printRatio(what, figures.secondsPerIteration(interpreted),
                              figures.secondsPerIteration(native));
  };
  ratio("Basic instructions, interpreted / plain C++ (medians)", "BM_BasicMix", "BM_NativeMix");
  ratio("ADD of data registers with flags, interpreted / plain C++ (medians)", "BM_Adds",
        "BM_NativeAdds");
  ratio("RADD of data registers with flags, interpreted / plain C++ (medians)", "BM_RealAdds",
        "BM_NativeRealAdds");
  ratio("LD>= of data registers then OUT, interpreted / plain C++ (medians)", "BM_Compares",
        "BM_NativeCompares");
  benchmark::Shutdown();
  return 0;
}

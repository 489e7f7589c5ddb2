#pragma once

// The seed programs of the compiled-program fuzz target (fuzz/corpus/ucode).
// Each is made beside the tests of what it exercises and registered there
// by name, with what the controller shows after the pre-run check and three
// RUN scans:
//
//   const SeedRegistration kSeed{{"bit_table", BitTableSeed}};
//
// The corpus tests (corpus_seeds_test.cpp) build every registered seed, run
// it, and compare it with its file in the corpus; every file there must be
// made by a registered seed. With RV_UCODE_SEEDS set to a folder they write
// the seeds there instead, which is how the corpus is made.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tarvex/engine_messages.h"

namespace engine_test {

struct CorpusSeed {
  std::string name;  // its file in the corpus
  std::function<std::vector<std::uint8_t>()> build;
  // After the change to RUN and three scans with X0, X2, X4 and X6 on: the
  // state and the newest run error (SD20). A seed that the check refuses,
  // or that stops on purpose, says so here.
  EngineState state = EngineState::Run;
  std::uint16_t run_error = 0;
};

// Every registered seed, in the order the test files were initialised.
inline std::vector<CorpusSeed>& CorpusSeeds() {
  static std::vector<CorpusSeed> seeds;
  return seeds;
}

// Registers a seed while the test program starts, before the tests are
// listed.
struct SeedRegistration {
  explicit SeedRegistration(CorpusSeed seed) { CorpusSeeds().push_back(std::move(seed)); }
};

}  // namespace engine_test

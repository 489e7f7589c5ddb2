// The seed programs of the compiled-program fuzz target: every seed the
// engine tests register passes the pre-run check and runs as it says, and
// the corpus holds exactly the seeds as they are built. The whole programs
// of ucode_seeds.h, from which the fuzzer reaches calls, loops and
// interrupts, also run cleanly while their inputs change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "corpus_seed.h"
#include "program_rig.h"
#include "ucode_seeds.h"

namespace ucode_seeds {
// Names the seed in test output instead of dumping its bytes.
void PrintTo(const Seed& seed, std::ostream* os) { *os << seed.name; }
}  // namespace ucode_seeds

namespace engine_test {

void PrintTo(const CorpusSeed& seed, std::ostream* os) { *os << seed.name; }

namespace {

// The whole programs register under the names ucode_seeds.h gives them.
const bool kWholeProgramsRegistered = [] {
  for (const ucode_seeds::Seed& seed : ucode_seeds::Seeds()) {
    SeedRegistration{{seed.name, [block = seed.block] { return block; }}};
  }
  return true;
}();

std::vector<CorpusSeed> SeedsByName() {
  std::vector<CorpusSeed> seeds = CorpusSeeds();
  std::sort(seeds.begin(), seeds.end(),
            [](const CorpusSeed& a, const CorpusSeed& b) { return a.name < b.name; });
  return seeds;
}

std::vector<std::uint8_t> ReadCorpusFile(const std::string& name) {
  std::ifstream file(std::string(RV_UCODE_CORPUS) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class CorpusSeedTest : public ::testing::TestWithParam<CorpusSeed> {};

TEST_P(CorpusSeedTest, RunsAsItSays) {
  const CorpusSeed& seed = GetParam();
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(seed.build()));
  for (unsigned x = 0; x < 8; x += 2) rig.setInput(x, true);
  ASSERT_TRUE(rig.run(3));
  EXPECT_EQ(rig.state(), seed.state);
  EXPECT_EQ(rig.runError(), seed.run_error);
}

// With RV_UCODE_SEEDS set to a folder, writes the seed there instead.
TEST_P(CorpusSeedTest, IsTheFileInTheCorpus) {
  const CorpusSeed& seed = GetParam();
  const std::vector<std::uint8_t> block = seed.build();
  if (const char* folder = std::getenv("RV_UCODE_SEEDS")) {
    std::ofstream out(std::string(folder) + "/" + seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
    EXPECT_TRUE(out.good()) << seed.name;
    return;
  }
  EXPECT_EQ(ReadCorpusFile(seed.name), block) << "write it again with RV_UCODE_SEEDS set";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSeedTest, ::testing::ValuesIn(SeedsByName()),
                         [](const auto& info) { return info.param.name; });

// A file no test makes would never be checked or rewritten.
TEST(CorpusSeeds, EveryFileInTheCorpusIsMadeByASeed) {
  std::set<std::string> made;
  for (const CorpusSeed& seed : CorpusSeeds()) {
    EXPECT_TRUE(made.insert(seed.name).second) << seed.name << " is registered twice";
  }
  for (const auto& entry : std::filesystem::directory_iterator(RV_UCODE_CORPUS)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(made.count(name), 1u) << name << " in the corpus is made by no seed";
  }
}

using ucode_seeds::Seed;

class WholeProgramSeed : public ::testing::TestWithParam<Seed> {};

TEST_P(WholeProgramSeed, RunsWithoutRunErrorWhileItsInputsChange) {
  const Seed& seed = GetParam();
  EXPECT_GE(seed.block.size(), 2000u);
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(seed.block));
  ASSERT_TRUE(rig.run(2));
  for (unsigned scan = 0; scan < 40; ++scan) {
    for (unsigned x = 0; x < 8; ++x) rig.setInput(x, ((scan >> (x % 4)) & 1) != 0);
    ASSERT_TRUE(rig.cycles(1));
    ASSERT_EQ(rig.state(), EngineState::Run)
        << "scan " << scan << ", error code " << rig.elems().Get_SD(3) << ", run error "
        << rig.runError();
    ASSERT_EQ(rig.runError(), 0) << "scan " << scan;
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, WholeProgramSeed, ::testing::ValuesIn(ucode_seeds::Seeds()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace engine_test

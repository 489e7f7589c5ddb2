// The larger seed programs of the compiled-program fuzz target: each passes
// the pre-run check and runs in RUN without a run error while its inputs
// change, so the fuzzer starts from programs that reach their calls, loops
// and interrupts; and the files in the corpus are the ones the programs
// build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "program_rig.h"
#include "ucode_seeds.h"

namespace {

using engine_test::ProgramRig;

}  // namespace

namespace ucode_seeds {
// Names the seed in test output instead of dumping its bytes.
void PrintTo(const Seed& seed, std::ostream* os) { *os << seed.name; }
}  // namespace ucode_seeds

namespace {

class FuzzSeed : public ::testing::TestWithParam<ucode_seeds::Seed> {};

TEST_P(FuzzSeed, RunsWithoutRunError) {
  const ucode_seeds::Seed& seed = GetParam();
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

// With RV_UCODE_SEEDS set to a folder, writes the seed there instead.
TEST_P(FuzzSeed, CorpusFileIsCurrent) {
  const ucode_seeds::Seed& seed = GetParam();
  if (const char* folder = std::getenv("RV_UCODE_SEEDS")) {
    std::ofstream out(std::string(folder) + "/" + seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.block.data()),
              static_cast<std::streamsize>(seed.block.size()));
    EXPECT_TRUE(out.good()) << seed.name;
    return;
  }
  std::ifstream file(std::string(RV_UCODE_CORPUS) + "/" + seed.name, std::ios::binary);
  ASSERT_TRUE(file) << "write it with RV_UCODE_SEEDS set";
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, seed.block) << "write it again with RV_UCODE_SEEDS set";
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzSeed, ::testing::ValuesIn(ucode_seeds::Seeds()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

// The larger seed programs of the compiled-program fuzz target: each passes
// the pre-run check and runs in RUN without a run error while its inputs
// change, so the fuzzer starts from programs that reach their calls, loops
// and interrupts; and the files in the corpus are the ones the programs
// build.
#include <gtest/gtest.h>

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

TEST_P(FuzzSeed, CorpusFileIsCurrent) {
  const ucode_seeds::Seed& seed = GetParam();
  std::ifstream file(std::string(RV_UCODE_CORPUS) + "/" + seed.name, std::ios::binary);
  ASSERT_TRUE(file) << "write it with ucode_seed_writer";
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, seed.block) << "write it again with ucode_seed_writer";
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzSeed, ::testing::ValuesIn(ucode_seeds::Seeds()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

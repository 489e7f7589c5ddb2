#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../program_rig.h"

namespace engine_test {

// A seed program of the compiled-program fuzz target (fuzz/corpus/ucode):
// it must pass the pre-run check and run a few scans without an error
// stop, so that the fuzzer starts from programs that reach their
// instructions. With RV_UCODE_SEEDS set to a folder the block is also
// written there under `name`, which is how the seeds in the corpus are
// made.
inline void CheckSeed(const std::string& name, const std::vector<std::uint8_t>& block) {
  ProgramRig rig;
  ASSERT_TRUE(rig.opened());
  ASSERT_TRUE(rig.load(block));
  for (unsigned x = 0; x < 8; x += 2) rig.setInput(x, true);
  ASSERT_TRUE(rig.run(3));
  EXPECT_EQ(rig.state(), EngineState::Run) << "run error " << rig.runError();
  if (const char* folder = std::getenv("RV_UCODE_SEEDS")) {
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
    EXPECT_TRUE(out.good()) << name;
  }
}

}  // namespace engine_test

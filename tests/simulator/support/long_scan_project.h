#pragma once

// A program that takes tens of milliseconds per scan in RUN, put into a
// saved project: a close waits that long for the engine's worker to end its
// scan, and whatever arrives meanwhile (a click, a key, a later start's
// request) is served inside that wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "project/project_file.h"
#include "ucode_builder.h"

namespace qt_free_test {

inline std::vector<std::uint8_t> longScanProgram() {
  using namespace engine_test;
  UcodeBuilder program;
  // 300,000 turns of a two-instruction body.
  program.LD(Area::SM, 0).FOR(K(600));
  program.LD(Area::SM, 0).FOR(K(500));
  program.LD(Area::SM, 0).OUT(Area::M, 0);
  program.NEXT().NEXT().FEND();
  return program.block();
}

// Replaces the compiled program of the project saved at `path` (its other
// blocks as the engine made them) by longScanProgram().
inline void putLongScanProgram(const std::string& path, IModuleDefSondrik* query) {
  project_file::ProjectData project;
  ASSERT_TRUE(project_file::load(path, query, project));
  const std::vector<std::uint8_t> block = longScanProgram();
  ASSERT_LE(block.size(), project.blocks[0].size());
  std::fill(project.blocks[0].begin(), project.blocks[0].end(), 0);
  std::copy(block.begin(), block.end(), project.blocks[0].begin());
  ASSERT_EQ(project_file::write(path, project), 0);
}

}  // namespace qt_free_test

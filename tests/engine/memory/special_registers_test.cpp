// The special relays and registers a model library's hardware document
// tells the programming tool about, checked against the engine: every one
// the engine writes while a program runs is read-only to the program, and
// every register range admits the value the engine starts the register
// with.
#include <gtest/gtest.h>

#include <cstdint>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "model_document.h"
#include "program_rig.h"
#include "ucode_builder.h"

namespace engine_test::special_registers_test {
namespace {

struct Build {
  const char* library;
  const char* series;
  const char* module;
};

const Build kBuilds[] = {{RV_MODEL_RV30_PATH, "RV30", "2416QXA"},
                         {RV_MODEL_RV50_PATH, "RV50", "2012QXA"}};

std::set<std::string> ReadOnly(const pugi::xml_document& hardware) {
  std::set<std::string> names;
  for (pugi::xml_node e : hardware.child("HARDWAREDEF").child("ReadOnlyElement").children()) {
    names.insert(e.name());
  }
  return names;
}

constexpr unsigned kSpecialElements = 256;
constexpr std::uint16_t kOnce = 1500;  // set after the first scan's marking

// Left unmarked: a marked constant scan time would hold every scan for
// seconds and end in the watchdog's stop.
bool Marked(const std::string& name) { return name != "SM8" && name != "SD33"; }

// The SM and SD numbers the engine changes while a program runs: the
// program marks every special relay and register once, in its first scan,
// and then lets the engine run scans and time pass.
std::set<std::string> WrittenByTheEngine(const Build& build, bool relay_mark,
                                         std::uint16_t register_mark) {
  ProgramRig rig(build.series, build.module);
  EXPECT_TRUE(rig.opened());
  UcodeBuilder b;
  b.LDI(Area::M16, kOnce);
  for (unsigned n = 0; n < kSpecialElements; ++n) {
    const auto number = static_cast<std::uint16_t>(n);
    if (Marked("SM" + std::to_string(n))) {
      if (relay_mark) {
        b.SET(Area::SM, number);
      } else {
        b.RST(Area::SM, number);
      }
    }
    if (Marked("SD" + std::to_string(n))) b.MOV(K(register_mark), SD(number));
  }
  b.SET(Area::M16, kOnce);
  EXPECT_TRUE(rig.load(b.FEND().block()));
  EXPECT_TRUE(rig.run(1));
  // Time passes: the clock relays and the real-time clock move on.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(rig.beforeNextCycle([&rig] { rig.ticks().advance(700); }));
  }
  std::set<std::string> written;
  for (unsigned n = 0; n < kSpecialElements; ++n) {
    if ((rig.elems().Get_SM(n) != 0) != relay_mark) written.insert("SM" + std::to_string(n));
    if (rig.elems().Get_SD(n) != register_mark) written.insert("SD" + std::to_string(n));
  }
  std::erase_if(written, [](const std::string& name) { return !Marked(name); });
  return written;
}

TEST(SpecialRegisters, WhatTheEngineWritesIsReadOnly) {
  for (const Build& build : kBuilds) {
    pugi::xml_document hardware;
    ASSERT_TRUE(LoadModelDocument(build.library, "ReadHardwareInfo", hardware)) << build.series;
    const std::set<std::string> read_only = ReadOnly(hardware);
    std::set<std::string> written = WrittenByTheEngine(build, true, 0x5A5A);
    written.merge(WrittenByTheEngine(build, false, 0xA5A5));
    // The probe sees the engine at work: the run flag, the clock relays,
    // the scan times and the real-time clock at least.
    for (const char* seen : {"SM0", "SM10", "SM11", "SD30", "SD100"}) {
      EXPECT_TRUE(written.count(seen)) << build.series << " " << seen;
    }
    for (const std::string& name : written) {
      EXPECT_TRUE(read_only.count(name)) << build.series << " " << name << " is the engine's";
    }
  }
}

TEST(SpecialRegisters, EveryRangeAdmitsTheValueTheEngineStartsWith) {
  for (const Build& build : kBuilds) {
    pugi::xml_document hardware;
    ASSERT_TRUE(LoadModelDocument(build.library, "ReadHardwareInfo", hardware)) << build.series;
    ProgramRig rig(build.series, build.module);
    ASSERT_TRUE(rig.opened());
    ASSERT_TRUE(rig.cycles(1));
    const pugi::xml_node ranges = hardware.child("HARDWAREDEF").child("SpecRegisterRange");
    int checked = 0;
    for (pugi::xml_node range : ranges.children()) {
      const std::string name = range.name();
      ASSERT_EQ(name.substr(0, 2), "SD");
      const unsigned n = static_cast<unsigned>(std::stoul(name.substr(2)));
      const long long low = range.child("LowBound").text().as_llong();
      const long long high = range.child("HighBound").text().as_llong();
      // A range beyond 16 bits is that of a 32-bit pair, high half first.
      const long long value =
          high > 0xFFFF
              ? (static_cast<long long>(rig.elems().Get_SD(n)) << 16) | rig.elems().Get_SD(n + 1)
              : rig.elems().Get_SD(n);
      // The timed-interrupt periods start at 0, "no period", until the
      // program sets one; a period it sets is at least 1 ms.
      if (value == 0 && n >= 66 && n <= 68) {
        EXPECT_EQ(low, 1) << name;
        continue;
      }
      EXPECT_GE(value, low) << build.series << " " << name;
      EXPECT_LE(value, high) << build.series << " " << name;
      ++checked;
    }
    // The pulse-output parameters SD84, SD85:SD86 and SD87.
    EXPECT_EQ(checked, 3) << build.series;
    EXPECT_TRUE(ranges.child("SD85")) << build.series;
    EXPECT_FALSE(ranges.child("SD86")) << build.series << ": the low half has no range of its own";
  }
}

}  // namespace
}  // namespace engine_test::special_registers_test

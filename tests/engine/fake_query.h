#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "mondrel/module_def_sondrik.h"

namespace engine_test {

// Element ranges of the shipped series, as the layout document lists them.
inline CSoftElemRangeMap Rv30Ranges() {
  return {{"X", {0, 127}},  {"Y", {0, 127}},  {"M", {0, 2047}}, {"LM", {0, 63}},
          {"SM", {0, 255}}, {"S", {0, 1023}}, {"T", {0, 255}},  {"C", {0, 255}},
          {"D", {0, 7999}}, {"Z", {0, 15}},   {"V", {0, 63}},   {"SD", {0, 255}}};
}

inline CSoftElemRangeMap Rv50Ranges() {
  return {{"X", {0, 255}},  {"Y", {0, 255}}, {"M", {0, 1999}}, {"LM", {0, 63}},
          {"SM", {0, 511}}, {"S", {0, 991}}, {"T", {0, 255}},  {"C", {0, 255}},
          {"D", {0, 7999}}, {"Z", {0, 15}},  {"V", {0, 63}},   {"SD", {0, 255}}};
}

// A query object for engine tests. It answers the two questions the engine
// asks (element ranges and model code) from series the test configures, and
// can be told to fail either of them. Every other operation fails. The test
// owns the object: Release() does not delete it. Operations are serialised
// like the real object's, since the engine asks from its worker thread.
class FakeQuery final : public IModuleDefSondrik {
 public:
  FakeQuery() = default;
  ~FakeQuery() = default;

  // A series with its ranges and model code; without a model code the
  // series is known but GetModuleID fails for it.
  void AddSeries(const std::string& series, CSoftElemRangeMap ranges,
                 std::optional<int> module_id) {
    std::lock_guard lock(mutex_);
    series_[series] = Series{std::move(ranges), module_id};
  }

  // RV30 (110), RV30W (112) and RV50 (201) as shipped.
  void AddShippedSeries() {
    AddSeries("RV30", Rv30Ranges(), 110);
    AddSeries("RV30W", Rv30Ranges(), 112);
    AddSeries("RV50", Rv50Ranges(), 201);
  }

  void FailRanges(bool fail) {
    std::lock_guard lock(mutex_);
    fail_ranges_ = fail;
  }

  void FailModuleID(bool fail) {
    std::lock_guard lock(mutex_);
    fail_module_id_ = fail;
  }

  bool Release() override { return true; }

  bool GetSoftElementRanges(const std::string& series, CSoftElemRangeMap* ranges) override {
    std::lock_guard lock(mutex_);
    const Series* found = Find(series);
    if (found == nullptr || fail_ranges_) return false;
    *ranges = found->ranges;
    return true;
  }

  bool GetModuleID(const std::string& series, int* module_id) override {
    std::lock_guard lock(mutex_);
    const Series* found = Find(series);
    if (found == nullptr || fail_module_id_ || !found->module_id) return false;
    *module_id = *found->module_id;
    return true;
  }

  bool GetSeriesNames(CStringList*) override { return false; }
  bool GetMainModuleNames(const std::string&, CStringList*) override { return false; }
  bool GetModulePictures(const std::string&, std::string*, std::string*, std::string*,
                         std::string*) override {
    return false;
  }
  bool GetExtensionPicture(const std::string&, std::string*) override { return false; }
  bool GetModuleIOPoints(const std::string&, const std::string&, bool, int*, int*) override {
    return false;
  }
  bool GetFlashSizes(const std::string&, int*, int*, int*, int*, int*, int*, int*) override {
    return false;
  }
  bool GetDisplayPositions(const std::string&, int*, int*, int*, int*, int*, int*, int*, int*,
                           int*) override {
    return false;
  }
  bool GetModuleSpecials(const std::string&, bool*, bool*) override { return false; }
  bool IsSpecialModule(const std::string&, const std::string&, bool*) override { return false; }
  bool GetExtendModuleNames(const std::string&, CStringList*, CStringList*) override {
    return false;
  }
  bool GetMaxExtendModules(const std::string&, int*) override { return false; }
  bool IsSoftElementAddrValid(const std::string&, const std::string&, std::uint16_t) override {
    return false;
  }
  bool ModuleExists(const std::string&, const std::string&, bool) override { return false; }

 private:
  struct Series {
    CSoftElemRangeMap ranges;
    std::optional<int> module_id;
  };

  const Series* Find(const std::string& series) const {
    const auto found = series_.find(series);
    return found == series_.end() ? nullptr : &found->second;
  }

  mutable std::mutex mutex_;
  std::map<std::string, Series> series_;
  bool fail_ranges_ = false;
  bool fail_module_id_ = false;
};

}  // namespace engine_test

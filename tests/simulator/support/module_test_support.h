/*
 * Test support for the module pictures. shippedQuery loads the layout library from the program's
 * directory once. OverridingQuery wraps that object: it answers input/output points, the special
 * flag and the extension-slot maximum from its own settings, and forwards everything else.
 * TestServices hands the query and a series to the modules and records their input interrupts.
 * PictureFixture::SetUp wraps the shipped query, adds six module names, points the services at the
 * wrapper and shows a view in which tests look up controls by number.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/simulator_services.h"
#include "message_service.h"
#include "mondrel/module_def_sondrik.h"
#include "platform/dynamic_library.h"

namespace picture_test {

// The query object over the shipped layout library, made once.
inline IModuleDefSondrik* shippedQuery() {
  // The lambda runs only on the first call, so every test in the process shares one object, and a
  // null result is kept rather than retried.
  static IModuleDefSondrik* query = [] {
    const std::string path = platform::programDirectory() + "/libSkelda.so";
    return CSondrikCreater().CreateModuleDefSondrik(path.c_str());
  }();
  return query;
}

// The shipped query object, with extra modules that no series ships (odd
// point counts, a special module) answered from a table, and optionally
// another slot maximum for extension modules (a number, or a failing
// query).
class OverridingQuery final : public IModuleDefSondrik {
 public:
  struct Module {
    int inputs;
    int outputs;
    bool special;
  };
  // inner_ is a reference, so the wrapped object must outlive this one; the fixture wraps the
  // process-wide static.
  explicit OverridingQuery(IModuleDefSondrik& inner) : inner_(inner) {}
  void add(const std::string& module, Module definition) { modules_[module] = definition; }
  void setMaxExtendModules(std::optional<int> maximum) { maximum_ = maximum; }

  // Nothing is freed here: the fixture's unique_ptr owns this object, and the wrapped query is not
  // released through it.
  bool Release() override { return true; }
  bool GetSeriesNames(CStringList* names) override { return inner_.GetSeriesNames(names); }
  bool GetMainModuleNames(const std::string& s, CStringList* n) override {
    return inner_.GetMainModuleNames(s, n);
  }
  bool GetModulePictures(const std::string& s, std::string* a, std::string* b, std::string* c,
                         std::string* d) override {
    return inner_.GetModulePictures(s, a, b, c, d);
  }
  bool GetExtensionPicture(const std::string& s, std::string* e) override {
    return inner_.GetExtensionPicture(s, e);
  }
  bool GetModuleIOPoints(const std::string& s, const std::string& m, bool is_main, int* in,
                         int* out) override {
    // The table is keyed by module name alone, so an added name answers for every series and for
    // main and extension lookups alike; 0904T gives 9 inputs and 4 outputs.
    if (auto it = modules_.find(m); it != modules_.end()) {
      *in = it->second.inputs;
      *out = it->second.outputs;
      return true;
    }
    return inner_.GetModuleIOPoints(s, m, is_main, in, out);
  }
  bool GetFlashSizes(const std::string& s, int* a, int* b, int* c, int* d, int* e, int* f,
                     int* g) override {
    return inner_.GetFlashSizes(s, a, b, c, d, e, f, g);
  }
  bool GetDisplayPositions(const std::string& s, int* a, int* b, int* c, int* d, int* e, int* f,
                           int* g, int* h, int* i) override {
    return inner_.GetDisplayPositions(s, a, b, c, d, e, f, g, h, i);
  }
  bool GetModuleSpecials(const std::string& s, bool* batt, bool* single) override {
    return inner_.GetModuleSpecials(s, batt, single);
  }
  bool IsSpecialModule(const std::string& s, const std::string& m, bool* special) override {
    if (auto it = modules_.find(m); it != modules_.end()) {
      *special = it->second.special;
      return true;
    }
    return inner_.IsSpecialModule(s, m, special);
  }
  bool GetExtendModuleNames(const std::string& s, CStringList* a, CStringList* b) override {
    return inner_.GetExtendModuleNames(s, a, b);
  }
  bool GetMaxExtendModules(const std::string& s, int* n) override {
    // There are three states: unset forwards the call, set to an empty inner value fails without
    // writing *n, and set to a number writes that number.
    if (!maximum_) return inner_.GetMaxExtendModules(s, n);
    // This checks whether the inner optional holds a value, not what the value is, so
    // setMaxExtendModules(0) answers 0 with success.
    if (!*maximum_) return false;
    *n = **maximum_;
    return true;
  }
  bool GetSoftElementRanges(const std::string& s, CSoftElemRangeMap* r) override {
    return inner_.GetSoftElementRanges(s, r);
  }
  bool IsSoftElementAddrValid(const std::string& s, const std::string& e,
                              std::uint16_t a) override {
    return inner_.IsSoftElementAddrValid(s, e, a);
  }
  bool ModuleExists(const std::string& s, const std::string& m, bool is_main) override {
    return inner_.ModuleExists(s, m, is_main);
  }
  bool GetModuleID(const std::string& s, int* id) override { return inner_.GetModuleID(s, id); }

 private:
  IModuleDefSondrik& inner_;
  std::map<std::string, Module> modules_;
  // Unset: the shipped maximum. Set to nullopt: the query fails.
  std::optional<std::optional<int>> maximum_;
};

// The application's side as the modules see it, recording the engine's
// input interrupts.
class TestServices : public SimulatorServices {
 public:
  IModuleDefSondrik* GetSondrik() override { return query; }
  std::string GetSeries() override { return series; }
  bool HasEngine() override { return engine; }
  // Each call appends one pair in arrival order, and nothing here clears the list.
  void Input_Intr(unsigned short input, int level) override {
    interrupts.emplace_back(input, level);
  }

  IModuleDefSondrik* query = nullptr;
  std::string series;
  bool engine = false;
  std::vector<std::pair<unsigned short, int>> interrupts;
};

// A fixture with the shipped query (plus odd modules), recorded messages and
// a shown view to host the pictures.
class PictureFixture : public ::testing::Test {
 protected:
  // On failure ASSERT_NE returns from SetUp, which leaves query_ null and the services without a
  // query.
  void SetUp() override {
    ASSERT_NE(shippedQuery(), nullptr);
    query_ = std::make_unique<OverridingQuery>(*shippedQuery());
    query_->add("0808T", {8, 8, false});
    query_->add("0904T", {9, 4, false});
    query_->add("0404T", {4, 4, false});
    query_->add("0816T", {8, 16, false});
    query_->add("2400T", {24, 0, false});
    query_->add("AD4T", {0, 0, true});
    services_.query = query_.get();
    view_.resize(1800, 400);
    view_.show();
  }

  // Deletes what DestroyWindows handed to the event loop.
  static void flushDeletes() {
    // Objects handed to deleteLater are deleted when control returns to an event loop, and a test
    // body runs in none, so those events are sent here directly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  template <typename T>
  T* control(int id) const {
    // Controls are found by object name, which is the decimal id, among the view's direct children
    // only; a missing name or another type gives null.
    return view_.findChild<T*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }

  // Members are built in declaration order, so each recorder exists before its scope installs it.
  // They are destroyed in reverse, so the scope ends before its recorder goes.
  RecordingMessageService messages_;
  ScopedMessageService scoped_messages_{messages_};
  TestServices services_;
  ScopedSimulatorServices scoped_services_{services_};
  std::unique_ptr<OverridingQuery> query_;
  QWidget view_;
};

}  // namespace picture_test

#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "host/extend_module_state.h"
#include "module_picture.h"
#include "plc_module.h"

// One position in the row of extension modules: an I/O module with its
// switches, a special module, or a free slot drawn as an empty box.
class CExtendModule : public CPlcModule {
 public:
  CExtendModule(std::string series, std::string name) : core_(std::move(series), std::move(name)) {}
  // A module whose state is loaded already.
  explicit CExtendModule(ExtendModuleState core) : core_(std::move(core)) {}
  ~CExtendModule() override;

  bool Load() override;
  bool DrawBackground(QPainter& painter) override;
  bool DrawIo(QPainter& painter) override;
  bool DrawStatus(QPainter& painter) override;
  bool OnCommand(int id) override;
  // `index` is the position in the row, 1 for the first extension module;
  // it chooses the switch ids. A module whose ids would leave the range
  // the view routes (or that has more than 16 inputs) is refused.
  bool Create(QWidget* view, int x, int y, int index) override;
  void DestroyWindows() override;

  void CopyInputs(stInputData* in) { core_.CopyInputs(*in); }
  void CopyOutputs(stOutputData* out);

  int GetKind() const { return core_.GetKind(); }
  PlcModuleState& state() override { return core_; }
  ExtendModuleState& core() { return core_; }
  const ExtendModuleState& core() const { return core_; }

 private:
  ExtendModuleState core_;
  std::vector<QPointer<SwitchButton>> switches_;
};

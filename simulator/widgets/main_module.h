#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <array>
#include <string>
#include <vector>

#include "host/main_module_state.h"
#include "module_picture.h"
#include "plc_module.h"

// The main (CPU) module: its picture composed of the left, system-state,
// repeated I/O-lamp and right parts, the input switches above it, the two
// potentiometers at its left and the hidden speed sliders of the
// high-speed inputs X0..X5.
class CMainModule : public CPlcModule {
 public:
  CMainModule(std::string series, std::string name) : core_(std::move(series), std::move(name)) {}
  // A module whose state is loaded already.
  explicit CMainModule(MainModuleState core) : core_(std::move(core)) {}
  ~CMainModule() override;

  bool Load() override;
  bool DrawBackground(QPainter& painter) override;
  bool DrawIo(QPainter& painter) override;
  bool DrawStatus(QPainter& painter) override;
  bool OnVScroll(QSlider* bar) override;
  bool OnHScroll(QSlider*) override { return false; }
  bool OnCommand(int id) override;
  // `index` is not used: the main module always has index 0.
  bool Create(QWidget* view, int x, int y, int index) override;
  void DestroyWindows() override;

  // The scan exchange (user-interface thread, inside the engine's input and
  // output messages). `last_scan_ms` is the previous scan's time.
  void CopyInputs(stInputData* in, std::uint32_t last_scan_ms) {
    core_.CopyInputs(*in, last_scan_ms);
  }
  void CopyOutputs(stOutputData* out);

  // Runs the high-speed input dialog and applies its choice.
  void EditHighSpeedInputs();
  // Applies a choice of high-speed inputs X0..X5, as the dialog's OK does.
  void SetHighSpeedInputs(const std::array<bool, MainModuleState::kHighSpeedInputs>& flags);
  bool IsHighSpeedActive() const { return core_.IsHighSpeedActive(); }
  void FlashStep();
  bool GetSliderTip(int id, std::string* text) const;

  PlcModuleState& state() override { return core_; }
  MainModuleState& core() { return core_; }
  const MainModuleState& core() const { return core_; }

 private:
  void destroyControls();
  void createPotentiometers(const MainModuleLayout& layout);
  void createSwitches(const MainModuleLayout& layout);
  QImage composePicture(const MainModuleLayout& layout) const;

  MainModuleState core_;
  std::array<QPointer<QSlider>, 2> pot_sliders_;
  std::array<QPointer<QLineEdit>, 2> pot_boxes_;
  std::array<QPointer<QLabel>, 2> pot_labels_;
  QPointer<QGroupBox> pot_group_;
  std::vector<QPointer<SwitchButton>> switches_;
  std::array<QPointer<QSlider>, MainModuleState::kHighSpeedInputs> hs_sliders_;
};

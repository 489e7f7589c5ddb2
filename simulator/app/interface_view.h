#pragma once

#include <QScrollArea>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

class CExtendModule;
class CMainModule;
class CPlcModule;
class QSlider;
class IModuleDefSondrik;
class InterfaceCanvas;

// What the interface view needs of the window that owns the modules.
class InterfaceViewFrame {
 public:
  virtual ~InterfaceViewFrame() = default;
  // The run state the frame shows; module changes only in STOP (0).
  virtual std::uint8_t runStateShown() const = 0;
  virtual std::string series() const = 0;
  virtual IModuleDefSondrik* query() const = 0;
  // The main module and the extension modules in row order; the objects
  // stay the frame's.
  virtual void CopyModuleList(CMainModule*& main, std::vector<CExtendModule*>& list) const = 0;
  // After a module change. kReplaceMain: `main` becomes the frame's main
  // module; kReplaceExtensions: `list` becomes the frame's row. The frame
  // takes ownership of every module it did not own yet and deletes those
  // it owned that are no longer named. It records the names in the project
  // and places the modules in the exchange records again.
  static constexpr unsigned kReplaceMain = 1;
  static constexpr unsigned kReplaceExtensions = 2;
  virtual void ReplaceModules(CMainModule* main, const std::vector<CExtendModule*>& list,
                              unsigned flags) = 0;
};

// The controller picture's view: the module pictures in a row on the grey
// background (main module at (10,50), each next one 3 px to its right),
// scrolled as one canvas. It routes the modules' switches and sliders,
// runs the 300 ms flash timer of the high-speed inputs and changes a module
// on a double-click while the controller is stopped.
class CInterfaceView : public QScrollArea {
 public:
  static constexpr int kFirstModuleX = 10;
  static constexpr int kModuleY = 50;
  static constexpr int kModuleGap = 3;
  static constexpr int kFlashIntervalMs = 300;
  // The scroll range: the modules with their gaps plus kScrollMarginX wide,
  // the tallest module plus kScrollMarginY high.
  static constexpr int kScrollMarginX = 15;
  static constexpr int kScrollMarginY = 55;

  explicit CInterfaceView(InterfaceViewFrame& frame, QWidget* parent = nullptr);
  ~CInterfaceView() override;

  // Creates the module pictures (the first update).
  void OnInitialUpdate();
  // The canvas (the scroll range) follows the row of modules.
  void UpdateScrollSizes();

  // The module traffic, as the pictures send it.
  void OnSwitchCommand(int id);
  void OnSliderMoved(QSlider* slider);
  void OnModuleChange(CPlcModule* module);
  void OnFlashTimerStart();

  QWidget* canvas() const;
  bool flashTimerActive() const { return flash_timer_.isActive(); }
  CMainModule* mainModule() const { return main_; }
  const std::vector<CExtendModule*>& extensionModules() const { return extensions_; }
  // x of the extension module at `position` (0-based) by the layout rule.
  int extensionX(std::size_t position) const;

 private:
  void changeMainModule();
  void changeExtensionModule(std::size_t position);
  void alignFlashTimer();
  void placeExtensions(std::size_t from);

  InterfaceViewFrame& frame_;
  InterfaceCanvas* canvas_;
  QTimer flash_timer_;
  CMainModule* main_ = nullptr;
  std::vector<CExtendModule*> extensions_;
};

#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "host/module_geometry.h"
#include "host/plc_module_state.h"

class CModulePicture;
class CPlcModule;
class QPainter;
class QSlider;

// What the interface view offers the module pictures it hosts. A view that
// derives from this interface gets the modules' traffic: switch clicks,
// slider moves, the module change of a double-click and the flash-timer
// start. On a view that does not, each module handles its own controls.
class ModuleViewHost {
 public:
  virtual ~ModuleViewHost() = default;
  // A switch with control id `id` was clicked; the view offers it to its
  // modules' OnCommand.
  virtual void OnSwitchCommand(int id) = 0;
  // A slider moved; the view offers it to its modules' OnVScroll.
  virtual void OnSliderMoved(QSlider* slider) = 0;
  // The user double-clicked `module`'s picture. Always called from the
  // event queue, never inside the picture's own event handler, so the view
  // may replace and delete the module. `module` is an identity: the view
  // checks that it still holds that module before using it.
  virtual void OnModuleChange(CPlcModule* module) = 0;
  // A high-speed input became active; the view starts its flash timer.
  virtual void OnFlashTimerStart() = 0;
};

// One module of the controller picture. The object keeps its state (see
// PlcModuleState) for the project's lifetime; its windows exist only
// between Create and DestroyWindows. The scan exchange works either way.
class CPlcModule {
 public:
  virtual ~CPlcModule();
  CPlcModule(const CPlcModule&) = delete;
  CPlcModule& operator=(const CPlcModule&) = delete;

  virtual bool Load() { return true; }
  virtual bool DrawBackground(QPainter& /*painter*/) { return true; }
  virtual bool DrawIo(QPainter& /*painter*/) { return true; }
  virtual bool DrawStatus(QPainter& /*painter*/) { return true; }
  virtual bool OnVScroll(QSlider* /*bar*/) { return false; }
  virtual bool OnHScroll(QSlider* /*bar*/) { return false; }
  virtual bool OnCommand(int /*id*/) { return false; }
  virtual bool Create(QWidget* view, int x, int y, int index);
  // Asks the view for a module change, through the event queue.
  virtual void OnDoubleClick();
  // Removes the windows; the module keeps its state. Widgets are deleted
  // later by the event loop, so this is safe inside their own handlers.
  virtual void DestroyWindows();

  // Repaints the whole picture.
  void Invalidate();
  // Requests a repaint of the picture when it exists, at the screen's pace
  // (the scans' outputs changed).
  void requestRepaint();

  virtual PlcModuleState& state() = 0;
  const PlcModuleState& state() const { return const_cast<CPlcModule*>(this)->state(); }

  QWidget* view() const { return view_; }
  CModulePicture* picture() const { return picture_; }
  const ModuleRect& lampRect() const { return lamp_rect_; }
  int totalWidth() const { return total_width_; }
  int totalHeight() const { return total_height_; }
  const QImage& image() const { return image_; }

 protected:
  CPlcModule() = default;

  // The view's host interface, or null on a plain widget.
  ModuleViewHost* host() const;
  // A switch click: to the view when it hosts modules, else to OnCommand.
  void routeSwitch(int id);
  // A slider move: to the view when it hosts modules, else to OnVScroll.
  void routeSlider(QSlider* slider);
  // Creates the picture window at `rect` (view coordinates).
  void createPicture(const ModuleRect& rect);
  // Hides `widget` and hands it to the event loop for deletion.
  static void retire(QWidget* widget);

  QPointer<QWidget> view_;
  QPointer<CModulePicture> picture_;
  ModuleRect lamp_rect_;
  int total_width_ = 0;
  int total_height_ = 0;
  QImage image_;
};

// Shows the wait cursor while it lives.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Drawing helpers shared by the module pictures.
namespace module_drawing {
// Lamp and label fonts (pixel sizes 9 and 12 bold).
QFont lampFont();
QFont nameFont();
// A lamp: an ellipse with a thin black outline, filled with `rgb`.
void drawLamp(QPainter& painter, const ModuleRect& lamp, std::uint32_t rgb);
// Text centred on x with its top at y.
void drawCentredText(QPainter& painter, ModulePoint at, const QString& text);
// A label of the picture, across or (vertical) running down from its spot.
void drawLabel(QPainter& painter, const TextSpot& label);
// The module name in the name font, centred on x with its top at y; a name
// wider than `field_width` is written smaller until it fits.
void drawName(QPainter& painter, ModulePoint at, const QString& name, int field_width);
}  // namespace module_drawing

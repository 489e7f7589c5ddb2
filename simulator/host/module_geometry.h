#pragma once

// Plain geometry for the module pictures, in pixels. Rectangles are
// half-open like the view's: right and bottom are one past the last pixel.
struct ModulePoint {
  int x = 0;
  int y = 0;
  bool operator==(const ModulePoint&) const = default;
};

struct ModuleSize {
  int width = 0;
  int height = 0;
  bool operator==(const ModuleSize&) const = default;
};

struct ModuleRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  ModuleRect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  bool contains(const ModuleRect& r) const {
    return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
  }
  bool intersects(const ModuleRect& r) const {
    return r.left < right && left < r.right && r.top < bottom && top < r.bottom;
  }
  bool operator==(const ModuleRect&) const = default;
};

inline ModuleRect rectAt(int x, int y, ModuleSize size) {
  return {x, y, x + size.width, y + size.height};
}

// One lamp of a picture: its ellipse and where its number (or label) is
// written, centred horizontally with its top at `text_at.y`.
struct LampSpot {
  ModuleRect lamp;
  ModulePoint text_at;
  int point = 0;  // index of the point within its kind (input or output)
};

// A text written centred horizontally with its top edge at `at.y`. A
// vertical text runs downwards from `at.y`, its line centred on `at.x`.
struct TextSpot {
  ModulePoint at;
  const char* text = "";
  bool vertical = false;
};

// Control ids of the module controls on the interface view.
namespace module_ids {
inline constexpr int kPotSlider = 64000;     // + 0 and + 1
inline constexpr int kPotBox = 64005;        // + 0 and + 1
inline constexpr int kSpeedSlider = 64100;   // + 0 .. + 5 for X0..X5
inline constexpr int kMainSwitch = 65000;    // + input index
inline constexpr int kExtendSwitch = 65240;  // + 16 x position + input index
inline constexpr int kSwitchesPerExtension = 16;
inline constexpr int kFirstRoutedSwitch = 65000;  // the view routes 65000..65512
inline constexpr int kLastRoutedSwitch = 65512;
// The main module's ids end where the first extension module's begin.
inline constexpr int kMaxMainSwitches = kExtendSwitch + kSwitchesPerExtension - kMainSwitch;
inline constexpr int kMaxExtensionIndex =
    (kLastRoutedSwitch - kExtendSwitch - (kSwitchesPerExtension - 1)) / kSwitchesPerExtension;
inline constexpr int kPictureId = 0xFFFF;
}  // namespace module_ids

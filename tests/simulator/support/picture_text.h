#pragma once

#include <string>
#include <string_view>

#include "host/module_geometry.h"

// The room the small texts of the module pictures take (lamp numbers, "IN",
// "OUT", status-lamp labels), known without a font at hand, so that a test
// of the Qt-free geometry can check that it keeps them apart from each other
// and from the lamps. The widths are upper bounds of what the pictures'
// 9-pixel lamp font writes; a widget test holds the font to them.
namespace picture_text {

// One line of the lamp font: how wide a vertical text's line is.
inline constexpr int kLampTextHeight = 11;
// Where the ink of capitals and digits falls below the top of a text
// written across (the line's leading and descent stay clear).
inline constexpr int kLampInkTop = 1;
inline constexpr int kLampInkBottom = 10;

// Upper bound of the width of `text` in the lamp font.
int lampTextWidth(std::string_view text);

// Where `spot`'s text falls: centred on `at.x`, from `at.y` down (the ink
// of a text written across, the whole line of a vertical one).
ModuleRect lampTextBox(const TextSpot& spot);

// A lamp's number: the point's index in octal.
std::string lampNumber(int point);

// Where a lamp's number falls.
ModuleRect lampNumberBox(const LampSpot& spot);

}  // namespace picture_text

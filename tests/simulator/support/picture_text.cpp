/*
 * Bounds lamp-font text by summing fixed per-character widths, then turns text spots and lamp
 * numbers into rectangles built from those widths.
 */
#include "picture_text.h"

namespace picture_text {

namespace {

// Advance of one character in the lamp font, rounded up; the font's widest
// capitals take 7 pixels, "W" 8.
int charWidth(char c) {
  switch (c) {
    case 'I':
    case 'J':
    case '/':
    case '-':
      return 3;
    case 'W':
      return 8;
    default:
      return (c >= '0' && c <= '9') ? 6 : 7;
  }
}

}  // namespace

int lampTextWidth(std::string_view text) {
  int width = 0;
  for (char c : text) width += charWidth(c);
  return width;
}

ModuleRect lampTextBox(const TextSpot& spot) {
  const int length = lampTextWidth(spot.text);
  if (spot.vertical) {
    // A vertical text is one line wide, centred on at.x, and runs down by its width.
    const int left = spot.at.x - kLampTextHeight / 2;
    return {left, spot.at.y, left + kLampTextHeight, spot.at.y + length};
  }
  // Half the width, rounded up, goes to the left: "OUT" is 21 wide and spans at.x - 11 to at.x +
  // 10.
  const int left = spot.at.x - (length + 1) / 2;
  return {left, spot.at.y + kLampInkTop, left + length, spot.at.y + kLampInkBottom};
}

std::string lampNumber(int point) {
  if (point <= 0) return "0";
  std::string digits;
  // Octal digits are prepended lowest first, so 15 gives "17" and 8 gives "10"; zero and negative
  // points return "0" above.
  for (unsigned v = static_cast<unsigned>(point); v != 0; v /= 8) {
    digits.insert(digits.begin(), static_cast<char>('0' + v % 8));
  }
  return digits;
}

ModuleRect lampNumberBox(const LampSpot& spot) {
  const std::string number = lampNumber(spot.point);
  return lampTextBox({spot.text_at, number.c_str()});
}

}  // namespace picture_text

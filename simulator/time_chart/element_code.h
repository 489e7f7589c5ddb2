#pragma once

#include <cstdint>
#include <string>

// Element codes name one bit element of the controller in 32 bits: the
// element type in bits 16..31 and the element number in bits 0..15
// (X 1, Y 2, M 4, SM 8, T 16, C 32, S 64). The time chart, the monitored
// element list and the project file all use them. X and Y numbers are the
// element's position in its area, but users write and read them in octal:
// X17 is element 15 (code 0x1000F).

inline constexpr std::uint32_t kFirstElementCode = 0x10000;
inline constexpr std::uint32_t kLastElementCode = 0x40FFFF;

// Name and address as the user typed them to a code. The name is compared
// without regard to case; an X or Y address is read as octal digits written
// in decimal (17 is X17, element 15). False, code untouched, for an unknown
// name or an X/Y address holding the digit 8 or 9 (that is no element).
bool ElemToCode(const std::string& name, std::uint16_t address, std::uint32_t* code);

// A code to its element name ("X", "SM", ...) and the number as the user
// reads it (octal digits for X and Y, so element 15 gives 17). False for a
// code whose type is not one of the seven. The printable number of an X/Y
// element can exceed 16 bits (element 0xFFFF prints as 177777), so it is
// handed out whole.
bool CodeToElem(std::uint32_t code, std::string* name, std::uint32_t* number);

// A code to the time chart's label, such as "X10", "Y0", "M100".
bool CodeToLabel(std::uint32_t code, std::string* text);

// True when `code` names an element (for codes read from files).
bool IsValidElementCode(std::uint32_t code);

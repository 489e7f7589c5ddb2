#pragma once

#include <array>
#include <cstdint>

class CPLCElems;

// One element area as the interpreter addresses it: where it starts and how
// many elements it holds. Every number taken from a program is compared with
// `size` before `data` is touched.
template <typename T>
struct AreaView {
  T* data = nullptr;
  std::uint32_t size = 0;

  bool holds(std::uint32_t n) const { return n < size; }
};

// The element memory as the interpreter sees it while a program runs. The
// areas keep their size once the engine is initialised, so a snapshot taken
// before a scan stays valid for the whole scan; it spares every instruction
// the checks of the element accessors, which the interpreter makes itself.
struct ElemAreas {
  AreaView<unsigned char> x, y, m, sm, s, t, c;
  AreaView<char> lm;  // all eight call levels, 64 per level
  AreaView<unsigned short> d, sd, z, v, cv16, tv;
  AreaView<unsigned int> cv32, hcd32;

  // The area of each basic code's low nibble (1-E), already offset to the
  // first element the nibble addresses (M256 for 9, SM256 for E, ...).
  std::array<AreaView<unsigned char>, 16> basic{};

  // SM20-SM22, cleared after every instruction that completes; null when
  // the SM area is too small to hold them.
  unsigned char* run_error_relays = nullptr;

  static ElemAreas of(CPLCElems& elems);
};

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class IModuleDefSondrik;

// The element memory of one simulated controller: every bit and word a
// program can address, sized once from the series' element ranges. Bits are
// kept one per byte (0 or 1). Every accessor checks the element number
// against its area: a read outside gives 0 and a write outside is refused
// (returns 0), so no number from a program, a frame or a file can reach
// memory outside the areas. The accessors are inline because the interpreter
// calls them for nearly every operand.
class CPLCElems {
 public:
  static constexpr unsigned kLevels = 8;           // call levels of LM and V
  static constexpr unsigned kLocalsPerLevel = 64;  // LM and V elements per level
  static constexpr unsigned kTimers = 256;         // TV: T0-T255
  static constexpr unsigned kClockSources = 5;     // become SM10-SM14

  // The counters by number: the 16-bit ones, the 32-bit ones, then the
  // high-speed ones, each kind with a value area of its own.
  static constexpr unsigned kCounters16 = 200;        // C0-C199
  static constexpr unsigned kCounters32 = 36;         // C200-C235
  static constexpr unsigned kHighSpeedCounters = 20;  // C236-C255
  static constexpr unsigned kFirstCounter32 = kCounters16;
  static constexpr unsigned kFirstHighSpeedCounter = kFirstCounter32 + kCounters32;
  static constexpr unsigned kCounters = kFirstHighSpeedCounter + kHighSpeedCounters;

  CPLCElems();
  virtual ~CPLCElems();
  CPLCElems(const CPLCElems&) = delete;
  CPLCElems& operator=(const CPLCElems&) = delete;

  // Sizes the areas from the query object's ranges for `series`. Called once,
  // before the worker starts; the query object is borrowed.
  void init(const std::string& series, IModuleDefSondrik* query);

  int X_RANG() const { return area_size(x_); }
  int Y_RANG() const { return area_size(y_); }
  int M_RANG() const { return area_size(m_); }
  int SM_RANG() const { return area_size(sm_); }
  int S_RANG() const { return area_size(s_); }
  int T_RANG() const { return area_size(t_); }
  int C_RANG() const { return area_size(c_); }
  int Z_RANG() const { return area_size(z_); }
  int D_RANG() const { return area_size(d_); }
  int SD_RANG() const { return area_size(sd_); }

  unsigned char Get_X(unsigned n) const { return get_checked(x_, n); }
  unsigned char Get_Y(unsigned n) const { return get_checked(y_, n); }
  unsigned char Get_M(unsigned n) const { return get_checked(m_, n); }
  unsigned char Get_SM(unsigned n) const { return get_checked(sm_, n); }
  unsigned char Get_C(unsigned n) const { return get_checked(c_, n); }
  unsigned char Get_T(unsigned n) const { return get_checked(t_, n); }
  unsigned char Get_S(unsigned n) const { return get_checked(s_, n); }
  char Get_LM(unsigned char level, unsigned n) const {
    return get_checked(lm_, local_index(level, n));
  }
  unsigned short Get_SD(unsigned n) const { return get_checked(sd_, n); }
  unsigned short Get_Z(unsigned n) const { return get_checked(z_, n); }
  unsigned short Get_D(unsigned n) const { return get_checked(d_, n); }
  unsigned short Get_V(unsigned char level, unsigned n) const {
    return get_checked(v_, local_index(level, n));
  }
  unsigned short Get_C_CV16(unsigned n) const { return get_checked(c_cv16_, n); }
  // index = counter - kFirstCounter32
  unsigned int Get_C_CV32(unsigned index) const { return get_checked(c_cv32_, index); }
  // index = counter - kFirstHighSpeedCounter
  unsigned int Get_C_HCD32(unsigned index) const { return get_checked(c_hcd32_, index); }
  unsigned short Get_TV(unsigned n) const { return get_checked(tv_, n); }

  // Each returns 1 when stored, 0 when the number lies outside the area.
  int Set_X(unsigned n, unsigned char value) { return set_checked(x_, n, value); }
  int Set_Y(unsigned n, unsigned char value) { return set_checked(y_, n, value); }
  int Set_M(unsigned n, unsigned char value) { return set_checked(m_, n, value); }
  int Set_SM(unsigned n, unsigned char value) { return set_checked(sm_, n, value); }
  int Set_C(unsigned n, unsigned char value) { return set_checked(c_, n, value); }
  int Set_T(unsigned n, unsigned char value) { return set_checked(t_, n, value); }
  int Set_S(unsigned n, unsigned char value) { return set_checked(s_, n, value); }
  int Set_LM(unsigned char level, unsigned n, char value) {
    return set_checked(lm_, local_index(level, n), value);
  }
  int Set_SD(unsigned n, unsigned short value) { return set_checked(sd_, n, value); }
  int Set_Z(unsigned n, unsigned short value) { return set_checked(z_, n, value); }
  int Set_D(unsigned n, unsigned short value) { return set_checked(d_, n, value); }
  int Set_V(unsigned char level, unsigned n, unsigned short value) {
    return set_checked(v_, local_index(level, n), value);
  }
  int Set_C_CV16(unsigned n, unsigned short value) { return set_checked(c_cv16_, n, value); }
  int Set_C_CV32(unsigned index, unsigned int value) { return set_checked(c_cv32_, index, value); }
  int Set_C_HCD32(unsigned index, unsigned int value) {
    return set_checked(c_hcd32_, index, value);
  }
  int Set_TV(unsigned n, unsigned short value) { return set_checked(tv_, n, value); }

  // The host's images, once a scan. The input image holds the points of the
  // host's modules, one byte each: X takes them in order (as many as the
  // area has), and every X past them reads 0, as an input that no module
  // wires. The output image gets Y in order, as many as both hold.
  void Load_X_image(const std::vector<unsigned char>& image);
  void Store_Y_image(std::vector<unsigned char>& image) const;

  // Clock sources: written by the 1 ms tick (timer thread) and the task pass,
  // copied into SM10-SM14 by the worker. Each byte is a clock level on its
  // own and publishes nothing else, so relaxed order is enough.
  unsigned char Get_clk_src(unsigned index) const {
    return index < kClockSources ? clk_src_[index].load(std::memory_order_relaxed) : 0;
  }
  void Set_clk_src(unsigned index, unsigned char value) {
    if (index < kClockSources) clk_src_[index].store(value, std::memory_order_relaxed);
  }

  void x_y_ini();        // clears X and Y
  void element_ini();    // clears M, S, C, T and their values, D, LM, V, Z
  void sm_sd_initial();  // power-on SM, SD and clock sources; asks the query object for SD0
  void clr_lm();         // clears LM of call level 0
  void g_Z_initial();    // clears Z

  void PwrDnDataBak() {}  // exported, empty: the engine saves the retained ranges as it stops

 private:
  // The interpreter's view of the areas, which checks numbers itself.
  friend struct ElemAreas;

  static constexpr std::size_t kLocals = kLevels * kLocalsPerLevel;

  template <typename Area>
  static int area_size(const Area& area) {
    return static_cast<int>(area.size());
  }
  template <typename Area>
  static typename Area::value_type get_checked(const Area& area, std::size_t n) {
    return n < area.size() ? area[n] : typename Area::value_type{};
  }
  template <typename Area>
  static int set_checked(Area& area, std::size_t n, typename Area::value_type value) {
    if (n >= area.size()) return 0;
    area[n] = value;
    return 1;
  }
  // A level or number out of range maps past the end of LM and V, where the
  // checked access refuses it.
  static constexpr std::size_t local_index(unsigned level, unsigned n) {
    return level < kLevels && n < kLocalsPerLevel ? level * kLocalsPerLevel + n : kLocals;
  }

  int model_code() const;
  void clear_sd(unsigned first, unsigned last);

  IModuleDefSondrik* query_ = nullptr;
  std::string series_;
  std::array<std::atomic<unsigned char>, kClockSources> clk_src_{};
  std::vector<unsigned char> x_, y_, m_, sm_, c_, t_, s_;
  std::vector<unsigned int> c_cv32_, c_hcd32_;
  std::vector<char> lm_;
  std::vector<unsigned short> sd_, v_, z_, d_, c_cv16_;
  std::array<unsigned short, kTimers> tv_{};
};

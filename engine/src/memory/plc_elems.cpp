#include "tarvex/plc_elems.h"

#include <algorithm>
#include <limits>
#include <span>

#include "image/model_family.h"
#include "mondrel/module_def_sondrik.h"
#include "tarvex/special_elements.h"

namespace {

using namespace special_elements;

// Fixed words the controller reports in SD1 and SD2.
constexpr unsigned short kSd1Value = 102;
constexpr unsigned short kSd2Value = 12;

constexpr unsigned kToAreaEnd = std::numeric_limits<unsigned>::max();

struct SdRange {
  unsigned first;
  unsigned last;
};

// SD registers each model clears at initialisation; everything else (the
// host's I/O sizes, the real-time clock, the pulse-output defaults of the
// RV30 family and the RV50's own settings) keeps its value.
constexpr SdRange kRv30FamilyCleared[] = {{3, 6},   {20, 24}, {27, 49},
                                          {56, 83}, {88, 99}, {108, kToAreaEnd}};
constexpr SdRange kModel20Cleared[] = {{5, 6}, {20, 24}, {27, 49}, {56, 99}, {108, 254}};
constexpr SdRange kRv50Cleared[] = {{5, 6},     {20, 24},   {27, 49},   {56, 99},  {108, 201},
                                    {206, 206}, {210, 211}, {216, 216}, {220, 254}};

std::span<const SdRange> sd_cleared_at_init(int code) {
  switch (model_family(static_cast<unsigned>(code))) {
    case ModelFamily::Rv30:
      return kRv30FamilyCleared;
    case ModelFamily::Code20:
      return kModel20Cleared;
    case ModelFamily::Rv50:
      return kRv50Cleared;
    case ModelFamily::Unknown:
      break;
  }
  return {};
}

// An area the map names gets EndAddr + 1 elements (numbering always starts at
// 0); an area it lacks stays empty.
template <typename T>
void size_area(const CSoftElemRangeMap& ranges, const char* name, std::vector<T>& area) {
  const auto found = ranges.find(name);
  area.assign(found == ranges.end() ? 0 : std::size_t{found->second.EndAddr} + 1, T{});
}

template <typename Area>
void clear(Area& area) {
  std::fill(area.begin(), area.end(), typename Area::value_type{});
}

}  // namespace

CPLCElems::CPLCElems() = default;

CPLCElems::~CPLCElems() = default;

void CPLCElems::init(const std::string& series, IModuleDefSondrik* query) {
  query_ = query;
  series_ = series;

  // A failing query may have filled part of the map; none of it is trusted.
  CSoftElemRangeMap ranges;
  if (query_ == nullptr || !query_->GetSoftElementRanges(series_, &ranges)) ranges.clear();

  // LM and V have fixed sizes whatever the layout says for them.
  size_area(ranges, "SD", sd_);
  size_area(ranges, "X", x_);
  size_area(ranges, "Y", y_);
  size_area(ranges, "M", m_);
  size_area(ranges, "SM", sm_);
  size_area(ranges, "C", c_);
  size_area(ranges, "T", t_);
  size_area(ranges, "S", s_);
  size_area(ranges, "Z", z_);
  size_area(ranges, "D", d_);

  c_cv32_.assign(kCounters32, 0);
  c_hcd32_.assign(kHighSpeedCounters, 0);
  lm_.assign(kLocals, 0);
  v_.assign(kLocals, 0);
  c_cv16_.assign(kCounters16, 0);
}

void CPLCElems::x_y_ini() {
  clear(x_);
  clear(y_);
}

void CPLCElems::Load_X_image(const std::vector<unsigned char>& image) {
  const std::size_t taken = std::min(image.size(), x_.size());
  std::copy_n(image.begin(), taken, x_.begin());
  std::fill(x_.begin() + static_cast<std::ptrdiff_t>(taken), x_.end(), 0);
}

void CPLCElems::Store_Y_image(std::vector<unsigned char>& image) const {
  std::copy_n(y_.begin(), std::min(image.size(), y_.size()), image.begin());
}

void CPLCElems::element_ini() {
  clear(m_);
  clear(s_);
  clear(c_);
  clear(c_cv16_);
  clear(c_cv32_);
  clear(c_hcd32_);
  clear(t_);
  clear(tv_);
  clear(d_);
  clear(lm_);
  clear(v_);
  clear(z_);
}

// The fixed SM and SD numbers below go through the checked accessors, so a
// layout with smaller special areas simply drops them.
void CPLCElems::sm_sd_initial() {
  for (auto& source : clk_src_) source.store(0, std::memory_order_relaxed);

  const unsigned char kept = Get_SM(SM_KEPT_FOR_PROGRAM);
  clear(sm_);
  Set_SM(SM_KEPT_FOR_PROGRAM, kept);
  for (const unsigned n : SM_SET_AT_INIT) Set_SM(n, 1);

  const int code = model_code();
  Set_SD(SD_MODEL, static_cast<unsigned short>(code));
  Set_SD(SD_FIXED_1, kSd1Value);
  Set_SD(SD_FIXED_2, kSd2Value);
  for (const SdRange& range : sd_cleared_at_init(code)) clear_sd(range.first, range.last);
}

void CPLCElems::clr_lm() {
  std::fill_n(lm_.begin(), std::min<std::size_t>(kLocalsPerLevel, lm_.size()), 0);
}

void CPLCElems::g_Z_initial() { clear(z_); }

// Asked on the worker thread at start-up and at every change to RUN; the
// query object serialises its own operations.
int CPLCElems::model_code() const {
  constexpr int kUnknown = static_cast<int>(model_code::kUnknownSeries);
  int code = kUnknown;
  if (query_ == nullptr || !query_->GetModuleID(series_, &code)) code = kUnknown;
  return code;
}

void CPLCElems::clear_sd(unsigned first, unsigned last) {
  if (first >= sd_.size()) return;
  const std::size_t end = std::min<std::size_t>(std::size_t{last} + 1, sd_.size());
  std::fill(sd_.begin() + first, sd_.begin() + end, 0);
}

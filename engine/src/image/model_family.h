#pragma once

// The model codes SD0 holds: the layout document's ModuleID of the series
// the engine simulates, or kUnknownSeries for a series the query object
// does not know, which runs as the RV30 family.
namespace model_code {
inline constexpr unsigned kUnknownSeries = 10;
inline constexpr unsigned kCode20 = 20;  // no series of the layout document uses it
inline constexpr unsigned kRv30 = 110;
inline constexpr unsigned kRv30W = 112;
inline constexpr unsigned kRv50 = 201;
}  // namespace model_code

// The model codes the engine knows fall into three families that read the
// system block, the retained-element area and the data block in their own
// ways.
enum class ModelFamily {
  Rv30,    // kUnknownSeries, kRv30, kRv30W
  Code20,  // kCode20
  Rv50,    // kRv50
  Unknown,
};

inline ModelFamily model_family(unsigned model) {
  switch (model) {
    case model_code::kUnknownSeries:
    case model_code::kRv30:
    case model_code::kRv30W:
      return ModelFamily::Rv30;
    case model_code::kCode20:
      return ModelFamily::Code20;
    case model_code::kRv50:
      return ModelFamily::Rv50;
    default:
      return ModelFamily::Unknown;
  }
}

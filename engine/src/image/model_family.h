#pragma once

// The model codes the engine knows fall into three families that read the
// system block, the retained-element area and the data block in their own
// ways. Code 10 stands for a series the query object does not know and is
// read as the RV30 family.
enum class ModelFamily {
  Rv30,    // 10, 110 (RV30), 112 (RV30W)
  Code20,  // 20: no series of the layout document uses it
  Rv50,    // 201
  Unknown,
};

inline ModelFamily model_family(unsigned model) {
  switch (model) {
    case 10:
    case 110:
    case 112:
      return ModelFamily::Rv30;
    case 20:
      return ModelFamily::Code20;
    case 201:
      return ModelFamily::Rv50;
    default:
      return ModelFamily::Unknown;
  }
}

#pragma once

#include <cstdint>
#include <vector>

// The program-image blocks that a new project of one model code starts from
// and that replace a stored block failing verification: a compiled program
// that only ends its scan, the model's system block and empty tables. Every
// default carries a correct CRC.
class CDefaultBlocks {
 public:
  // The defaults of a model code, built once and shared by every engine.
  // A code the engine does not know gets only the data block, the POU table
  // and the global-variable table, which are the same for every model.
  static const CDefaultBlocks& of_model(unsigned short model);

  // The default block of a flash type; nullptr when the model has none.
  const std::uint8_t* block(std::uint16_t type) const;

 private:
  // Builds the blocks of a model code.
  explicit CDefaultBlocks(unsigned short model);

  std::vector<std::uint8_t> ucode_;
  std::vector<std::uint8_t> system_;
  std::vector<std::uint8_t> data_;
  std::vector<std::uint8_t> pou_table_;
  std::vector<std::uint8_t> global_vars_;
  std::vector<std::uint8_t> data_source_;
};

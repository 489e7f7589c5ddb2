#pragma once

class CExecUCode;
class CPLCElems;

// Loads the initial values of the D registers from the stored data block,
// in the form the model code in SD0 uses: a bit mask with the values of the
// marked registers (RV30 and RV50 families, block version 2), or a list of
// (register, value) pairs (model code 20). Runs on the worker thread.
class CDataBlockInit {
 public:
  explicit CDataBlockInit(CExecUCode& engine);

  void load_data_block();

 private:
  void load_masked(const unsigned char* payload, const unsigned char* end);
  void load_pairs(const unsigned char* payload, const unsigned char* end);

  CExecUCode& engine_;
  CPLCElems& elems_;
};

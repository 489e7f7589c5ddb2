#pragma once

#include <cstdint>

class CExecEnv;
class CExecUCode;
class CPLCElems;
struct stPLCFlash;

// The programming tool's "accepted" reply.
inline constexpr std::uint8_t REPLY_ACK = 0x33;

// The handler of the programming tool's commands. It also keeps the values
// of the retentive element ranges (record 1 of the system block) in the
// retained-element area of the program image, so that they outlive a
// STOP-to-RUN change and, through the project file, the engine itself. Runs
// on the worker thread.
class CProgCmd {
 public:
  virtual ~CProgCmd() = default;

  // Takes the engine and the objects it works on. Called once by Initialize.
  void init(CExecUCode* engine);

  // Writes the values of the retentive ranges into the area; returns the
  // area's length, end mark included (0 when the area cannot hold even an
  // empty save). What does not fit is left out.
  std::uint32_t save_retained();
  // Copies the saved values back into the elements they came from, by the
  // ranges of the current system block. An area that holds nothing, or whose
  // end mark would lie outside it, restores nothing.
  void restore_retained();
  // The clear-retained command: the area is emptied and saved again from the
  // current values (after the D initial values when the options ask for
  // them), and the controller stops.
  std::uint8_t clear_retained_area();

 private:
  CExecUCode* engine_ = nullptr;
  CPLCElems* elems_ = nullptr;
  CExecEnv* env_ = nullptr;
  stPLCFlash* flash_ = nullptr;
};

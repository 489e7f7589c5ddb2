// Program-flow instructions: the ends of program units, jumps, loops,
// subroutine calls and the controller-level instructions.
#include "tarvex/exec_ucode.h"

// The end of the main program: the scan's program pass is over.
std::uint8_t CExecUCode::f_CI_FEND(EXC_ENV* /*env*/) { return handler_status::kMainEnd; }

// The dispatcher's per-instruction call for a fuzz target that does not
// count instructions; a target that does defines its own, which the linker
// takes instead.
#include "interpreter/instruction_probe.h"

__attribute__((weak)) void rv_instruction_probe() {}

#pragma once

// A build that fuzzes the interpreter defines RV_INSTRUCTION_PROBE and
// supplies rv_instruction_probe(), which the engine calls before every
// instruction the dispatcher runs and for every instruction a jump or loop
// search steps over (a search takes time on the controller as well). The
// fuzzer counts these steps and lets its manual clock move from the same
// thread, so that a program that never ends meets the watchdog after a
// fixed amount of work instead of waiting for a clock thread to be
// scheduled. Other builds compile the call away.
#ifdef RV_INSTRUCTION_PROBE
void rv_instruction_probe();
#define RV_ON_INSTRUCTION() rv_instruction_probe()
#else
#define RV_ON_INSTRUCTION() ((void)0)
#endif

#pragma once

#include <cstdint>

// The named requests that cross between the engine's worker thread and its
// host window, and the states they report. The message values are those the
// host programs have always used.

inline constexpr unsigned WM_USER = 0x400;

// Sent at the start of every cycle: the host fills stInputData.
inline constexpr unsigned WM_SIM_INPUT = WM_USER + 200;
// Sent at the end of every cycle: the host reads stOutputData.
inline constexpr unsigned WM_SIM_OUTPUT = WM_USER + 201;
// Posted: the programming tool reports that the project data changed.
inline constexpr unsigned WM_SIM_DIRTY = WM_USER + 300;
// Posted: the programming tool asks for RUN.
inline constexpr unsigned WM_SIM_RUN = WM_USER + 301;
// Posted: the programming tool asks for STOP.
inline constexpr unsigned WM_SIM_STOP = WM_USER + 302;
// Sent at every STOP-to-RUN change: wParam and lParam point at two 32-bit
// values (main unit, extension modules) that the host fills with
// input count * 256 + output count.
inline constexpr unsigned WM_SIM_IOSIZE = WM_USER + 303;

// The host's run request in stInputData::command.
enum class RunCommand : std::uint8_t {
  Stop = 0,
  Run = 1,
  Hold = 2,  // debug mode, no scans until a step
  Step = 3,  // debug mode, run step_n scans
};

// The controller's run state (CExecEnv::run_state).
enum class EngineState : std::int16_t {
  PowerOn = 0,
  Stop = 1,
  StopToRun = 2,
  Run = 3,
  RunToStop = 4,
};

// What the host shows of the run state (stOutputData::indicator).
enum class Indicator : std::uint8_t {
  Stopped = 0,
  Running = 1,
  StepDone = 2,  // debug mode, target reached
  Stepping = 3,  // debug mode, scans still to run
};

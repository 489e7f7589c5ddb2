#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvex/host_records.h"

// The main frame's run control and status panes, without widgets. The menu
// commands (Run, Stop, Debug, Continue N) and the programming tool's RUN and
// STOP become one pending request, handed to the engine in the next
// WM_SIM_INPUT with a new sequence number; a later request before that scan
// replaces an earlier one. WM_SIM_OUTPUT reports the run state and the scan
// figures shown in the status bar.
//
// The engine's messages arrive every millisecond even in STOP: applyTo() and
// takeOutput() allocate nothing and format nothing. takeOutput() keeps the
// figures the panes show as numbers and reports which pane texts changed,
// so that a label is touched only when its text does; paneText() makes a
// text when a view shows it (the desktop at its pane repaint), far less
// often than once a scan.
class RunControl {
 public:
  // The pending mode and the run state shown.
  enum Mode : std::uint8_t { kStop = 0, kRun = 1, kDebugHold = 2, kDebugRun = 3 };
  static constexpr unsigned kMaxCycles = 65535;

  // Panes 1 to 3 of the status bar.
  enum Pane : unsigned { kStatePane = 1u, kScanTimePane = 2u, kScanCountPane = 4u };

  void run() { request(kRun, 0); }
  void stop() { request(kStop, 0); }
  void debug() { request(kDebugHold, 0); }
  // Continue with the text of the cycle-count box: its leading decimal
  // digits (none count as 0). False, with nothing queued, when the count is
  // not 1 to 65535; the frame then shows message 61464.
  bool continueWith(std::string_view cycles_text);
  // Continue for `cycles` scans, taken as they are (a scripted host).
  void step(std::uint16_t cycles) { request(kDebugRun, cycles); }
  static unsigned cyclesOf(std::string_view text);

  // WM_SIM_INPUT: hands a pending request to the engine.
  void applyTo(stInputData& in);
  // WM_SIM_OUTPUT: takes the run state and the scan figures; answers the
  // panes (bits of Pane) whose text changed.
  unsigned takeOutput(const stOutputData& out);

  // The project closed: its pending request dies with it, the panes empty.
  void reset();
  // A new engine for the same project: asks it for the run state that the
  // ended one last reported (debug running resumes as debug hold), in place
  // of any pending request.
  void resume(std::uint8_t run_state);

  std::uint8_t runStateShown() const { return shown_; }
  bool pending() const { return pending_; }
  std::uint32_t lastScanTime() const { return last_scan_ms_; }

  // A pane's text (UTF-8), valid until the next paneText() of that pane,
  // takeOutput() or reset().
  std::string_view paneText(Pane pane) const;

 private:
  using Text = std::array<char, 32>;
  // The state pane of an indicator without a text, and of no report yet.
  static constexpr std::uint8_t kNoStateText = 0xFF;

  void request(Mode mode, std::uint16_t cycles);

  Mode pending_mode_ = kStop;
  std::uint16_t pending_cycles_ = 0;
  bool pending_ = false;
  std::uint8_t shown_ = 0;
  std::uint32_t last_scan_ms_ = 0;
  std::int32_t seq_ = 0;
  // What the panes show: the state (a Mode, or kNoStateText) and, once the
  // engine has reported, the last scan time and the scan count.
  std::uint8_t state_shown_in_pane_ = kNoStateText;
  bool scan_figures_shown_ = false;
  std::uint32_t scan_count_ = 0;
  // Where paneText() writes the scan figures' texts.
  mutable Text scan_time_text_{};
  mutable Text scan_count_text_{};
};

/*
 * Holds the run command the user asks for until the engine's next input is built, and turns each
 * scan's output into the texts of three status panes. request() records a pending mode and cycle
 * count, applyTo() hands it to the engine once with a fresh sequence number, and takeOutput()
 * reads the indicator, scan time and scan count back, answering a bit mask of the panes whose text
 * changed. resume() maps a saved run state onto run() or debug(), and any other state to a stopped
 * display with nothing pending.
 */
#include "run_control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "string_table.h"

// Text that starts without a digit gives 0 and is refused, as is any count above kMaxCycles;
// "12ab" gives 12 and requests a debug run of 12 cycles.
bool RunControl::continueWith(std::string_view cycles_text) {
  const unsigned cycles = cyclesOf(cycles_text);
  if (cycles < 1 || cycles > kMaxCycles) return false;
  request(kDebugRun, static_cast<std::uint16_t>(cycles));
  return true;
}

// Reads only the leading decimal digits; the early return keeps the value from wrapping on long
// input, so "99999999999" answers kMaxCycles + 1 rather than an overflowed number.
unsigned RunControl::cyclesOf(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxCycles) return kMaxCycles + 1;  // too many, however many digits follow
  }
  return value;
}

void RunControl::request(Mode mode, std::uint16_t cycles) {
  pending_mode_ = mode;
  pending_cycles_ = cycles;
  pending_ = true;
  // The shown mode changes at once; the next takeOutput() replaces it with the engine's own
  // indicator.
  shown_ = mode;
}

void RunControl::applyTo(stInputData& in) {
  // A request is delivered only once; later calls leave the input's command, step count and
  // sequence number as they were.
  if (!pending_) return;
  pending_ = false;
  in.command = pending_mode_;
  in.step_n = pending_cycles_;
  // The increment goes through unsigned so that passing the largest int32 wraps instead of
  // overflowing a signed value.
  seq_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(seq_) + 1);
  // A new engine starts at 0 and takes only a number other than its own.
  if (seq_ == 0) seq_ = 1;
  in.seq = seq_;
}

unsigned RunControl::takeOutput(const stOutputData& out) {
  shown_ = out.indicator;
  unsigned changed = 0;
  std::string_view state;
  switch (out.indicator) {
    case kStop:
      state = strings::text(strings::kStatusStop);
      break;
    case kRun:
      state = strings::text(strings::kStatusRun);
      break;
    case kDebugHold:
      state = strings::text(strings::kStatusDebugHold);
      break;
    case kDebugRun:
      state = strings::text(strings::kStatusDebugRun);
      break;
    default:
      break;
  }
  // An indicator none of the cases name leaves state empty, which clears the pane and counts as a
  // change when it held text.
  if (setText(state_text_, state)) changed |= kStatePane;

  last_scan_ms_ = out.scan_ms;
  char buffer[32];
  // The scan-time text is "%ums".
  std::snprintf(buffer, sizeof buffer, "%ums", out.scan_ms);
  if (setText(scan_time_text_, buffer)) changed |= kScanTimePane;
  std::snprintf(buffer, sizeof buffer, "%u", out.scan_count);
  if (setText(scan_count_text_, buffer)) changed |= kScanCountPane;
  return changed;
}

void RunControl::reset() {
  pending_ = false;
  pending_mode_ = kStop;
  pending_cycles_ = 0;
  shown_ = kStop;
  last_scan_ms_ = 0;
  state_text_.fill(0);
  scan_time_text_.fill(0);
  scan_count_text_.fill(0);
}

void RunControl::resume(std::uint8_t run_state) {
  switch (run_state) {
    case kRun:
      run();
      break;
    case kDebugHold:
    case kDebugRun:
      debug();
      break;
    default:
      pending_ = false;
      shown_ = kStop;
      break;
  }
}

std::string_view RunControl::paneText(Pane pane) const {
  const Text& text = pane == kStatePane      ? state_text_
                     : pane == kScanTimePane ? scan_time_text_
                                             : scan_count_text_;
  // strnlen bounds the length by the array, so the view never runs past the buffer.
  return {text.data(), ::strnlen(text.data(), text.size())};
}

// Keeps at most size - 1 characters so the terminator always fits; a 16-byte Text stores a
// 20-character value as its first 15. Answers false when the stored text already equals that cut
// value, so identical scans report no change.
bool RunControl::setText(Text& text, std::string_view value) {
  const std::size_t length = std::min(value.size(), text.size() - 1);
  if (std::string_view(text.data(), ::strnlen(text.data(), text.size())) == value.substr(0, length)) {
    return false;
  }
  std::copy_n(value.begin(), length, text.begin());
  text[length] = '\0';
  return true;
}

/*
 * Collects run commands into one pending request, which applyTo() writes into the next input
 * record under a new sequence number. takeOutput() only stores the reported numbers and returns a
 * Pane bitmask of the texts that changed. paneText() formats the scan figures later into member
 * buffers.
 */
#include "run_control.h"

#include <algorithm>
#include <cstdio>

#include "texts/string_table.h"

bool RunControl::continueWith(std::string_view cycles_text) {
  const unsigned cycles = cyclesOf(cycles_text);
  // Example: "70000" and "0" are refused; "12abc" continues for 12 scans.
  if (cycles < 1 || cycles > kMaxCycles) return false;
  request(kDebugRun, static_cast<std::uint16_t>(cycles));
  return true;
}

unsigned RunControl::cyclesOf(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    // Digits are read only up to the first other character, so "" and "x5" both give 0.
    if (c < '0' || c > '9') break;
    // The value is at most 65535 before this step, so value * 10 + 9 cannot overflow an unsigned.
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxCycles) return kMaxCycles + 1;  // too many, however many digits follow
  }
  return value;
}

void RunControl::request(Mode mode, std::uint16_t cycles) {
  pending_mode_ = mode;
  pending_cycles_ = cycles;
  pending_ = true;
  // The shown state follows the request at once, before the engine's next report sets it in
  // takeOutput().
  shown_ = mode;
}

void RunControl::applyTo(stInputData& in) {
  if (!pending_) return;
  pending_ = false;
  in.command = pending_mode_;
  in.step_n = pending_cycles_;
  // The addition is done as unsigned so that wrapping is defined: 2147483647 becomes -2147483648,
  // and -1 becomes 0, which is then replaced by 1.
  seq_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(seq_) + 1);
  // A new engine starts at 0 and takes only a number other than its own.
  if (seq_ == 0) seq_ = 1;
  in.seq = seq_;
}

unsigned RunControl::takeOutput(const stOutputData& out) {
  shown_ = out.indicator;
  unsigned changed = 0;
  // Every indicator beyond the four modes shows the same empty text.
  const std::uint8_t state = out.indicator <= kDebugRun ? out.indicator : kNoStateText;
  // Indicators 7 and 200 both map to kNoStateText, so a change between them marks no pane.
  if (state != state_shown_in_pane_) changed |= kStatePane;
  state_shown_in_pane_ = state;
  // Each figure's text follows its number alone; none is shown before the
  // first report.
  if (!scan_figures_shown_ || out.scan_ms != last_scan_ms_) changed |= kScanTimePane;
  if (!scan_figures_shown_ || out.scan_count != scan_count_) changed |= kScanCountPane;
  scan_figures_shown_ = true;
  last_scan_ms_ = out.scan_ms;
  scan_count_ = out.scan_count;
  return changed;
}

void RunControl::reset() {
  pending_ = false;
  // seq_ is left as it is, so the next request still gets a number other than the last one handed
  // over.
  pending_mode_ = kStop;
  pending_cycles_ = 0;
  shown_ = kStop;
  last_scan_ms_ = 0;
  state_shown_in_pane_ = kNoStateText;
  scan_figures_shown_ = false;
  scan_count_ = 0;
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
    // A stop, or any unknown state, drops the pending request and queues nothing.
    default:
      pending_ = false;
      shown_ = kStop;
      break;
  }
}

std::string_view RunControl::paneText(Pane pane) const {
  if (pane == kStatePane) {
    switch (state_shown_in_pane_) {
      case kStop:
        return strings::text(strings::kStatusStop);
      case kRun:
        return strings::text(strings::kStatusRun);
      case kDebugHold:
        return strings::text(strings::kStatusDebugHold);
      case kDebugRun:
        return strings::text(strings::kStatusDebugRun);
      default:
        return {};
    }
  }
  if (!scan_figures_shown_) return {};
  // Each figure has its own buffer, so formatting one pane leaves the other pane's text intact.
  Text& text = pane == kScanTimePane ? scan_time_text_ : scan_count_text_;
  // The scan-time text is "%ums", the count's "%u".
  const int length = pane == kScanTimePane
                         ? std::snprintf(text.data(), text.size(), "%ums", last_scan_ms_)
                         : std::snprintf(text.data(), text.size(), "%u", scan_count_);
  // A negative result from snprintf gives an empty text.
  return {text.data(), static_cast<std::size_t>(std::max(length, 0))};
}

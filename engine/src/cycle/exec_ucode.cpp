/*
 * Runs the simulated controller. The constructors build the element store, environment, task
 * helper, link, forcer, system-parameter, data-block, interrupt and worker-thread objects, then
 * start a 1 ms tick. Execute runs on the worker: it initializes, applies the system block, then
 * repeats run_cycle until a stop is requested. Each cycle takes the host's input image and
 * command, moves the state machine (PowerOn, Stop, StopToRun, Run, RunToStop) on the switch
 * position and requests, acts on the state unless step mode holds it, serves the link during any
 * constant-scan wait, and hands the outputs back. The tick advances ms_counter and the clock
 * sources only while entering or in RUN, and scan times and the watchdog are measured against that
 * counter.
 */
#include "tarvex/exec_ucode.h"

#include <algorithm>

#include "comm/communication.h"
#include "comm/socket_clt.h"
#include "cycle/exec_thread.h"
#include "cycle/task_helper.h"
#include "interrupts/input_intr.h"
#include "mondrel/module_def_sondrik.h"
#include "tarvex/byte_order.h"
#include "tarvex/data_block_init.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/special_elements.h"
#include "tarvex/sys_param.h"

namespace {

using namespace special_elements;

// SD_ERROR_HISTORY holds the newest code, and the next four registers hold older ones.
constexpr unsigned kErrorHistoryDepth = 5;

constexpr std::uint16_t kNoScanMeasured = 0xFFFF;  // SD31 before the first scan
// Written to the current and maximum scan time when the watchdog trips.
constexpr std::uint16_t kWatchdogTripMs = 1001;
// The stop pattern is 16 bytes, one bit per output.
constexpr unsigned kStopPatternOutputs = 128;

// err_flags bits set by the run errors.
constexpr unsigned kErrStopByte = 1;   // bit 0: errors 60-63
constexpr unsigned kRunErrorByte = 2;  // bit 5: any other run error
constexpr std::uint8_t kErrStopBit = 1u << 0;
constexpr std::uint8_t kRunErrorBit = 1u << 5;

// ErrDisps turns these codes into a stop request; 60 comes from a failed program check on entering
// RUN, 61 from the watchdog.
bool stops_controller(unsigned char code) { return code >= 60 && code <= 63; }

}  // namespace

CExecUCode::CExecUCode() : CExecUCode(platform::systemScheduler()) {}

CExecUCode::CExecUCode(platform::ThreadScheduler& scheduler)
    : CExecUCode(new platform::MultimediaTimer(kClockPriority, scheduler), scheduler) {}

// The worker's Sleep(1) waits for the clock's next tick: one timed wake-up
// per millisecond for both threads instead of one each.
CExecUCode::CExecUCode(platform::MultimediaTimer* timer, platform::ThreadScheduler& scheduler)
    : CMMTimerSink(std::unique_ptr<platform::TickSource>(timer)) {
  own_sleeper_ = std::make_unique<platform::TickSleeper>(*timer);
  sleeper_ = own_sleeper_.get();
  construct(&scheduler);
}

// No scheduler is passed, so the worker keeps the priority of the thread that starts it.
CExecUCode::CExecUCode(std::unique_ptr<platform::TickSource> ticks, platform::Sleeper& sleeper)
    : CMMTimerSink(std::move(ticks)), sleeper_(&sleeper) {
  construct(nullptr);
}

// elems_ and env_ are made first because the task helper and the input-interrupt object take
// references to them; the tick starts last, because OnMMTimer reads env_.
void CExecUCode::construct(platform::ThreadScheduler* scheduler) {
  elems_ = std::make_unique<CPLCElems>();
  env_ = std::make_unique<CExecEnv>();
  task_ = std::make_unique<CTaskHelper>(*elems_, *env_, *this);
  comm_ = std::make_unique<CCommunication>();
  forcer_ = std::make_unique<CElemForcer>();
  prog_cmd_ = std::make_unique<CProgCmd>();
  sys_param_ = std::make_unique<CSysParam>();
  thread_ = std::make_unique<CExecThread>(*this, scheduler, kWorkerPriority);
  data_block_init_ = std::make_unique<CDataBlockInit>(*this);
  input_intr_ = std::make_unique<CInputIntr>(*elems_, *env_);
  // The tick runs from now on but does work only while entering or in RUN.
  timer_started_ = StartTimer(1, kTimerId);
}

CExecUCode::~CExecUCode() {
  // The worker may be blocked in a SendMessage to the host loop, so the host
  // loop keeps serving until the worker has gone.
  if (host_ != nullptr && host_->loop().isLoopThread()) {
    host_->loop().processUntil([this] { return thread_->exited(); });
  }
  thread_->join();
  thread_.reset();
  StopTimer();
}

// Start does nothing while host, in or out is null, so this must be called first.
void CExecUCode::Initialize(IModuleDefSondrik* query, stPLCFlash* flash, CSocketClt* socket,
                            int writeDefaults, platform::Window* host, stInputData* in,
                            stOutputData* out, const std::string& series) {
  query_ = query;
  elems_->init(series, query);
  flash_ = flash;
  prog_cmd_->init(this);
  sys_param_->bind(this);
  forcer_->bind_elements(this);
  // Without a connection (a host that does not listen) the link stays idle.
  comm_->Init(socket, &CProgCmd::on_frame);
  host_ = host;
  write_defaults = writeDefaults != 0;
  in_ = in;
  out_ = out;
  series_ = series;
}

void CExecUCode::Start() {
  // on_exit wakes the host loop so that it notices the worker has ended.
  if (thread_->started() || host_ == nullptr || in_ == nullptr || out_ == nullptr) {
    return;
  }
  platform::EventLoop& loop = host_->loop();
  thread_->start([&loop] { loop.wakeUp(); });
}

void CExecUCode::Stop() { thread_->request_stop(); }

platform::ThreadPriority CExecUCode::ClockPriority() const { return timer().threadPriority(); }

platform::ThreadPriority CExecUCode::WorkerPriority() const { return thread_->priority(); }

void CExecUCode::Input_Intr(unsigned short input, int level) {
  // Edges on inputs above 7 are dropped.
  if (input <= 7) {
    on_input_edge(input, level);
  }
}

void CExecUCode::OnMMTimer(int id) {
  const EngineState state = env_->state();
  // The tick comes from the timer's thread; outside these two states nothing advances, so
  // ms_counter stands still.
  if (id == kTimerId && (state == EngineState::StopToRun || state == EngineState::Run)) {
    TIME_int_1ms();
    TIME_int_10ms();
  }
}

void CExecUCode::TIME_int_1ms() {
  env_->ms_counter.fetch_add(1, std::memory_order_relaxed);
  env_->attend(CExecEnv::kClockTicked);
  // The 10 ms clock source (SM10) changes every 5 ms.
  if (env_->clk_div_10ms.fetch_add(1, std::memory_order_relaxed) + 1 > 4) {
    // fetch_add returns the old count: the fifth tick finds 4, so 4 + 1 > 4, toggles and resets
    // the count to 0, making a 10 ms period.
    elems_->Set_clk_src(0, elems_->Get_clk_src(0) ^ 1);
    env_->clk_div_10ms.store(0, std::memory_order_relaxed);
  }
  tick_timed_interrupts();
}

void CExecUCode::TIME_int_10ms() {
  // The 100 ms clock source (SM11) changes every 50 ms.
  if (env_->clk_div_100ms.fetch_add(1, std::memory_order_relaxed) + 1 > 49) {
    // This runs on every 1 ms tick, so the fiftieth tick toggles.
    elems_->Set_clk_src(1, elems_->Get_clk_src(1) ^ 1);
    env_->clk_div_100ms.store(0, std::memory_order_relaxed);
  }
  env_->ms_timer_ticks.tick();  // the 1 ms timers T252-T255
}

// --- Start-up -------------------------------------------------------------

void CExecUCode::Execute() {
  globalvar_initial();
  SysIni();
  apply_system_block();
  reset_capture();
  while (!stop_requested()) {
    run_cycle();
  }
  // Retained data is saved once more when the loop ends, whatever the state.
  save_retained();
}

bool CExecUCode::stop_requested() const { return thread_->stop_requested(); }

void CExecUCode::globalvar_initial() {
  forcer_->clear_forces();
  elems_->g_Z_initial();
  env_->init_struct_int();
  stop_hour_meters();
  task_->reset_priority_intr_queue();
  task_->reset_normal_intr_queue();
  env_->switch_pos = 0;
  env_->err_flags = {};
  // Lets the system block's record 14 be taken again on this start.
  sys_param_->clear_record14_mark();
  scan_count = 0;
}

// --- The cycle ------------------------------------------------------------

void CExecUCode::run_cycle() {
  sys_io_read();
  highSpeed_Act();
  sys_state_judge();
  apply_forces();
  arm_monitor();
  // In step mode nothing is done for the state once scan_count reaches step_target, so Hold
  // freezes the engine and Step n allows n more passes.
  if (state_action_allowed()) {
    act_on_state();
  }
  communication_loop();
  apply_forces();  // forced outputs reach the host
  sys_io_write();
  // After a StopToRun pass has set Run, this call sees the change and clears the images; the next
  // judgement finds prev_state already Run.
  first_run_clear();
}

void CExecUCode::sys_io_read() {
  // Blocks until the host loop has filled *in_; this is why the destructor keeps that loop
  // serving.
  host_->SendMessage(WM_SIM_INPUT);
  // Input edges reported since the last image see that image.
  input_intr_->apply_edge_reports();
  const stInputData& in = *in_;
  elems_->Load_X_image(in.x);
  pulse_in = in.pulses;
  env_->vr0 = static_cast<std::uint16_t>(in.vr0);
  env_->vr1 = static_cast<std::uint16_t>(in.vr1);
  cmd_changed = false;
  // A command is taken only when its sequence number changes; cmd_changed marks that cycle, so a
  // resent Run command can restart from Stop.
  if (in.seq != cmd_seq) {
    take_host_command(in);
  }
}

void CExecUCode::take_host_command(const stInputData& in) {
  cmd_seq = in.seq;
  cmd_changed = true;
  switch (static_cast<RunCommand>(in.command)) {
    case RunCommand::Stop:
      // switch_pos 1 is RUN and 2 is STOP; from Run the judgement then goes through RunToStop.
      env_->switch_pos = 2;
      run_mode = 0;
      if (env_->state() == EngineState::StopToRun) {
        env_->set_state(EngineState::Stop);
      }
      break;
    case RunCommand::Run:
      env_->switch_pos = 1;
      run_mode = 1;
      break;
    case RunCommand::Hold:
    case RunCommand::Step:
      // From STOP, and from power-on when no switch position is set yet, the
      // debug mode turns the switch to RUN and counts from zero.
      if (env_->switch_pos != 1) {
        env_->switch_pos = 1;
        scan_count = 0;
      }
      run_mode = 2;
      // Example: scan_count 10 and step_n 3 give target 13, so three more Run passes; Hold leaves
      // the target at 10.
      step_target = scan_count;
      if (static_cast<RunCommand>(in.command) == RunCommand::Step) {
        step_target += in.step_n;
      }
      break;
  }
}

void CExecUCode::sys_state_judge() {
  CExecEnv& env = *env_;
  elems_->Set_SM(SM_STATE_STEP, 0);
  switch (env.state()) {
    case EngineState::PowerOn:
      // With no switch position set (0), power-on leads to Stop.
      env.set_state(env.switch_pos == 1 ? EngineState::StopToRun : EngineState::Stop);
      break;
    case EngineState::Stop: {
      // After a stop request the switch still shows RUN, so only a resent Run command or a remote
      // request leaves Stop.
      const bool turned_to_run = env.prev_switch != 1;
      const bool repeated_run = cmd_changed && run_mode == 1;
      if (env.switch_pos == 1 && (turned_to_run || repeated_run)) {
        env.set_state(EngineState::StopToRun);
      }
      if (env.remote_run_req) {
        env.set_state(EngineState::StopToRun);
      }
      break;
    }
    case EngineState::Run:
      // Run ends only on a switch edge into STOP or on a stop request, such as one from errors
      // 60-63.
      if ((env.switch_pos == 2 && env.prev_switch != 2) || env.stop_req) {
        env.ei.store(0, std::memory_order_relaxed);
        env.set_state(EngineState::RunToStop);
      }
      break;
    case EngineState::StopToRun:
    case EngineState::RunToStop:
      break;
  }
  // Requests last one judgement, used or not; prev_switch keeps the position for edge detection.
  env.remote_run_req = false;
  env.stop_req = false;
  env.prev_switch = env.switch_pos;
  first_run_clear();
}

bool CExecUCode::state_action_allowed() const { return run_mode != 2 || scan_count < step_target; }

void CExecUCode::act_on_state() {
  switch (env_->state()) {
    case EngineState::Stop:
      stop_output();
      break;
    case EngineState::StopToRun:
      UpdateSM();
      stop_to_run_deal();
      scan_count = 0;
      break;
    case EngineState::Run:
      UpdateSM();
      run_deal();
      scan_count += 1;
      break;
    case EngineState::RunToStop:
      run_to_stop_deal();
      break;
    case EngineState::PowerOn:
      break;
  }
}

void CExecUCode::UpdateSM() {
  for (unsigned i = 0; i < CPLCElems::kClockSources; ++i) {
    elems_->Set_SM(SM_CLOCK_FIRST + i, elems_->Get_clk_src(i));
  }
}

void CExecUCode::stop_to_run_deal() {
  CPLCElems& elems = *elems_;
  // SM_KEPT_TO_RUN is read before sm_sd_initial and written back after it, so its earlier value
  // survives that call.
  const unsigned char kept_sm2 = elems.Get_SM(SM_KEPT_TO_RUN);
  elems.sm_sd_initial();
  elems.Set_SM(SM_RUNNING, 1);
  elems.Set_SM(SM_FIRST_SCAN, 1);
  elems.Set_SM(SM_KEPT_TO_RUN, kept_sm2);

  std::uint32_t main_io = 0;
  std::uint32_t ext_io = 0;
  // The host fills both locals through these pointers during the blocking message.
  host_->SendMessage(WM_SIM_IOSIZE, reinterpret_cast<platform::WPARAM>(&main_io),
                     reinterpret_cast<platform::LPARAM>(&ext_io));
  elems.Set_SD(SD_MAIN_IO, static_cast<std::uint16_t>(main_io));
  elems.Set_SD(SD_EXT_IO, static_cast<std::uint16_t>(ext_io));

  // The system block is applied on every entry to RUN, so the options and stop mode tested next
  // come from it.
  apply_system_block();
  save_retained();  // the ranges of the system block just applied
  if ((env_->options & CExecEnv::kOptionKeepElements) == 0) {
    elems.element_ini();
  }
  if (env_->options & CExecEnv::kOptionLoadDataBlock) {
    load_data_block();
  }
  // Restored last, so retained values win over both the element reset and the data block.
  restore_retained();
  elems.clr_lm();
  cleanup_run_err();

  // A nonzero result keeps the engine out of RUN: it goes to RunToStop, and error 60 also requests
  // a stop.
  if (ucode_compiler() != 0) {
    env_->set_state(EngineState::RunToStop);
    ErrDisps(60);
  } else {
    enter_run();
  }
  // Speed measurements and compare tables start again with their
  // instructions; the counters keep counting.
  env_->spd.clear();
  env_->hs_compare.clear_table();
}

void CExecUCode::enter_run() {
  CExecEnv& env = *env_;
  env.wdt_stamp = env.scan_start = env.ms_counter.load(std::memory_order_relaxed);
  // 0xFFFF, so the first measured scan is always smaller and becomes the minimum.
  elems_->Set_SD(SD_SCAN_MIN, kNoScanMeasured);
  elems_->Set_SD(SD_SCAN_MAX, 0);
  init_pf_edge();
  stop_all_timer();
  cnt_init();
  syn_timer_intrp();
  task_->reset_priority_intr_queue();
  task_->reset_normal_intr_queue();
  env.set_state(EngineState::Run);
}

void CExecUCode::init_pf_edge() {
  for (std::uint8_t& flags : edge_flags) {
    // Bit 1 of each flag byte.
    flags |= 0x02;  // not yet sampled
  }
}

void CExecUCode::syn_timer_intrp() {
  env_->clear_tint_count();
  env_->stamp_500ms = env_->stamp_30s = env_->ms_counter.load(std::memory_order_relaxed);
  env_->clk_div_10ms.store(0, std::memory_order_relaxed);
  env_->clk_div_100ms.store(0, std::memory_order_relaxed);
  // All clock sources and their SM copies start at 0 in RUN.
  for (unsigned i = 0; i < CPLCElems::kClockSources; ++i) {
    elems_->Set_SM(SM_CLOCK_FIRST + i, 0);
    elems_->Set_clk_src(i, 0);
  }
}

void CExecUCode::run_deal() {
  take_1ms_ticks();
  run_main_program();
  CPLCElems& elems = *elems_;
  elems.Set_SM(SM_RUNNING, 1);
  elems.Set_SM(SM_FIRST_SCAN, 0);
  elems.Set_SM(SM_KEPT_TO_RUN, 0);
  // SM_SCAN_TOGGLE flips on every Run scan.
  elems.Set_SM(SM_SCAN_TOGGLE, elems.Get_SM(SM_SCAN_TOGGLE) ^ 1);
}

std::uint32_t CExecUCode::program_start() const {
  constexpr std::uint32_t kVersionOffset = 4;
  const std::uint8_t* block = flash_ != nullptr ? flash_->buffer[stPLCFlash::kUCode] : nullptr;
  if (block == nullptr || flash_->capacity[stPLCFlash::kUCode] < kVersionOffset + 2) {
    return 0;
  }
  // The word at byte 4 is read big-endian: version 1 gives 24, any other gives 26; with no block,
  // or one shorter than 6 bytes, the result is 0.
  const unsigned version = get_be16(block + kVersionOffset);
  return version == 1 ? 24 : 26;
}

void CExecUCode::run_to_stop_deal() {
  elems_->Set_SM(SM_RUNNING, 0);
  reset_capture();
  pto_switchoff_init();
  stop_output();
  stop_all_timer();
  env_->ei.store(0, std::memory_order_relaxed);
  env_->set_state(EngineState::Stop);
}

void CExecUCode::stop_output() {
  CPLCElems& elems = *elems_;
  const unsigned outputs = static_cast<unsigned>(elems.Y_RANG());
  // Mode 1 turns every output off; mode 2 sets up to 128 outputs from the pattern, most
  // significant bit first, so output 9 takes bit 6 of byte 1; other modes leave the outputs alone.
  switch (env_->stop_mode) {
    case 1:
      for (unsigned i = 0; i < outputs; ++i) {
        elems.Set_Y(i, 0);
      }
      break;
    case 2:
      for (unsigned i = 0; i < std::min(outputs, kStopPatternOutputs); ++i) {
        elems.Set_Y(i, (env_->stop_pattern[i / 8] >> (7 - i % 8)) & 1);
      }
      break;
    default:
      break;
  }
}

void CExecUCode::communication_loop() {
  comm_exe();
  inter_task_manage();
  // Every cycle waits at least one tick, with or without constant scan.
  sleeper_->sleepMs(1);
  // A constant scan waits here in 1 ms steps, serving the programming tool
  // in every step; a stop request ends the wait so the worker always ends.
  while (scantime() == 1 && !stop_requested()) {
    sys_state_judge();
    comm_exe();
    inter_task_manage();
    sleeper_->sleepMs(1);
  }
}

// Returns 1 while a constant scan must still wait. Example: SD_CONSTANT_SCAN 10 with a scan
// started at 100 returns 1 at 106 and records 10 at 110. Outside Run, or once the scan is done,
// scan_start and wdt_stamp move to now, so the next scan is timed from here.
int CExecUCode::scantime() {
  CExecEnv& env = *env_;
  CPLCElems& elems = *elems_;
  const std::uint32_t now = env.ms_counter.load(std::memory_order_relaxed);
  if (env.state() == EngineState::Run) {
    jdg_run_ovt();
    scan_ms = now - env.scan_start;
    // The statistics below are recorded only when the wait is over.
    if (elems.Get_SM(SM_CONSTANT_SCAN) == 1 && scan_ms < elems.Get_SD(SD_CONSTANT_SCAN)) {
      return 1;
    }
    elems.Set_SD(SD_SCAN_NOW, static_cast<std::uint16_t>(scan_ms));
    if (scan_ms > elems.Get_SD(SD_SCAN_MAX)) {
      elems.Set_SD(SD_SCAN_MAX, static_cast<std::uint16_t>(scan_ms));
    }
    if (scan_ms < elems.Get_SD(SD_SCAN_MIN)) {
      elems.Set_SD(SD_SCAN_MIN, static_cast<std::uint16_t>(scan_ms));
    }
  }
  env.scan_start = env.wdt_stamp = now;
  return 0;
}

void CExecUCode::jdg_run_ovt() {
  // This is checked on every scantime call, also once per millisecond during a constant-scan wait.
  if (!task_->elapsed_at_least(env_->wdt_stamp, kWatchdogMs)) {
    overtime_count = 0;
    return;
  }
  overtime_count += 1;
  // Error 61 comes only when a second check in a row finds the watchdog time passed; a check under
  // the limit starts the count again.
  if (overtime_count == 2) {
    CPLCElems& elems = *elems_;
    // A minimum not yet measured is shown as 0 instead of 0xFFFF.
    if (elems.Get_SD(SD_SCAN_MIN) == kNoScanMeasured) {
      elems.Set_SD(SD_SCAN_MIN, 0);
    }
    elems.Set_SD(SD_SCAN_NOW, kWatchdogTripMs);
    elems.Set_SD(SD_SCAN_MAX, kWatchdogTripMs);
    ErrDisps(61);
  }
}

void CExecUCode::ErrDisps(unsigned char code) {
  CPLCElems& elems = *elems_;
  CExecEnv& env = *env_;
  elems.Set_SM(SM_RUN_ERROR, 1);
  env.attend(CExecEnv::kRunErrorRelays);
  // Codes 60-63 set the stop bit and request a stop, which the next judgement in Run acts on;
  // every other code sets the run-error bit, and 64 and 65 also set their own relays.
  if (stops_controller(code)) {
    env.err_flags[kErrStopByte] |= kErrStopBit;
    env.stop_req = true;
  } else {
    if (code == 64) {
      elems.Set_SM(SM_VALUE_ERROR, 1);
    } else if (code == 65) {
      elems.Set_SM(SM_RANGE_ERROR, 1);
    }
    env.err_flags[kRunErrorByte] |= kRunErrorBit;
  }
  // A code equal to the newest is not pushed again; a new 64 turns 61, 0, 0, 0, 0 into 64, 61, 0,
  // 0, 0.
  if (elems.Get_SD(SD_ERROR_HISTORY) != code) {
    for (unsigned i = kErrorHistoryDepth - 1; i > 0; --i) {
      elems.Set_SD(SD_ERROR_HISTORY + i, elems.Get_SD(SD_ERROR_HISTORY + i - 1));
    }
    elems.Set_SD(SD_ERROR_HISTORY, code);
  }
}

// Called on entering RUN; the other bits of err_flags stay as they are.
void CExecUCode::cleanup_run_err() {
  elems_->Set_SM(SM_RUN_ERROR, 0);
  for (unsigned i = 0; i < kErrorHistoryDepth; ++i) {
    elems_->Set_SD(SD_ERROR_HISTORY + i, 0);
  }
  env_->err_flags[kRunErrorByte] &= static_cast<std::uint8_t>(~kRunErrorBit);
  env_->err_flags[kErrStopByte] &= static_cast<std::uint8_t>(~kErrStopBit);
}

void CExecUCode::sys_io_write() {
  stOutputData& out = *out_;
  const CExecEnv& env = *env_;
  bool err = false;
  // The error lamp lights when any byte of err_flags has a bit in its mask.
  for (unsigned i = 0; i < env.err_flags.size(); ++i) {
    err = err || (env.err_flags[i] & CExecEnv::kErrLampMask[i]) != 0;
  }
  out.err = err ? 1 : 0;

  Indicator indicator = elems_->Get_SM(SM_RUNNING) == 1 ? Indicator::Running : Indicator::Stopped;
  // In step mode the indicator shows Stepping while passes remain and StepDone once the target is
  // reached; StepDone reports the scan count but not the scan time.
  if (run_mode == 2) {
    indicator = scan_count < step_target ? Indicator::Stepping : Indicator::StepDone;
    if (indicator == Indicator::StepDone) {
      out.scan_count = static_cast<std::uint32_t>(scan_count);
    }
  }
  out.indicator = static_cast<std::uint8_t>(indicator);
  if (indicator == Indicator::Running || indicator == Indicator::Stepping) {
    out.scan_ms = scan_ms;
    out.scan_count = static_cast<std::uint32_t>(scan_count);
  }
  // Both flags are set by the host in the output block.
  if (out.copy_y) {
    elems_->Store_Y_image(out.y);
  }
  if (out.take_samples) {
    take_samples(out);
  }
  // Blocks until the host has taken the outputs.
  host_->SendMessage(WM_SIM_OUTPUT);
}

void CExecUCode::take_samples(stOutputData& out) {
  const CPLCElems& elems = *elems_;
  for (SampleRecord* sample : out.samples) {
    // The type is in the high 16 bits and the number in the low 16: code 0x0003000A is element 10
    // of the type whose value is 3.
    const auto type = static_cast<ElementType>(sample->code >> 16);
    const unsigned n = sample->code & 0xFFFF;
    int area = 0;
    unsigned char bit = 0;
    switch (type) {
      case ElementType::X:
        area = elems.X_RANG();
        bit = elems.Get_X(n);
        break;
      case ElementType::Y:
        area = elems.Y_RANG();
        bit = elems.Get_Y(n);
        break;
      case ElementType::M:
        area = elems.M_RANG();
        bit = elems.Get_M(n);
        break;
      case ElementType::SM:
        area = elems.SM_RANG();
        bit = elems.Get_SM(n);
        break;
      case ElementType::T:
        area = elems.T_RANG();
        bit = elems.Get_T(n);
        break;
      case ElementType::C:
        area = elems.C_RANG();
        bit = elems.Get_C(n);
        break;
      case ElementType::S:
        area = elems.S_RANG();
        bit = elems.Get_S(n);
        break;
    }
    // Codes may come from a project file: an unknown type or a number
    // outside its area leaves the sample as it is.
    if (n >= static_cast<unsigned>(area)) {
      continue;
    }
    sample->value = bit;
    // Y0 and Y1 report 2 while their pulse output is busy.
    if (type == ElementType::Y && n < 2 && pulse_output_busy(n)) {
      sample->value = 2;
    }
  }
  out.samples_taken = true;
}

void CExecUCode::first_run_clear() {
  CExecEnv& env = *env_;
  // True only at the first call after the state went from StopToRun to Run, as prev_state is
  // updated on every call.
  if (env.state() == EngineState::Run && env.prev_state == EngineState::StopToRun &&
      (env.options & CExecEnv::kOptionKeepElements) == 0) {
    // Edges reported since the last input read saw the image about to be
    // cleared: they are judged against it now, or the next read would find
    // every input off and lose them.
    input_intr_->apply_edge_reports();
    elems_->x_y_ini();
  }
  env.prev_state = env.state();
}

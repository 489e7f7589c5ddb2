#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/multimedia_timer.h"
#include "platform/window.h"
#include "tarvex/exec_env.h"
#include "tarvex/host_records.h"
#include "tarvex/plc_elems.h"
#include "tarvex/plc_flash.h"

class IModuleDefSondrik;
class CCommunication;
struct S_FRAME_SHEET;
class CSocketClt;
class CExecThread;
class CTaskHelper;

// Owns the engine's 1 ms periodic tick.
class CMMTimer {
 public:
  explicit CMMTimer(std::unique_ptr<platform::TickSource> source);
  ~CMMTimer();
  CMMTimer(const CMMTimer&) = delete;
  CMMTimer& operator=(const CMMTimer&) = delete;

  // Calls tick(id) every delay ms on the timer's thread; false when the
  // timer cannot be started.
  template <typename Tick>
  bool StartTimer(unsigned delay, int id, Tick tick) {
    return source_->start(delay, [tick, id] { tick(id); });
  }
  void StopTimer();

 private:
  std::unique_ptr<platform::TickSource> source_;
};

// A receiver of the 1 ms tick.
class CMMTimerSink {
 public:
  explicit CMMTimerSink(std::unique_ptr<platform::TickSource> source);
  virtual ~CMMTimerSink();
  virtual void OnMMTimer(int /*id*/) {}

 protected:
  bool StartTimer(unsigned delay, int id);
  void StopTimer();

 private:
  CMMTimer timer_;
};

// The simulated controller. The host creates one per open project on its
// user-interface thread, calls Initialize and Start, and later Stop and the
// destructor. Meanwhile a worker thread runs the scan cycle, exchanging the
// input and output images with the host window in every cycle, and a 1 ms
// tick keeps the controller's millisecond clock while it enters or is in
// RUN.
class CExecUCode : public CMMTimerSink {
 public:
  static constexpr int kTimerId = 1;
  static constexpr std::uint32_t kWatchdogMs = 1000;

  // With the real 1 ms timer and a real Sleep(1).
  CExecUCode();
  // With a given tick source and sleeper (borrowed; it must outlive the
  // engine), as the tests and benchmarks use.
  CExecUCode(std::unique_ptr<platform::TickSource> ticks, platform::Sleeper& sleeper);
  // Waits for the worker to end while serving the host loop (the worker may
  // be blocked in a SendMessage to it). Call Stop first.
  ~CExecUCode() override;
  CExecUCode(const CExecUCode&) = delete;
  CExecUCode& operator=(const CExecUCode&) = delete;

  void Initialize(IModuleDefSondrik* query, stPLCFlash* flash, CSocketClt* socket,
                  int writeDefaults, platform::Window* host, stInputData* in,
                  stOutputData* out, const std::string& series);
  // Starts the worker; a second call does nothing.
  void Start();
  // The host's switch of input X`input` (0-7) changed to `level`.
  void Input_Intr(unsigned short input, int level);
  // Asks the worker to end; returns at once.
  void Stop();

  // True while the 1 ms timer runs; false when it could not be started, in
  // which case the controller has no millisecond clock.
  bool TimerStarted() const { return timer_started_; }

  void OnMMTimer(int id) override;

  // The worker thread's body: start-up, then cycles until Stop.
  void Execute();

  CPLCElems& elems() { return *elems_; }
  CExecEnv& env() { return *env_; }

  // Run errors: records the code in SD20-SD24 with SM20-SM22; 60-63 stop.
  void ErrDisps(unsigned char code);
  // The watchdog check, after every instruction and at the end of a scan.
  void jdg_run_ovt();

 private:
  void construct();

  // Start-up and the cycle.
  void globalvar_initial();
  void SysIni();
  void run_cycle();
  void sys_io_read();
  void take_host_command(const stInputData& in);
  void highSpeed_Act();
  void sys_state_judge();
  void act_on_state();
  bool state_action_allowed() const;
  void UpdateSM();
  void stop_to_run_deal();
  void enter_run();
  void run_deal();
  void run_to_stop_deal();
  void stop_output();
  void communication_loop();
  int scantime();
  void cleanup_run_err();
  void sys_io_write();
  void take_samples(stOutputData& out);
  void first_run_clear();
  void syn_timer_intrp();
  void init_pf_edge();
  bool stop_requested() const;

  // The tick work on the timer thread.
  void TIME_int_1ms();
  void TIME_int_10ms();

  // Work of the engine's other parts, called from the cycle.
  void on_input_edge(unsigned short input, int level);
  void apply_system_block();
  void save_retained();
  void restore_retained();
  void load_data_block();
  void reset_capture();
  void apply_forces();
  void arm_monitor();
  void comm_exe();
  static S_FRAME_SHEET* on_frame(S_FRAME_SHEET* frame);
  void inter_task_manage();
  int ucode_compiler();
  void pou_excuter(std::uint32_t code);
  void stop_all_timer();
  void cnt_init();
  void pto_switchoff_init();
  bool pulse_output_busy(unsigned channel) const;

  // Offset of the first instruction in the compiled-program block.
  std::uint32_t program_start() const;

 public:
  // Counters of the debug mode, kept wide so that no count overflows.
  std::int64_t scan_count = 0;
  std::int64_t step_target = 0;
  std::uint32_t scan_ms = 0;
  std::uint32_t overtime_count = 0;
  std::uint8_t run_mode = 0;  // 0 STOP, 1 RUN, 2 debug (hold or step)
  std::int32_t cmd_seq = 0;
  bool cmd_changed = false;
  std::array<std::int32_t, 6> pulse_in{};
  bool write_defaults = false;
  std::array<std::uint8_t, 1000> edge_flags{};

 private:
  stInputData* in_ = nullptr;
  stOutputData* out_ = nullptr;
  std::string series_;
  platform::Sleeper* sleeper_;
  std::unique_ptr<platform::Sleeper> own_sleeper_;
  std::unique_ptr<CPLCElems> elems_;
  std::unique_ptr<CExecEnv> env_;
  std::unique_ptr<CTaskHelper> task_;
  std::unique_ptr<CCommunication> comm_;
  std::unique_ptr<CExecThread> thread_;
  IModuleDefSondrik* query_ = nullptr;
  stPLCFlash* flash_ = nullptr;
  platform::Window* host_ = nullptr;
  bool timer_started_ = false;
};

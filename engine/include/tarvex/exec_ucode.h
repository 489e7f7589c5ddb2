#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/multimedia_timer.h"
#include "platform/thread_priority.h"
#include "platform/window.h"
#include "tarvex/elem_areas.h"
#include "tarvex/exec_env.h"
#include "tarvex/handler_context.h"
#include "tarvex/host_records.h"
#include "tarvex/instruction_set.h"
#include "tarvex/plc_elems.h"
#include "tarvex/plc_flash.h"

class IModuleDefSondrik;
class CCommunication;
class CSocketClt;
class CExecThread;
class CTaskHelper;
class CProgCmd;
class CSysParam;
class CDataBlockInit;
class CElemForcer;
class CInputIntr;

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
  // How the timer's thread stands with the scheduler.
  platform::ThreadPriority threadPriority() const { return source_->threadPriority(); }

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
  const CMMTimer& timer() const { return timer_; }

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

  // The clock's thread and the worker ask for these priorities; where the
  // system refuses, they run as they were created and the engine goes on
  // the same. The clock does a few microseconds of work per tick, so it may
  // run real-time, ahead of every normal thread: the controller's time then
  // keeps up on a busy machine, and so does the watchdog that ends a scan
  // that runs too long. The worker runs the user's program, which may loop
  // for ever (a WDT in a loop keeps the watchdog quiet) and then takes a
  // whole processor: it never runs real-time, so it cannot starve the
  // machine, but at the lowest nice value the system grants.
  static constexpr platform::PriorityRequest kClockPriority{10, -20};
  static constexpr platform::PriorityRequest kWorkerPriority{0, -20};
  // What the host's loop thread should ask for before it starts an engine.
  // Every scan waits twice for that thread (the input and output messages),
  // so a worker raised above it only takes the processor share the host
  // needs: beside busy loops, scans stretched further with the worker alone
  // at nice -20 than with neither raised, and held with both.
  static constexpr platform::PriorityRequest kHostLoopPriority = kWorkerPriority;

  // With the real 1 ms timer, whose next tick Sleep(1) waits for; the two
  // threads ask the system's scheduler for their priorities.
  CExecUCode();
  // The same, asking `scheduler` (borrowed; it must outlive the engine).
  explicit CExecUCode(platform::ThreadScheduler& scheduler);
  // With a given tick source and sleeper (borrowed; it must outlive the
  // engine), as the tests and benchmarks use; the worker runs at the
  // priority of the thread that starts it.
  CExecUCode(std::unique_ptr<platform::TickSource> ticks, platform::Sleeper& sleeper);
  // Waits for the worker to end while serving the host loop (the worker may
  // be blocked in a SendMessage to it). Call Stop first.
  ~CExecUCode() override;

 private:
  CExecUCode(platform::MultimediaTimer* timer, platform::ThreadScheduler& scheduler);

 public:
  CExecUCode(const CExecUCode&) = delete;
  CExecUCode& operator=(const CExecUCode&) = delete;

  void Initialize(IModuleDefSondrik* query, stPLCFlash* flash, CSocketClt* socket,
                  int writeDefaults, platform::Window* host, stInputData* in, stOutputData* out,
                  const std::string& series);
  // Starts the worker; a second call does nothing.
  void Start();
  // The host's switch of input X`input` (0-7) changed to `level`.
  void Input_Intr(unsigned short input, int level);
  // Asks the worker to end; returns at once.
  void Stop();

  // True while the 1 ms timer runs; false when it could not be started, in
  // which case the controller has no millisecond clock.
  bool TimerStarted() const { return timer_started_; }
  // What the clock's thread got from the scheduler, and the worker's once
  // Start has returned.
  platform::ThreadPriority ClockPriority() const;
  platform::ThreadPriority WorkerPriority() const;

  void OnMMTimer(int id) override;

  // The worker thread's body: start-up, then cycles until Stop.
  void Execute();

  CPLCElems& elems() { return *elems_; }
  CExecEnv& env() { return *env_; }
  // The project's program image; null before Initialize.
  stPLCFlash* flash() { return flash_; }
  CProgCmd& prog_cmd() { return *prog_cmd_; }
  CElemForcer& forcer() { return *forcer_; }
  CCommunication& comm() { return *comm_; }
  // The host window given to Initialize; null before.
  platform::Window* host_window() { return host_; }
  CSysParam& sys_param() { return *sys_param_; }
  CDataBlockInit& data_block_init() { return *data_block_init_; }

  // Verifies the stored block of a flash type: 1 when it is good, else the
  // model's default block replaces it and the answer is 0.
  int FileVerify(unsigned short type);
  // Copies a block into the buffer of its flash type, as long as the length
  // it states fits the buffer. A null block or an unknown type does nothing.
  void flash_write(unsigned short type, const unsigned char* block);

  // The outputs in STOP as the system block sets them: all off, from the
  // STOP pattern, or left as they are.
  void stop_output();

  // Run errors: records the code in SD20-SD24 with SM20-SM22; 60-63 stop.
  void ErrDisps(unsigned char code);
  // The watchdog check, after every instruction and at the end of a scan.
  void jdg_run_ovt();

  // The pre-run check of the compiled-program block, made at every change
  // to RUN: 0 when the program may run, 1 when it is refused. It records
  // where each subroutine and interrupt program begins.
  std::uint8_t ucode_compiler();
  // One pass of the main program, as every RUN scan makes it. Both run on
  // the worker thread, or on the caller's while the engine is not started.
  std::uint8_t run_main_program();

  // Runs the waiting requests of one interrupt queue, each interrupt program
  // one level above the program unit it interrupts: 66 when all eight
  // levels are in use (the requests stay), 1 when a request without an
  // interrupt program was dropped, else 0. Worker thread, between two
  // instructions.
  unsigned char ui_queue_man(UIQEUE* q);

 private:
  void construct(platform::ThreadScheduler* scheduler);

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
  void tick_timed_interrupts();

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
  void inter_task_manage();
  void on_pou_exit(unsigned short pou);

  // The instruction stream: dispatch, stepping over instructions, and the
  // operand access every handler uses.
  friend struct OpcodeTable;
  void bind_program();
  std::uint8_t pou_excuter(std::uint32_t code);
  int dispatch_other(EXC_ENV& exc);
  std::uint8_t refuse_instruction();
  std::uint8_t si_ins_jmp();
  std::uint8_t ci_ins_jmp(int record);
  std::uint32_t call_ins_len(const unsigned char* call) const;
  std::uint8_t one_ins_jmp();
  void register_input_intr(unsigned char n);
  std::uint8_t get_char(const unsigned char* op, unsigned char* dst, unsigned short start,
                        unsigned short count) const;
  std::uint8_t save_char(const unsigned char* op, const unsigned char* src, unsigned short start,
                         unsigned short count) const;
  std::uint8_t get_word(const unsigned char* op, unsigned short* dst, unsigned short start,
                        unsigned short count) const;
  std::uint8_t save_word(const unsigned char* op, unsigned short* src, unsigned short start,
                         unsigned short count) const;
  std::uint8_t get_dword(const unsigned char* op, unsigned int* dst, unsigned short start,
                         unsigned short count) const;
  std::uint8_t save_dword(const unsigned char* op, unsigned int* src, unsigned short start,
                          unsigned short count) const;
  std::uint8_t get_float(const unsigned char* op, float* dst, unsigned short start,
                         unsigned short count) const;
  std::uint8_t save_float(const unsigned char* op, const float* src, unsigned short start,
                          unsigned short count) const;

  // Instruction handlers: the basic codes, then one for each handler the
  // instruction set names (tarvex/instruction_set.h), defined in its
  // family's file under instructions/.
  static std::uint8_t f_CI_SIMPLE(const ElemAreas& areas, unsigned char*& pc, std::uint32_t& flow);
#define RV_DECLARE_HANDLER(op, name, bytes, kind, family, runs, handler) \
  std::uint8_t f_CI_##handler(EXC_ENV* exc);
#define RV_NO_DECLARATION(...)
  RV_INSTRUCTION_SET(RV_DECLARE_HANDLER, RV_NO_DECLARATION, RV_NO_DECLARATION)
#undef RV_DECLARE_HANDLER
#undef RV_NO_DECLARATION

  // Program flow: the forward searches of CJ, MC and FOR, what a skipped
  // instruction resets, and the parameters of CALL.
  bool flow_search_step();
  std::uint16_t opcode_at_scan() const;
  bool scan_holds(std::uint32_t bytes) const;
  bool entry_is(std::uint32_t offset, std::uint16_t opcode) const;
  bool scan_from_unit_start(std::uint16_t end_opcode);
  std::uint8_t skip_loop(EXC_ENV* exc, std::uint8_t status);
  void jmp_clear();
  void clear_skipped_coil(const unsigned char* p, std::uint32_t room);
  std::uint8_t call_subroutine(const EXC_ENV* exc);
  std::uint8_t stop_subroutine_pulses(std::uint32_t entry);
  std::uint8_t in_pass(unsigned char* bits, unsigned char* words, unsigned char* call);
  std::uint8_t out_pass(unsigned char bits, unsigned char words, unsigned char* call);

  // Timers and counters.
  // Timer or counter n (0-255): value and contact 0, a timer also stopped.
  void rst_timer(unsigned n);
  void rst_counter(unsigned n);
  // Brings the 1 ms timers up to the last tick, before every scan.
  void take_1ms_ticks();
  void stop_all_timer();
  void cnt_init();
  void pto_switchoff_init();
  bool pulse_output_busy(unsigned channel) const;

  // Step ladder, local relays and edges (instructions/step_ladder.cpp).
  // The steps of the STL at scan_ptr and of the STLs right after it go into
  // the join list: 1 when they are several (a parallel join), else 0.
  std::uint8_t p_bus_meet_analyse();
  // 1 when every step of the join list is active.
  std::uint8_t par_s_all_on() const;
  bool step_in_table(std::uint32_t n) const;
  std::uint8_t pass_step_block(EXC_ENV* exc, unsigned char* from, bool clear, std::uint8_t status);
  std::uint8_t step_transfer(EXC_ENV* exc, bool set_on, bool reset_off);
  std::uint8_t local_relay(EXC_ENV* exc, unsigned instruction);
  // The step ladder's state: whether a step section is open (from an STL
  // up to RET), the steps of the block that the last STL opened, and which
  // steps were active when their STL last ran, so that the outputs of a
  // step that has just turned off are reset once. Nothing resets it at a
  // change to RUN: a step active at the stop has its outputs reset at the
  // first pass after the next start. It belongs to the engine, not to the
  // process, so a project opened after another one starts with no step
  // section open and no step remembered as active.
  struct StepLadder {
    static constexpr unsigned kJoinSteps = 16;
    // The largest S area of the models.
    static constexpr unsigned kSteps = 1024;
    std::uint8_t stl_active = 0;
    std::array<std::uint16_t, kJoinSteps> join_list{};
    std::int8_t join_count = 0;
    std::array<std::uint8_t, kSteps> step_was_active{};
  };
  StepLadder stl_;

  // Checksums, potentiometers and clock instructions
  // (instructions/checksum_clock.cpp).
  // The hour meters, one per instance number that HOUR instructions carry:
  // whether the meter ran at its last execution, and the second of the hour
  // (minute x 60 + second of the clock) it saw then. Every change to RUN
  // stops them all, so that no time in STOP is counted.
  struct HourMeter {
    std::uint8_t running = 0;
    std::uint32_t last = 0;
  };
  static constexpr unsigned kHourMeters = 256;
  std::array<HourMeter, kHourMeters> hour_meter{};
  void stop_hour_meters();

  // PID and wave generators (instructions/pid_waves.cpp).
  // The wave generators' state, one entry per instance number (0-99) that
  // each wave instruction carries. The phase: 0 idle, 1 running (TRIANGLE:
  // rising), 0x11 falling (TRIANGLE only). Only an execution with the power
  // flow off puts an instance back to idle; STOP and RUN leave it as it is.
  static constexpr unsigned kWaveInstances = 100;
  std::array<std::uint8_t, kWaveInstances> wave_phase{};
  // Executions since the segment began, saturating at 32767.
  std::array<std::int16_t, kWaveInstances> wave_step{};

  // High-speed counters, high-speed compare and pulse outputs
  // (instructions/high_speed_counters.cpp, instructions/high_speed_compare.cpp,
  // instructions/pulse_outputs.cpp).
  // The pulses the host reported for X0-X5 in this cycle, applied to the
  // counters and speed measurements; the start inputs X6 and X7.
  void HIGHINT_IN_ZERO(int n);
  void HIGHINT_IN_ONE(int n);
  void HIGHINT_IN_TWO(int n);
  void HIGHINT_IN_THREE(int n);
  void HIGHINT_IN_FOUR(int n);
  void HIGHINT_IN_FIVE(int n);
  void count_b_input(int input, int n);
  void count_single_input(int input, int n);
  void HIGHINT_IN_SIX();
  void HIGHINT_IN_SEVEN();
  void start_armed_counter(unsigned slot);
  // One count of n pulses on a slot's counter, up or down, then its reset
  // input, contact and compare commands.
  void hc_count(unsigned slot, int n, bool up);
  // Marks (on) or releases the inputs a counter takes while it counts.
  void hc_group_init(unsigned counter, bool on);
  // Mode 0 releases input Xn, mode 3 marks it taken.
  void cancel_capture(unsigned char input, unsigned char mode);
  // SPD on Xn: mode 0 off, 1 on, 2 the instruction's advance of the window.
  void spd_xn(unsigned input, unsigned char mode);
  void spd_pulses(unsigned input, int n);
  // The three result words of SPD: the word operand at offset 10, plus
  // `offset`; 0 or the run error.
  std::uint8_t get_word_point(const unsigned char* pc, unsigned short offset,
                              unsigned short*& words) const;

  std::uint8_t set_reset_command(EXC_ENV* exc, std::uint8_t kind);
  std::uint8_t table_command(EXC_ENV* exc, std::uint8_t mode);
  void hc_cmd_save(const cmd_copy_str& cmd);
  void hc_cmd_del(std::uint8_t id);
  void hccmd_combinate();
  void read_dhsp_dhst_num(std::uint8_t mode, cmd_copy_str& cmd);
  void ref_dhsp_dhst_num(std::uint8_t mode, cmd_copy_str& cmd);
  // Compares a counter slot's new value with its commands.
  void hccmd_in_out(std::int32_t value, unsigned slot);
  void hccmd_push(CompareEvent e);
  // The task pass: acts on the matches of this cycle, oldest first.
  void hccmd_buf_act();
  void hccmd_act(const CompareEvent& e);

  // Ends the function on output n: Y(n) off, SM(82 + n) off, record cleared.
  void stop_pulse_output(unsigned n);
  // A PWM started or changed: its phase by the cycle and its output.
  void pwm_set(unsigned n);
  void PositionFrq_change(unsigned n);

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
  std::unique_ptr<CElemForcer> forcer_;
  std::unique_ptr<CProgCmd> prog_cmd_;
  std::unique_ptr<CSysParam> sys_param_;
  std::unique_ptr<CExecThread> thread_;
  std::unique_ptr<CDataBlockInit> data_block_init_;
  std::unique_ptr<CInputIntr> input_intr_;
  IModuleDefSondrik* query_ = nullptr;
  stPLCFlash* flash_ = nullptr;
  platform::Window* host_ = nullptr;
  bool timer_started_ = false;

  // The dispatcher's view of the running program: the compiled-program
  // buffer (every instruction must lie wholly inside it, also when a block
  // was written while in RUN) and the element areas, both taken before each
  // pass of the main program and before the pre-run check.
  unsigned char* ucode_begin_ = nullptr;
  std::uint32_t ucode_size_ = 0;
  ElemAreas areas_;
};

// The engine's calls into its program image, system block, interrupts,
// timers, forces, monitor and communication link. Where the work is not
// carried out, the call does what the controller does with an empty
// program image.
#include "comm/communication.h"
#include "tarvex/data_block_init.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"
#include "task_helper.h"

void CExecUCode::on_input_edge(unsigned short /*input*/, int /*level*/) {}
void CExecUCode::highSpeed_Act() {}
void CExecUCode::apply_system_block() {
  sys_param_->apply_system_block();
}
void CExecUCode::save_retained() {
  prog_cmd_->save_retained();
}
void CExecUCode::restore_retained() {
  prog_cmd_->restore_retained();
}
void CExecUCode::load_data_block() {
  data_block_init_->load_data_block();
}
void CExecUCode::reset_capture() {}
void CExecUCode::apply_forces() {}
void CExecUCode::arm_monitor() {}
void CExecUCode::comm_exe() {
  comm_->comm_exe(PRO_PROGRAM);
}

// Every request is acknowledged by the frame layer; no command is carried
// out, so none draws a reply of its own.
S_FRAME_SHEET* CExecUCode::on_frame(S_FRAME_SHEET* /*frame*/) {
  return nullptr;
}
void CExecUCode::stop_all_timer() {}
void CExecUCode::cnt_init() {}
void CExecUCode::pto_switchoff_init() {}

void CExecUCode::inter_task_manage() {
  task_->inter_task_manage();
}

// No input is armed for an interrupt program: inputs raise no interrupts.
void CExecUCode::register_input_intr(unsigned char /*n*/) {}

bool CExecUCode::pulse_output_busy(unsigned /*channel*/) const {
  return false;
}

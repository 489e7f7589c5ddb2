// The engine's calls into its program image, system block, interrupts,
// timers, forces, monitor and communication link. Where the work is not
// carried out, the call does what the controller does with an empty
// program image.
#include "comm/communication.h"
#include "cycle/task_helper.h"
#include "interrupts/input_intr.h"
#include "tarvex/data_block_init.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"

void CExecUCode::on_input_edge(unsigned short input, int level) {
  input_intr_->on_input_edge(input, level);
}
void CExecUCode::apply_system_block() { sys_param_->apply_system_block(); }
void CExecUCode::save_retained() { prog_cmd_->save_retained(); }
void CExecUCode::restore_retained() { prog_cmd_->restore_retained(); }
void CExecUCode::load_data_block() { data_block_init_->load_data_block(); }
void CExecUCode::reset_capture() {
  input_intr_->reset_capture();
  env_->clear_high_speed_counting();
}
void CExecUCode::apply_forces() { forcer_->apply_forces(); }
void CExecUCode::arm_monitor() { prog_cmd_->arm_monitor(); }
void CExecUCode::comm_exe() {
  CProgCmd::Serving serving(*prog_cmd_);
  comm_->comm_exe(PRO_PROGRAM);
}

void CExecUCode::inter_task_manage() {
  task_->inter_task_manage();
  if (env_->hs_compare.pending != 0) hccmd_buf_act();
}

void CExecUCode::register_input_intr(unsigned char n) { input_intr_->register_input_intr(n); }

// A subroutine returns; the programming tool may monitor its elements.
void CExecUCode::on_pou_exit(unsigned short pou) { prog_cmd_->monitor_on_pou_exit(pou); }

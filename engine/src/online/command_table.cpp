// Which command each request code runs.
#include "tarvex/flash_block.h"
#include "tarvex/plc_flash.h"
#include "tarvex/prog_cmd.h"

// Turns each request code into a call to the handler that answers it and returns that handler's
// result. Codes that differ only in a slot, a block or a flag share one helper: the password codes
// pass slot 0 to 2, the restore codes a block type, and the lock codes 1 or 0. Multi-frame force
// and write requests collect their frames in the transfer buffer and run the list action on the
// closing frame. Their single-frame twins pass the same actions to single_frame. Any code outside
// the request range returns 0.
std::uint8_t CProgCmd::dispatch_command(std::uint8_t code) {
  switch (code) {
    case CMD_READ_D:
      return cmd_read_d();
    case CMD_SET_MONITOR:
      return cmd_set_monitor();
    case CMD_READ_MONITOR:
      return cmd_read_monitor();
    case CMD_LIST_FORCES:
      return cmd_list_forces();
    case CMD_CLEAR_FORCES:
      return cmd_clear_forces();
    case CMD_CLEAR_ELEMENTS:
      return cmd_clear_elements();
    case CMD_RESTORE_UCODE:
      return restore_default(FLASH_UCODE);
    case CMD_RESTORE_SYS:
      return restore_default(FLASH_SYSTEM);
    case CMD_RESTORE_DB:
      return restore_default(FLASH_DATA_BLOCK);
    case CMD_FACTORY_RESET:
      return cmd_factory_reset();
    case CMD_RUN:
      return cmd_run();
    case CMD_STOP:
      return cmd_stop();
    case CMD_CLEAR_RETAIN:
      return clear_retained_area();
    case CMD_CHANGE_PW1:
      return change_password(0);
    case CMD_CHECK_PW1:
      return check_password(0);
    case CMD_CHANGE_PW2:
      return change_password(1);
    case CMD_CHECK_PW2:
      return check_password(1);
    case CMD_CHANGE_PW3:
      return change_password(2);
    case CMD_CHECK_PW3:
      return check_password(2);
    // All six download codes share download_block, which finds its block through kBlockTypes by
    // the offset of the code from CMD_DOWNLOAD_UCODE. These codes must therefore stay consecutive
    // and in the same order as that table.
    case CMD_DOWNLOAD_UCODE:
    case CMD_DOWNLOAD_SYS:
    case CMD_DOWNLOAD_DB:
    case CMD_DOWNLOAD_POUTABLE:
    case CMD_DOWNLOAD_GVT:
    case CMD_DOWNLOAD_DBSRC:
      return download_block();
    // Like the downloads, cmd_upload picks its block by the offset from CMD_UPLOAD_UCODE, so the
    // order of these six codes is tied to kBlockTypes.
    case CMD_UPLOAD_UCODE:
    case CMD_UPLOAD_SYS:
    case CMD_UPLOAD_DB:
    case CMD_UPLOAD_POUTABLE:
    case CMD_UPLOAD_GVT:
    case CMD_UPLOAD_DBSRC:
      return cmd_upload();
    case CMD_READ_CLOCK:
      return cmd_read_clock();
    case CMD_SET_CLOCK:
      return cmd_set_clock();
    case CMD_ECHO:
      return cmd_echo();
    // These codes change nothing and are answered with a bare ACK.
    case CMD_NOOP_6E:
    case CMD_NOOP_82:
    case CMD_NOOP_83:
      return REPLY_ACK;
    case CMD_PLC_INFO:
      return cmd_plc_info();
    case CMD_UCODE_ID:
      return block_id(stPLCFlash::kUCode);
    case CMD_SYS_ID:
      return block_id(stPLCFlash::kSystemBlock);
    case CMD_DB_ID:
      return block_id(stPLCFlash::kDataBlock);
    case CMD_READ_RUN:
      return cmd_read_run();
    // The opening frame aims the collection at the whole transfer buffer, each data frame appends
    // to it, and the closing frame hands the collected bytes to the action.
    case CMD_ADD_FORCES:
      return collect_packets(xfer_buf_.data(), xfer_buf_.size(), &CProgCmd::add_forces);
    case CMD_REMOVE_FORCES:
      return collect_packets(xfer_buf_.data(), xfer_buf_.size(), &CProgCmd::remove_forces);
    case CMD_WRITE_ITEMS:
      return collect_packets(xfer_buf_.data(), xfer_buf_.size(), &CProgCmd::write_items);
    case CMD_ADD_FORCES_SINGLE:
      return single_frame(&CProgCmd::add_forces);
    case CMD_REMOVE_FORCES_SINGLE:
      return single_frame(&CProgCmd::remove_forces);
    case CMD_WRITE_ITEMS_SINGLE:
      return single_frame(&CProgCmd::write_items);
    case CMD_PROJECT_CHANGED:
      return cmd_project_changed();
    case CMD_CLEAR_ERRORS:
      return cmd_clear_errors();
    case CMD_READ_MEMORY:
    case CMD_WRITE_MEMORY:
      return cmd_memory();
    case CMD_LOCK_UPLOAD:
      return set_upload_lock(1);
    case CMD_UNLOCK_UPLOAD:
      return set_upload_lock(0);
    default:
      // Every other request code is reserved; link codes (an ENQ, ACK or
      // CAN that opened an exchange) answer nothing.
      return code >= CCommunication::kFirstRequest && code <= CCommunication::kLastRequest
                 ? REPLY_NAK
                 : 0;
  }
}

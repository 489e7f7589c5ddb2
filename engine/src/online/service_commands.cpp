// The programming tool's short services on the controller: run control and
// notices to the host, clearing and restoring, the clock, the status and
// block identification, the echo and the memory requests.
#include <array>
#include <cstring>

#include "image/model_family.h"
#include "tarvex/elem_forcer.h"
#include "tarvex/engine_messages.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/special_elements.h"
#include "tarvex/sys_param.h"

namespace {

using namespace special_elements;

constexpr unsigned kErrorHistoryDepth = 5;
constexpr unsigned kClockWords = 7;
constexpr unsigned kClockSetWords = 6;  // year ... second

// The blocks a factory reset writes, in this order; the data-block source
// follows for the models that have one.
constexpr std::array<std::uint16_t, 5> kResetBlocks{FLASH_UCODE, FLASH_SYSTEM, FLASH_DATA_BLOCK,
                                                    FLASH_POU_TABLE, FLASH_GLOBAL_VARS};

// The PLC-information reply.
constexpr std::size_t kPlcInfoBytes = 56;
constexpr std::size_t kInfoSd0 = 0;  // SD0-SD3
constexpr std::size_t kInfoLastError = 8;
constexpr std::size_t kInfoSd4 = 10;
constexpr std::size_t kInfoScanTimes = 12;
constexpr std::size_t kInfoRunning = 18;
constexpr std::size_t kInfoSm4 = 20;
constexpr std::size_t kInfoCondition = 22;
constexpr std::size_t kInfoIoSizes = 24;
constexpr std::size_t kInfoSd12 = 44;
constexpr std::size_t kInfoSd120 = 46;
constexpr std::size_t kInfoRecord14 = 48;
constexpr unsigned kInfoRecord14Places = 4;
constexpr std::uint16_t kInfoSd120Base = 0x0180;
constexpr std::uint16_t kSd120Mask = 0x7F;
// A record-14 entry that says something has one of its low 13 bits set.
constexpr std::uint16_t kRecord14ValueMask = 0x1FFF;

// The identification reply: the block's 16 identification bytes and its
// two CRC bytes.
constexpr std::size_t kBlockIdBytes = stFlashBlock::kIdentSize + 2;
// The smallest stated length whose CRC bytes lie after the length field.
constexpr std::uint32_t kSmallestIdentifiedLength = 5;

}  // namespace

// --- Run control and notices ---------------------------------------------

std::uint8_t CProgCmd::cmd_run() {
  env_->remote_run_req = true;
  post_to_host(WM_SIM_RUN);
  return REPLY_ACK;
}

// The controller stops through the host's own STOP path.
std::uint8_t CProgCmd::cmd_stop() {
  env_->remote_run_req = false;
  post_to_host(WM_SIM_STOP);
  return REPLY_ACK;
}

std::uint8_t CProgCmd::cmd_project_changed() {
  post_to_host(WM_SIM_DIRTY);
  return REPLY_ACK;
}

// Posted, never sent: the worker does not wait for the user-interface
// thread here.
void CProgCmd::post_to_host(unsigned message) {
  if (platform::Window* host = engine_->host_window()) {
    host->PostMessage(message);
  }
}

// --- Clearing and restoring ----------------------------------------------

std::uint8_t CProgCmd::cmd_clear_elements() {
  elems_->x_y_ini();
  elems_->element_ini();
  return REPLY_ACK;
}

std::uint8_t CProgCmd::cmd_clear_errors() {
  env_->err_flags = {};
  elems_->Set_SM(SM_SYSTEM_ERROR, 0);
  elems_->Set_SD(SD_SYSTEM_ERROR, 0);
  for (unsigned i = 0; i < kErrorHistoryDepth; ++i) {
    elems_->Set_SD(SD_ERROR_HISTORY + i, 0);
  }
  return REPLY_ACK;
}

// A restored system block is applied only at the next change to RUN.
std::uint8_t CProgCmd::restore_default(std::uint16_t type) {
  if (env_->options & CExecEnv::kOptionLockDefaults) {
    return REPLY_NAK;
  }
  engine_->flash_write(type, env_->default_block(type));
  return REPLY_ACK;
}

std::uint8_t CProgCmd::cmd_factory_reset() {
  if (env_->options & CExecEnv::kOptionLockDefaults) {
    return REPLY_NAK;
  }
  elems_->sm_sd_initial();
  cmd_clear_elements();
  reset_passwords();
  forcer_->clear_forces();
  cmd_clear_errors();
  for (const std::uint16_t type : kResetBlocks) {
    engine_->flash_write(type, env_->default_block(type));
  }
  const ModelFamily family = model_family(elems_->Get_SD(SD_MODEL));
  if (family == ModelFamily::Code20 || family == ModelFamily::Rv50) {
    engine_->flash_write(FLASH_DATA_SOURCE, env_->default_block(FLASH_DATA_SOURCE));
  }
  return REPLY_ACK;
}

std::uint8_t CProgCmd::set_upload_lock(std::uint8_t locked) {
  passwords_[0].upload_lock = locked;
  return REPLY_ACK;
}

// --- The clock ------------------------------------------------------------

std::uint8_t CProgCmd::cmd_read_clock() {
  for (unsigned i = 0; i < kClockWords; ++i) {
    put_be16(reply_data_.data() + 2 * i, elems_->Get_SD(SD_CLOCK_FIRST + i));
  }
  reply_len_ = 2 * kClockWords;
  return REPLY_DATA;
}

std::uint8_t CProgCmd::cmd_set_clock() {
  if (request_->len < 2 * kClockSetWords) {
    return REPLY_NAK;
  }
  std::array<unsigned short, kClockSetWords> date_time{};
  for (unsigned i = 0; i < kClockSetWords; ++i) {
    date_time[i] = get_be16(request_->data + 2 * i);
  }
  return set_clock(date_time.data()) == 0 ? REPLY_ACK : REPLY_NAK;
}

// --- Status and identification ---------------------------------------------

std::uint8_t CProgCmd::cmd_read_run() {
  reply_data_[0] = elems_->Get_SM(SM_RUNNING);
  reply_len_ = 1;
  return REPLY_DATA;
}

std::uint8_t CProgCmd::cmd_plc_info() {
  const CPLCElems& elems = *elems_;
  std::uint8_t* out = reply_data_.data();
  std::memset(out, 0, kPlcInfoBytes);
  for (unsigned i = 0; i < 4; ++i) {
    put_be16(out + kInfoSd0 + 2 * i, elems.Get_SD(SD_MODEL + i));
  }
  put_be16(out + kInfoLastError, elems.Get_SD(SD_ERROR_HISTORY));
  put_be16(out + kInfoSd4, elems.Get_SD(SD_STATUS_4));
  for (unsigned i = 0; i < 3; ++i) {
    put_be16(out + kInfoScanTimes + 2 * i, elems.Get_SD(SD_SCAN_NOW + i));
  }
  put_be16(out + kInfoRunning, elems.Get_SM(SM_RUNNING));
  put_be16(out + kInfoSm4, elems.Get_SM(SM_STATUS_4));
  const std::uint16_t condition = elems.Get_SM(SM_SYSTEM_ERROR) == 1  ? 2
                                  : elems.Get_SM(SM_KEPT_TO_RUN) == 1 ? 1
                                                                      : 0;
  put_be16(out + kInfoCondition, condition);
  put_be16(out + kInfoIoSizes, elems.Get_SD(SD_MAIN_IO));
  put_be16(out + kInfoIoSizes + 2, elems.Get_SD(SD_EXT_IO));
  put_be16(out + kInfoSd12, elems.Get_SD(SD_STATUS_12));
  put_be16(out + kInfoSd120, kInfoSd120Base | (elems.Get_SD(SD_STATUS_120) & kSd120Mask));

  // Entries 1 to 4 that say something come first; the places left take
  // entries 8, 7, 6 and 5 in that order.
  const CSysParam& sys = engine_->sys_param();
  unsigned place = 0;
  for (unsigned i = 0; i < kInfoRecord14Places; ++i) {
    const std::uint16_t entry = sys.record14_entry(i);
    if (entry & kRecord14ValueMask) {
      put_be16(out + kInfoRecord14 + 2 * place++, entry);
    }
  }
  for (unsigned from = CSysParam::kRecord14Entries - 1; place < kInfoRecord14Places; --from) {
    put_be16(out + kInfoRecord14 + 2 * place++, sys.record14_entry(from));
  }
  reply_len_ = kPlcInfoBytes;
  return REPLY_DATA;
}

// The stored block is read as it is, without a check of its marks or CRC.
std::uint8_t CProgCmd::block_id(unsigned buffer) {
  const std::uint8_t* block = flash_ != nullptr ? flash_->buffer[buffer] : nullptr;
  const std::uint32_t capacity = flash_ != nullptr ? flash_->capacity[buffer] : 0;
  if (block == nullptr || capacity < stFlashBlock::kPayloadOffset) {
    return REPLY_NAK;
  }
  const std::uint32_t length = block_length(block);
  if (length < kSmallestIdentifiedLength || length > capacity) {
    return REPLY_NAK;
  }
  std::memcpy(reply_data_.data(), block + stFlashBlock::kIdentOffset, stFlashBlock::kIdentSize);
  const std::uint8_t* crc = block + length - stFlashBlock::kTrailerSize;
  reply_data_[stFlashBlock::kIdentSize] = crc[0];
  reply_data_[stFlashBlock::kIdentSize + 1] = crc[1];
  reply_len_ = kBlockIdBytes;
  return REPLY_DATA;
}

// --- Other codes ------------------------------------------------------------

// The request goes back exactly as it came, sequence and CRC included, and
// nothing else follows it.
std::uint8_t CProgCmd::cmd_echo() {
  comm_->SendData(request_);
  return 0;
}

// The controller opens no memory region to the programming tool, so every
// read and write of memory is refused and nothing is touched.
std::uint8_t CProgCmd::cmd_memory() { return REPLY_NAK; }

// The multi-frame exchanges of the command handler: replies sent in packets
// of 240 bytes, one per acknowledgement, closed by an ENQ frame; requests
// collected from their data frames until the closing ENQ; and the program
// blocks downloaded and uploaded that way.
#include <array>
#include <cstring>

#include "image/block_crc.h"
#include "tarvex/exec_ucode.h"
#include "tarvex/flash_block.h"
#include "tarvex/prog_cmd.h"
#include "tarvex/sys_param.h"

namespace {

// The block each download code (from 0x5D) and upload code (from 0x63)
// names, in code order.
constexpr std::array<std::uint16_t, 6> kBlockTypes{
    FLASH_UCODE,     FLASH_SYSTEM,      FLASH_DATA_BLOCK,
    FLASH_POU_TABLE, FLASH_GLOBAL_VARS, FLASH_DATA_SOURCE,
};

std::uint16_t download_type(std::uint8_t code) { return kBlockTypes[code - CMD_DOWNLOAD_UCODE]; }
std::uint16_t upload_type(std::uint8_t code) { return kBlockTypes[code - CMD_UPLOAD_UCODE]; }

// A collected request's data frame with this number draws an acceptance of
// its own: the next one restarts the count with 0xFF.
constexpr std::uint8_t kLastCountedSeq = 0xFE;

// CMD_READ_D's request and the head of its reply: count n, two bytes the
// controller only echoes, first register s.
constexpr std::size_t kReadDHeader = 6;
constexpr std::size_t kReadDStartOffset = 4;

}  // namespace

// --- Replies in packets ---------------------------------------------------

void CProgCmd::start_reply(std::size_t length) {
  xfer_ptr_ = xfer_buf_.data();
  const std::size_t full = length / kPacketBytes;
  const std::size_t rest = length % kPacketBytes;
  last_packet_ = static_cast<std::uint16_t>(rest != 0 ? rest : kPacketBytes);
  // The count includes the closing frame.
  packets_left_ = static_cast<std::uint16_t>(full + (rest != 0 ? 2 : 1));
}

std::uint8_t CProgCmd::send_reply_packets() {
  if (packets_left_ == 0) {
    return 0;
  }
  std::uint8_t result = CMD_END_TRANSFER;
  if (packets_left_ > 1) {
    const std::size_t size = packets_left_ == 2 ? last_packet_ : kPacketBytes;
    std::memcpy(reply_data_.data(), xfer_ptr_, size);
    xfer_ptr_ += size;
    reply_len_ = static_cast<std::uint16_t>(size);
    result = REPLY_DATA;
  }
  --packets_left_;
  return result;
}

std::uint8_t CProgCmd::reply_in_packets(Command build) {
  if (is_opening()) {
    if (const std::uint8_t refusal = (this->*build)()) {
      // A deliberate choice: a refused upload, READ_D or monitor read also
      // ends the reply still being sent, so that an acknowledgement meant
      // for the old reply cannot draw its remaining packets after the
      // refusal.
      packets_left_ = 0;
      return refusal;
    }
  }
  return send_reply_packets();
}

std::uint8_t CProgCmd::cmd_read_d() { return reply_in_packets(&CProgCmd::build_read_d); }

std::uint8_t CProgCmd::build_read_d() {
  const S_FRAME_SHEET& request = *request_;
  if (request.len < kReadDHeader) {
    return REPLY_NAK;
  }
  // Wide enough that neither sum can wrap.
  const std::uint32_t count = get_be16(request.data);
  const std::uint32_t first = get_be16(request.data + kReadDStartOffset);
  const std::uint32_t length = 2 * count + kReadDHeader;
  if (first + count > static_cast<std::uint32_t>(elems_->D_RANG()) || length > xfer_buf_.size()) {
    return REPLY_NAK;
  }
  std::uint8_t* out = xfer_buf_.data();
  std::memcpy(out, request.data, kReadDHeader);
  for (std::uint32_t i = 0; i < count; ++i) {
    put_be16(out + kReadDHeader + 2 * i, elems_->Get_D(first + i));
  }
  start_reply(length);
  return 0;
}

// --- Uploads --------------------------------------------------------------

std::uint8_t CProgCmd::cmd_upload() { return reply_in_packets(&CProgCmd::build_upload); }

std::uint8_t CProgCmd::build_upload() {
  if (passwords_[0].upload_lock != 0) {
    return REPLY_NAK;
  }
  std::uint32_t length = 0;
  const std::uint8_t* block = upload_source(upload_type(current_cmd_), length);
  if (block == nullptr || length > xfer_buf_.size()) {
    return REPLY_NAK;
  }
  std::memcpy(xfer_buf_.data(), block, length);
  start_reply(length);
  return 0;
}

const std::uint8_t* CProgCmd::upload_source(std::uint16_t type, std::uint32_t& length) const {
  const std::optional<stPLCFlash::Buffer> buffer = flash_buffer_of(type);
  if (flash_ != nullptr && buffer) {
    const std::uint8_t* stored = flash_->buffer[*buffer];
    const std::uint32_t capacity = flash_->capacity[*buffer];
    if (stored != nullptr && capacity >= stFlashBlock::kPayloadOffset) {
      const std::uint32_t stated = block_length(stored);
      const bool whole = stated > stFlashBlock::kTrailerSize && stated <= capacity &&
                         block_crc(stored, stated - stFlashBlock::kTrailerSize) ==
                             get_be16(stored + stated - stFlashBlock::kTrailerSize);
      if (whole) {
        length = stated;
        return stored;
      }
    }
  }
  // A missing or damaged block goes up as the model's default; the
  // programming tool tells it by its identification.
  const std::uint8_t* fallback = env_->default_block(type);
  if (fallback != nullptr) {
    length = block_length(fallback);
  }
  return fallback;
}

// --- Requests in several frames -------------------------------------------

std::uint8_t CProgCmd::collect_packets(std::uint8_t* dest, std::size_t capacity, ListAction act) {
  if (is_opening()) {
    transfer_complete_ = false;
    open_transfer_ = current_cmd_;
    xfer_begin_ = xfer_ptr_ = dest;
    xfer_end_ = dest + capacity;
    return 0;
  }
  if (open_transfer_ != current_cmd_) {
    return REPLY_NAK;
  }
  if (is_closing()) {
    open_transfer_ = 0;
    const std::uint8_t result =
        (this->*act)(xfer_begin_, static_cast<std::size_t>(xfer_ptr_ - xfer_begin_));
    transfer_complete_ = true;
    return result;
  }
  const std::size_t length = request_->len;
  if (length > static_cast<std::size_t>(xfer_end_ - xfer_ptr_)) {
    return REPLY_NAK;
  }
  std::memcpy(xfer_ptr_, request_->data, length);
  xfer_ptr_ += length;
  return request_->seq == kLastCountedSeq ? REPLY_ACK : 0;
}

// --- Downloads ------------------------------------------------------------

std::uint8_t CProgCmd::download_block() {
  if (is_opening()) {
    transfer_complete_ = false;
    open_transfer_ = current_cmd_;
    const std::optional<stPLCFlash::Buffer> buffer = flash_buffer_of(download_type(current_cmd_));
    const bool stored = flash_ != nullptr && buffer && flash_->buffer[*buffer] != nullptr;
    download_capacity_ = stored ? flash_->capacity[*buffer] : 0;
    download_received_ = 0;
    return 0;
  }
  if (open_transfer_ != current_cmd_) {
    return REPLY_NAK;
  }
  if (is_closing()) {
    open_transfer_ = 0;
    // A stated length that cannot be a block of this buffer is refused
    // before the transfer counts as complete, so the monitor keeps
    // reporting no items; any other refusal completes the transfer.
    const std::uint32_t stated = block_length(xfer_buf_.data());
    if (stated <= stFlashBlock::kTrailerSize || stated > download_capacity_) {
      return REPLY_NAK;
    }
    transfer_complete_ = true;
    return store_download();
  }
  // Once a frame has not fitted, the count stays above the capacity and
  // every later data frame of the transfer is refused too.
  const std::uint32_t length = request_->len;
  if (download_received_ > download_capacity_ || length > download_capacity_ - download_received_) {
    download_received_ = download_capacity_ + 1;
    return REPLY_NAK;
  }
  std::memcpy(xfer_buf_.data() + download_received_, request_->data, length);
  download_received_ += length;
  return 0;
}

std::uint8_t CProgCmd::store_download() {
  const std::uint8_t* block = xfer_buf_.data();
  const std::uint32_t received = download_received_;
  // Only a whole block is written: exactly the bytes its length field
  // states arrived, they fit the project's buffer, and the marks and the CRC
  // are right. Anything else leaves the stored block and the running
  // program as they were.
  const bool whole = received <= download_capacity_ && received >= stFlashBlock::kMinLength &&
                     block_length(block) == received && block_is_good(block, received);
  if (!whole) {
    return REPLY_NAK;
  }
  const std::uint16_t type = download_type(current_cmd_);
  engine_->flash_write(type, block);
  if (type == FLASH_SYSTEM) {
    engine_->sys_param().apply_system_block();
  }
  return REPLY_ACK;
}

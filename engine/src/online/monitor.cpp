// The element monitor: the programming tool sets a list of element items
// for one program unit, the engine captures their values once per scan (or
// at the monitored subroutine's return, where its local elements can be
// read), and the tool reads the last capture.
#include <cstring>

#include "online/elem_item.h"
#include "tarvex/elem_reader.h"
#include "tarvex/exec_env.h"
#include "tarvex/flash_block.h"
#include "tarvex/prog_cmd.h"

namespace {

// The monitor list: the POU id, the item count, then the items.
constexpr std::size_t kPouIdBytes = 2;
constexpr std::size_t kCountOffset = 2;
constexpr std::size_t kItemsOffset = 3;

enum class ListShape {
  Readable,
  UnknownForm,  // an item of a form the protocol does not know: no capture
  Truncated,    // the count claims more items than arrived
};

// Walks the items of a monitor list without reading past `length`.
ListShape shape_of(const std::uint8_t* list, std::size_t length) {
  if (length < kItemsOffset) {
    return ListShape::Truncated;
  }
  std::size_t pos = kItemsOffset;
  for (unsigned i = 0; i < list[kCountOffset]; ++i) {
    if (pos >= length) {
      return ListShape::Truncated;
    }
    const std::size_t size = elem_item::header_size(list[pos]);
    if (size == 0) {
      return ListShape::UnknownForm;
    }
    if (size > length - pos) {
      return ListShape::Truncated;
    }
    pos += size;
  }
  return ListShape::Readable;
}

}  // namespace

std::uint8_t CProgCmd::cmd_set_monitor() {
  if (is_opening()) {
    // The list being collected is not yet a list.
    monitor_request_len_ = 0;
  }
  return collect_packets(monitor_request_.data(), monitor_request_.size(),
                         &CProgCmd::take_monitor_list);
}

std::uint8_t CProgCmd::take_monitor_list(const std::uint8_t* list, std::size_t length) {
  monitor_request_len_ = length;
  env_->monitored_pou = length >= kPouIdBytes ? get_be16(list) : 0;
  // A list of an unknown form is kept: every read of it is refused.
  return shape_of(list, length) == ListShape::Truncated ? REPLY_NAK : REPLY_ACK;
}

std::uint8_t CProgCmd::cmd_read_monitor() {
  return reply_in_packets(&CProgCmd::build_monitor_reply);
}

std::uint8_t CProgCmd::build_monitor_reply() {
  if (!transfer_complete_) {
    // While any list is on its way the monitor reports no items.
    xfer_buf_[0] = 0;
    start_reply(1);
    return 0;
  }
  // Between scans: a capture now, unless the monitored subroutine's return
  // already took this scan's.
  if (read_monitor(env_->monitored_pou) != REPLY_ACK) {
    return REPLY_NAK;
  }
  // Sent from a copy, so that a capture in a later scan cannot mix into
  // the packets still to go.
  std::memcpy(xfer_buf_.data(), monitor_reply_.data(), monitor_reply_len_);
  start_reply(monitor_reply_len_);
  return 0;
}

std::uint8_t CProgCmd::monitor_on_pou_exit(unsigned short pou) {
  if (pou != env_->monitored_pou || !transfer_complete_) {
    return 0;
  }
  return read_monitor(pou);
}

std::uint8_t CProgCmd::read_monitor(unsigned short pou) {
  if (!monitor_armed_) {
    return REPLY_ACK;
  }
  const std::uint8_t* list = monitor_request_.data();
  if (shape_of(list, monitor_request_len_) != ListShape::Readable) {
    return REPLY_NAK;
  }
  CExecEnv& env = *env_;
  // Outside the monitored unit its local elements are not at hand.
  env.monitor_local_ok = env.level < CExecEnv::kCallLevels && pou == env.pou_id[env.level];

  std::size_t out = 1;
  std::uint8_t records = 0;
  std::size_t pos = kItemsOffset;
  for (unsigned i = 0; i < list[kCountOffset]; ++i) {
    const std::uint8_t* item = list + pos;
    // An item that cannot be read is only left out.
    if (read_monitor_item(item) == REPLY_ACK) {
      std::memcpy(monitor_reply_.data() + out, reader_->record(), reader_->record_size());
      out += reader_->record_size();
      ++records;
    }
    pos += elem_item::header_size(item[0]);
  }
  monitor_reply_[0] = records;
  monitor_reply_len_ = static_cast<std::uint16_t>(out);
  env.monitor_local_ok = true;
  monitor_armed_ = false;
  return REPLY_ACK;
}

std::uint8_t CProgCmd::read_monitor_item(const std::uint8_t* item) {
  switch (elem_item::form_of(item[0])) {
    case elem_item::kSingle:
      return reader_->read_item(item);
    case elem_item::kBitGroup:
      return reader_->read_bit_group(item);
    case elem_item::kIndexed:
      return reader_->read_indexed(item);
    default:
      return reader_->read_indexed_group(item);
  }
}

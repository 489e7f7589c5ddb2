// The programming tool's force table and single writes: lists that come in
// several frames or in one, and the listing of the forces in place.
#include <cstring>

#include "tarvex/elem_forcer.h"
#include "tarvex/prog_cmd.h"

namespace {

// The value bytes a forced word shows in the listing, by its kind.
std::size_t listed_value_size(std::uint8_t kind) {
  if (kind == 2 || kind == 3) return 2;
  return kind >= 4 && kind <= 6 ? 4 : 0;
}

}  // namespace

std::uint8_t CProgCmd::single_frame(ListAction act) {
  return (this->*act)(request_->data, request_->len);
}

std::uint8_t CProgCmd::add_forces(const std::uint8_t* list, std::size_t length) {
  return forcer_->add_forces(list, length);
}

std::uint8_t CProgCmd::remove_forces(const std::uint8_t* list, std::size_t length) {
  return forcer_->remove_forces(list, length);
}

std::uint8_t CProgCmd::write_items(const std::uint8_t* list, std::size_t length) {
  if (length == 0) {
    return REPLY_NAK;
  }
  return forcer_->write_items(list + 1, list[0], length - 1);
}

std::uint8_t CProgCmd::cmd_clear_forces() { return forcer_->clear_forces(); }

std::uint8_t CProgCmd::cmd_list_forces() { return reply_in_packets(&CProgCmd::list_forces); }

// The entry count, then every bit entry (header, value byte) and every word
// entry (header, value bytes by kind). Both pools together list at most
// 1 + 128 * 5 + 16 * 8 bytes, well within the transfer buffer.
std::uint8_t CProgCmd::list_forces() {
  std::uint8_t* out = xfer_buf_.data();
  std::size_t pos = 1;
  unsigned count = 0;
  for (const CElemForcer::BitEntry* entry = forcer_->bit_head(); entry != nullptr;
       entry = entry->next) {
    std::memcpy(out + pos, entry->header.data(), CElemForcer::kHeaderBytes);
    out[pos + CElemForcer::kHeaderBytes] = entry->value;
    pos += CElemForcer::kHeaderBytes + 1;
    ++count;
  }
  for (const CElemForcer::WordEntry* entry = forcer_->word_head(); entry != nullptr;
       entry = entry->next) {
    const std::size_t size = listed_value_size(entry->header[0]);
    std::memcpy(out + pos, entry->header.data(), CElemForcer::kHeaderBytes);
    std::memcpy(out + pos + CElemForcer::kHeaderBytes, entry->value.data(), size);
    pos += CElemForcer::kHeaderBytes + size;
    ++count;
  }
  out[0] = static_cast<std::uint8_t>(count);
  start_reply(pos);
  return 0;
}

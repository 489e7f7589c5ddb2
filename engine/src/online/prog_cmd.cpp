// The command handler's side of the frame layer: which exchange a frame
// belongs to, and the reply frame each command result makes.
#include "tarvex/prog_cmd.h"

#include <algorithm>

#include "tarvex/elem_forcer.h"
#include "tarvex/elem_reader.h"
#include "tarvex/exec_ucode.h"

namespace {

// The handler of the engine whose worker is polling the link on this
// thread. The frame layer's callback carries no context, and a process may
// hold more than one engine (the tests do), so each worker names its own
// handler while it polls.
thread_local CProgCmd* serving_handler = nullptr;

}  // namespace

CProgCmd::CProgCmd() : reader_(std::make_unique<CElemReader>()) { reset_passwords(); }

CProgCmd::~CProgCmd() = default;

void CProgCmd::init(CExecUCode* engine) {
  engine_ = engine;
  comm_ = &engine->comm();
  elems_ = &engine->elems();
  env_ = &engine->env();
  forcer_ = &engine->forcer();
  flash_ = engine->flash();
  // The buffer takes the largest block the project can hold, and at least a
  // whole monitor reply, which is copied there while it is sent.
  std::size_t size = kMonitorBytes;
  if (flash_ != nullptr) {
    for (unsigned i = 0; i < stPLCFlash::kRetained; ++i) {
      size = std::max<std::size_t>(size, flash_->capacity[i]);
    }
  }
  xfer_buf_.assign(size, 0);
  reader_->bind_elements(engine);
}

CProgCmd::Serving::Serving(CProgCmd& handler) : previous_(serving_handler) {
  serving_handler = &handler;
}

CProgCmd::Serving::~Serving() { serving_handler = previous_; }

S_FRAME_SHEET* CProgCmd::on_frame(S_FRAME_SHEET* frame) {
  return serving_handler != nullptr ? serving_handler->handle_frame(frame) : nullptr;
}

S_FRAME_SHEET* CProgCmd::handle_frame(S_FRAME_SHEET* frame) {
  if (frame == nullptr) {
    return nullptr;
  }
  request_ = frame;
  if (frame->seq == 0 || frame->seq == CCommunication::kRestartSeq) {
    // A new exchange abandons a transfer of another command: nothing of it
    // is stored. (A transfer goes on past 0xFE with 0xFF and its own code.)
    if (frame->cmd != open_transfer_) {
      open_transfer_ = 0;
    }
    current_cmd_ = frame->cmd;
  }
  const std::uint8_t result = dispatch_command(current_cmd_);
  // The peer acknowledges a reply with the number it carries, which is the
  // one the frame layer expects next.
  if (frame->seq != CCommunication::kRestartSeq) {
    ++frame->seq;
  }
  return build_reply(result);
}

S_FRAME_SHEET* CProgCmd::build_reply(std::uint8_t result) {
  switch (result) {
    case CMD_END_TRANSFER:
      comm_->package(0, CMD_END_TRANSFER, request_->seq, nullptr, &reply_, 0);
      return &reply_;
    case REPLY_ACK:
    case REPLY_NAK:
      comm_->package(0, result, CCommunication::kRestartSeq, nullptr, &reply_, 0);
      return &reply_;
    case REPLY_DATA:
      comm_->package(static_cast<std::uint8_t>(reply_len_), current_cmd_, request_->seq,
                     reply_data_.data(), &reply_, 0);
      return &reply_;
    default:
      return nullptr;
  }
}

bool CProgCmd::is_opening() const { return request_->seq == 0; }

// A closing frame is an ENQ within an exchange: an ENQ that opens one makes
// itself the command, which answers nothing.
bool CProgCmd::is_closing() const { return request_->cmd == CCommunication::kEnq; }

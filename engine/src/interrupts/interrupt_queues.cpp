// The two interrupt queues: requests come from the host thread (input
// edges), the timer thread (timed interrupts) and the worker (high-speed
// compare hits), all under the queue lock; the worker serves them between
// two instructions and runs each interrupt program one call level above the
// program unit it interrupts. The lock is not held while an interrupt
// program runs, so requests can be queued meanwhile.
#include <mutex>

#include "cycle/task_helper.h"
#include "interpreter/ucode_stream.h"
#include "tarvex/exec_ucode.h"

namespace {

constexpr unsigned kSlotMask = UIQEUE::kSlots - 1;

// The ring's slot after `slot`.
std::int8_t next_slot(std::int8_t slot) {
  return static_cast<std::int8_t>((static_cast<unsigned>(slot) + 1) & kSlotMask);
}

// Drops the oldest request (queue lock held).
void pop_request(CExecEnv& env, UIQEUE& q) {
  q.count.fetch_sub(1, std::memory_order_relaxed);
  env.attention.fetch_sub(1, std::memory_order_relaxed);
  q.head = next_slot(q.head);
}

}  // namespace

unsigned char CExecEnv::add_intr(unsigned char n) {
  if (ei.load(std::memory_order_relaxed) == 0 || n >= kInterrupts) return 0;
  UIQEUE& q = intr_priority[n].load(std::memory_order_relaxed) == 1 ? prio_queue : normal_queue;
  const std::lock_guard<std::mutex> lock(queue_lock);
  if (q.overflow != 0) return 0;
  if (q.count.load(std::memory_order_relaxed) >= UIQEUE::kSlots) {
    q.overflow = 1;
    return run_error::kQueueFull;
  }
  q.tail = next_slot(q.tail);
  q.entries[static_cast<unsigned>(q.tail) & kSlotMask] = n;
  q.count.fetch_add(1, std::memory_order_relaxed);
  attention.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void CTaskHelper::serve_queue(UIQEUE& q, std::uint8_t& busy) {
  if (q.count.load(std::memory_order_relaxed) > UIQEUE::kSlots) {
    // An inconsistent queue starts over.
    reset_queue(q, q.drain_all, busy);
    return;
  }
  busy = 1;
  engine_.ui_queue_man(&q);
  busy = 0;
}

void CTaskHelper::reset_queue(UIQEUE& q, std::uint8_t drain_all, std::uint8_t& busy) {
  const std::lock_guard<std::mutex> lock(env_.queue_lock);
  q.drain_all = drain_all;
  env_.attention.fetch_sub(
      static_cast<std::uint8_t>(q.count.exchange(0, std::memory_order_relaxed)),
      std::memory_order_relaxed);
  q.head = 0;
  q.tail = UIQEUE::kSlots - 1;
  q.overflow = 0;
  busy = 0;
}

// A priority service runs every waiting request; a normal one runs one
// request per call, so that the program it interrupts goes on in between.
void CTaskHelper::reset_priority_intr_queue() { reset_queue(env_.prio_queue, 1, env_.prio_busy); }
void CTaskHelper::reset_normal_intr_queue() { reset_queue(env_.normal_queue, 0, env_.normal_busy); }

void CTaskHelper::clear_intr_overflow() {
  const std::lock_guard<std::mutex> lock(env_.queue_lock);
  env_.prio_queue.overflow = 0;
  env_.normal_queue.overflow = 0;
}

unsigned char CExecUCode::ui_queue_man(UIQEUE* q) {
  CExecEnv& env = *env_;
  if (env.level + 1u >= CExecEnv::kCallLevels) {
    ErrDisps(run_error::kNesting);
    return run_error::kNesting;
  }
  while (q->count.load(std::memory_order_relaxed) > 0) {
    std::uint8_t n = 0;
    {
      const std::lock_guard<std::mutex> lock(env.queue_lock);
      n = q->entries[static_cast<unsigned>(q->head) & kSlotMask];
    }
    const std::uint32_t entry = n < CExecEnv::kInterrupts ? env.intr_entry[n] : CExecEnv::kNoEntry;
    // The entry of an interrupt without a program points where no INTR
    // lies; a program written while in RUN may have moved it.
    if (!entry_is(entry, instruction_set::opcode::INTR)) {
      const std::lock_guard<std::mutex> lock(env.queue_lock);
      pop_request(env, *q);
      return 1;
    }
    env.level += 1;
    pou_excuter(entry);
    env.level -= 1;
    {
      const std::lock_guard<std::mutex> lock(env.queue_lock);
      pop_request(env, *q);
    }
    if (env.stop_req || q->drain_all == 0) break;
  }
  return 0;
}

// The high-speed compare commands: set or reset a bit (DHSCS, DHSCR), queue
// an interrupt (DHSCI), drive a three-bit zone pattern (DHSZ), or step
// through a table in the D registers (DHST, DHSP) when a high-speed counter
// reaches a value. The instructions only save, refresh or remove a command
// in one of six slots; the counting in the pulse handlers compares, and the
// task pass after the program acts on the matches of the cycle.
#include "interpreter/operand_access.h"
#include "tarvex/special_elements.h"

namespace {

using namespace handler_status;

using namespace special_elements;

// Operand places, as byte offsets from the opcode. Every compare
// instruction ends with its 16-bit instance number, of which the low byte
// names its command.
namespace set_reset {
constexpr unsigned kValue = 2;
constexpr unsigned kCounter = 8;
constexpr unsigned kTarget = 14;
constexpr unsigned kId = 19;
}  // namespace set_reset
namespace zone {
constexpr unsigned kLower = 2;
constexpr unsigned kUpper = 8;
constexpr unsigned kCounter = 14;
constexpr unsigned kTarget = 20;
constexpr unsigned kId = 25;
}  // namespace zone
namespace table {
constexpr unsigned kStart = 2;
constexpr unsigned kRows = 8;
constexpr unsigned kCounter = 12;
constexpr unsigned kId = 19;
constexpr unsigned kRowWords = 4;
}  // namespace table

constexpr std::uint8_t kOutputTable = 0;  // DHST
constexpr std::uint8_t kValueTable = 1;   // DHSP

constexpr std::uint16_t kNoOutput = 255;

// The compared counter of an instruction: 0 when its operand is accepted,
// else the run error.
std::uint8_t compared_counter(const unsigned char* op, unsigned& counter) {
  if (op[0] != kOpCV) return run_error::kBadKind;
  counter = op[3];
  return counter < CPLCElems::kFirstHighSpeedCounter ? run_error::kBadElement : 0;
}

// A target operand: Y, M or S; a constant, for an interrupt number; or the
// compared counter itself.
bool parse_ucode_bit(const unsigned char* op, unsigned counter, BitTarget& t) {
  t.number = get_be16(op + 2);
  switch (op[0]) {
    case kOpY:
      t.type = BitTarget::kY;
      return true;
    case kOpM:
      t.type = BitTarget::kM;
      return true;
    case kOpS:
      t.type = BitTarget::kS;
      return true;
    case kOpK:
      t.type = BitTarget::kSpecial;
      return op[1] <= kConst16Signed;
    case kOpC:
      t.type = BitTarget::kSpecial;
      return op[1] == 0 && op[3] == counter;
    default:
      return false;
  }
}

void write_bit(CPLCElems& elems, BitTarget t, unsigned offset, unsigned char value) {
  const unsigned n = unsigned{t.number} + offset;
  switch (t.type) {
    case BitTarget::kY:
      elems.Set_Y(n, value);
      break;
    case BitTarget::kM:
      elems.Set_M(n, value);
      break;
    case BitTarget::kS:
      elems.Set_S(n, value);
      break;
    default:
      break;
  }
}

std::int32_t high_low(unsigned short high, unsigned short low) {
  return static_cast<std::int32_t>(std::uint32_t{high} << 16 | low);
}

}  // namespace

// --- The instructions -------------------------------------------------------

std::uint8_t CExecUCode::f_CI_DHSCS(EXC_ENV* exc) {
  return set_reset_command(exc, cmd_copy_str::kSet);
}

std::uint8_t CExecUCode::f_CI_DHSCR(EXC_ENV* exc) {
  return set_reset_command(exc, cmd_copy_str::kReset);
}

std::uint8_t CExecUCode::set_reset_command(EXC_ENV* exc, std::uint8_t kind) {
  const unsigned char* pc = exc->pc;
  unsigned counter = 0;
  if (const std::uint8_t error = compared_counter(pc + set_reset::kCounter, counter)) return error;
  const std::uint8_t id = pc[set_reset::kId];
  if (id == 0) return 0;  // 0 marks a free slot: such an instance keeps no command
  if (!flow_on(exc)) {
    hc_cmd_del(id);
    return 0;
  }
  unsigned int value = 0;
  if (const std::uint8_t error = get_dword(pc + set_reset::kValue, &value, 0, 1)) return error;
  BitTarget target;
  if (!parse_ucode_bit(pc + set_reset::kTarget, counter, target)) return run_error::kBadKind;
  cmd_copy_str cmd;
  cmd.id = id;
  cmd.kind = kind;
  cmd.index = static_cast<std::uint8_t>(counter - CPLCElems::kFirstHighSpeedCounter);
  cmd.cmp_value = static_cast<std::int32_t>(value);
  cmd.target = target.packed();
  hc_cmd_save(cmd);
  return 0;
}

std::uint8_t CExecUCode::f_CI_DHSZ(EXC_ENV* exc) {
  const unsigned char* pc = exc->pc;
  unsigned counter = 0;
  if (const std::uint8_t error = compared_counter(pc + zone::kCounter, counter)) return error;
  const std::uint8_t id = pc[zone::kId];
  if (id == 0) return kDone;
  if (!flow_on(exc)) {
    hc_cmd_del(id);
    return kDone;
  }
  unsigned int lower = 0;
  unsigned int upper = 0;
  if (const std::uint8_t error = get_dword(pc + zone::kLower, &lower, 0, 1)) return error;
  if (const std::uint8_t error = get_dword(pc + zone::kUpper, &upper, 0, 1)) return error;
  if (static_cast<std::int32_t>(lower) > static_cast<std::int32_t>(upper)) {
    hc_cmd_del(id);
    return run_error::kBadValue;
  }
  BitTarget target;
  if (!parse_ucode_bit(pc + zone::kTarget, counter, target)) return run_error::kBadKind;
  cmd_copy_str cmd;
  cmd.id = id;
  cmd.kind = cmd_copy_str::kZone;
  cmd.index = static_cast<std::uint8_t>(counter - CPLCElems::kFirstHighSpeedCounter);
  cmd.cmp_value = static_cast<std::int32_t>(lower);
  cmd.target = upper;
  cmd.zone_target = target.packed();
  hc_cmd_save(cmd);
  return kDone;
}

std::uint8_t CExecUCode::f_CI_DHST(EXC_ENV* exc) { return table_command(exc, kOutputTable); }

std::uint8_t CExecUCode::f_CI_DHSP(EXC_ENV* exc) { return table_command(exc, kValueTable); }

// One table at a time: the instance that started it refreshes its command
// from the current row at every execution and stops it when its flow goes
// off; other table instances wait until then.
std::uint8_t CExecUCode::table_command(EXC_ENV* exc, std::uint8_t mode) {
  const unsigned char* pc = exc->pc;
  HighSpeedCompare& hc = env_->hs_compare;
  CPLCElems& elems = *elems_;
  unsigned counter = 0;
  if (const std::uint8_t error = compared_counter(pc + table::kCounter, counter)) return error;
  const std::uint8_t id = pc[table::kId];
  if (id == 0) return 0;

  if (!flow_on(exc)) {
    if (id != hc.table_id) return 0;
    hc.clear_table();
    elems.Set_SM(SM_TABLE_WRAPPED, 0);
    const unsigned first_cleared = mode == kValueTable ? SD_TABLE_A : SD_TABLE_CLEARED;
    for (unsigned n = first_cleared; n <= SD_TABLE_ROW; ++n) elems.Set_SD(n, 0);
    hc_cmd_del(id);
    return 0;
  }

  const bool running = id == hc.table_id;
  if (!running) {
    if (hc.table_id != 0 || hc.cmd_count == HighSpeedCompare::kSlots) return 0;
    const unsigned char* start = pc + table::kStart;
    const unsigned char* rows_op = pc + table::kRows;
    if (start[0] != kOpD) return run_error::kBadKind;
    if (rows_op[0] != kOpK || rows_op[1] > kConst16Signed) return run_error::kBadKind;
    const std::uint16_t rows = get_be16(rows_op + 2);
    if (rows == 0 || rows > HighSpeedCompare::kMaxRows) return run_error::kBadValue;
    const std::uint16_t base = get_be16(start + 2);
    // Every row is read from the D registers while the table runs: a table
    // that leaves the area is refused before it starts.
    if (std::uint32_t{base} + std::uint32_t{rows} * table::kRowWords >
        static_cast<std::uint32_t>(elems.D_RANG())) {
      return run_error::kBadElement;
    }
    hc.table_id = id;
    hc.rows = static_cast<std::uint8_t>(rows);
    hc.table_base = base;
    hc.row = 0;
  }

  cmd_copy_str cmd;
  cmd.id = id;
  cmd.kind = mode == kValueTable ? cmd_copy_str::kValueTable : cmd_copy_str::kOutputTable;
  cmd.index = static_cast<std::uint8_t>(counter - CPLCElems::kFirstHighSpeedCounter);
  read_dhsp_dhst_num(mode, cmd);
  // A running value table that stands on its last row with A = 0 has ended.
  const bool ended = running && mode == kValueTable && hc.row + 1 == hc.rows && cmd.target == 0;
  if (!ended) hc_cmd_save(cmd);
  if (mode == kOutputTable) {
    const std::uint32_t y = cmd.target & 0xFFFF;
    const std::uint32_t action = cmd.target >> 16;
    if (y >= static_cast<std::uint32_t>(elems.Y_RANG()) || action > 1) {
      return run_error::kBadValue;
    }
  }
  return 0;
}

// --- The command slots --------------------------------------------------------

void CExecUCode::hc_cmd_save(const cmd_copy_str& cmd) {
  HighSpeedCompare& hc = env_->hs_compare;
  for (cmd_copy_str& slot : hc.cmds) {
    if (slot.id == cmd.id) {
      slot.cmp_value = cmd.cmp_value;
      slot.target = cmd.target;
      slot.zone_target = cmd.zone_target;
      hccmd_combinate();
      return;
    }
  }
  // A seventh command is dropped.
  if (hc.cmd_count >= HighSpeedCompare::kSlots) return;
  for (cmd_copy_str& slot : hc.cmds) {
    if (slot.id == 0) {
      slot = cmd;
      slot.zone = 0;
      hc.cmd_count += 1;
      break;
    }
  }
  hccmd_combinate();
}

void CExecUCode::hc_cmd_del(std::uint8_t id) {
  HighSpeedCompare& hc = env_->hs_compare;
  for (cmd_copy_str& slot : hc.cmds) {
    if (slot.id == id) {
      slot = cmd_copy_str{};
      hc.cmd_count -= 1;
      hccmd_combinate();
      return;
    }
  }
}

// List k holds the commands on the counter that counter slot k follows.
void CExecUCode::hccmd_combinate() {
  HighSpeedCompare& hc = env_->hs_compare;
  for (unsigned k = 0; k < HighSpeedCompare::kCounterSlots; ++k) {
    HighSpeedCompare::List& list = hc.lists[k];
    list.count = 0;
    for (unsigned s = 0; s < HighSpeedCompare::kSlots; ++s) {
      if (hc.cmds[s].id != 0 && hc.cmds[s].index == env_->hc_slots[k].index) {
        list.command_slots[list.count++] = static_cast<std::uint8_t>(s);
      }
    }
  }
}

// --- Tables ---------------------------------------------------------------------

// Loads the current row: SD184 the row number from 1, for DHSP its A in
// SD180-SD181; DHST compares words 0-1 and acts with words 2-3, DHSP
// compares words 2-3 (B).
void CExecUCode::read_dhsp_dhst_num(std::uint8_t mode, cmd_copy_str& cmd) {
  const HighSpeedCompare& hc = env_->hs_compare;
  CPLCElems& elems = *elems_;
  const unsigned first = hc.table_base + unsigned{hc.row} * table::kRowWords;
  const unsigned short w0 = elems.Get_D(first);
  const unsigned short w1 = elems.Get_D(first + 1);
  const unsigned short w2 = elems.Get_D(first + 2);
  const unsigned short w3 = elems.Get_D(first + 3);
  elems.Set_SD(SD_TABLE_ROW, static_cast<unsigned short>(hc.row + 1));
  if (mode == kValueTable) {
    elems.Set_SD(SD_TABLE_A, w0);
    elems.Set_SD(SD_TABLE_A + 1, w1);
    cmd.cmp_value = high_low(w2, w3);
    cmd.target = static_cast<std::uint32_t>(high_low(w0, w1));
  } else {
    cmd.cmp_value = high_low(w0, w1);
    cmd.target = std::uint32_t{w2} | std::uint32_t{w3} << 16;
  }
}

// At a match: on to the next row, back to the first after the last (with
// SM185). A value table whose new row is its last with A = 0 ends there.
void CExecUCode::ref_dhsp_dhst_num(std::uint8_t mode, cmd_copy_str& cmd) {
  HighSpeedCompare& hc = env_->hs_compare;
  hc.row += 1;
  if (hc.row >= hc.rows) {
    elems_->Set_SM(SM_TABLE_WRAPPED, 1);
    hc.row = 0;
  }
  read_dhsp_dhst_num(mode, cmd);
  if (mode == kValueTable && hc.row + 1 == hc.rows && cmd.target == 0) {
    hc_cmd_del(cmd.id);
  }
}

// --- Comparing and acting -------------------------------------------------------

// Only equality triggers a set, reset or table command: a counter that
// passes the value within one step does not.
void CExecUCode::hccmd_in_out(std::int32_t value, unsigned slot) {
  HighSpeedCompare& hc = env_->hs_compare;
  // A copy: a table that ends removes its command from the lists.
  const HighSpeedCompare::List list = hc.lists[slot];
  for (unsigned i = 0; i < list.count; ++i) {
    const std::uint8_t s = list.command_slots[i];
    cmd_copy_str& cmd = hc.cmds[s];
    if (cmd.id == 0) continue;
    switch (cmd.kind) {
      case cmd_copy_str::kSet:
      case cmd_copy_str::kReset:
        if (value == cmd.cmp_value) hccmd_push({CompareEvent::kMatch, s, 0});
        break;
      case cmd_copy_str::kZone: {
        const auto upper = static_cast<std::int32_t>(cmd.target);
        const std::uint8_t now = value < cmd.cmp_value ? cmd_copy_str::kBelow
                                 : value > upper       ? cmd_copy_str::kAbove
                                                       : cmd_copy_str::kInside;
        if (now != cmd.zone) {
          cmd.zone = now;
          hccmd_push({now, s, 0});
        }
        break;
      }
      case cmd_copy_str::kOutputTable:
        if (value == cmd.cmp_value) {
          hccmd_push({CompareEvent::kTableMatch, s, hc.row});
          ref_dhsp_dhst_num(kOutputTable, cmd);
        }
        break;
      case cmd_copy_str::kValueTable:
        if (value == cmd.cmp_value) ref_dhsp_dhst_num(kValueTable, cmd);
        break;
      default:
        break;
    }
  }
}

// At most kRing - 1 events wait: a further one drops the oldest.
void CExecUCode::hccmd_push(CompareEvent e) {
  HighSpeedCompare& hc = env_->hs_compare;
  hc.ring[hc.ring_head] = e;
  hc.pending = 1;
  hc.ring_head = static_cast<std::uint8_t>((hc.ring_head + 1) % HighSpeedCompare::kRing);
  if (hc.ring_head == hc.ring_tail) {
    hc.ring_tail = static_cast<std::uint8_t>((hc.ring_tail + 1) % HighSpeedCompare::kRing);
  }
}

void CExecUCode::hccmd_buf_act() {
  HighSpeedCompare& hc = env_->hs_compare;
  hc.pending = 0;
  for (unsigned i = hc.ring_tail; i != hc.ring_head; i = (i + 1) % HighSpeedCompare::kRing) {
    hccmd_act(hc.ring[i]);
  }
  hc.ring_tail = hc.ring_head;
}

void CExecUCode::hccmd_act(const CompareEvent& e) {
  HighSpeedCompare& hc = env_->hs_compare;
  CPLCElems& elems = *elems_;
  if (e.event == CompareEvent::kTableMatch) {
    // The row's output and action as the D registers hold them now. A table
    // stopped since the match has no rows left to read.
    if (hc.table_id == 0) return;
    const unsigned first = hc.table_base + unsigned{e.row} * table::kRowWords;
    const unsigned short y = elems.Get_D(first + 2);
    const unsigned short action = elems.Get_D(first + 3);
    if (y < kNoOutput && action <= 1) elems.Set_Y(y, static_cast<unsigned char>(action));
    return;
  }
  if (e.slot >= HighSpeedCompare::kSlots || hc.cmds[e.slot].id == 0) return;
  const cmd_copy_str& cmd = hc.cmds[e.slot];
  switch (cmd.kind) {
    case cmd_copy_str::kSet: {
      const BitTarget t = BitTarget::unpack(cmd.target);
      if (t.type != BitTarget::kSpecial) {
        write_bit(elems, t, 0, 1);
      } else if (elems.Get_SM(SM_COMPARE_INTERRUPTS) == 1 &&
                 env_->ei.load(std::memory_order_relaxed) != 0) {
        env_->add_intr(static_cast<unsigned char>(t.number));
      }
      break;
    }
    case cmd_copy_str::kReset: {
      const BitTarget t = BitTarget::unpack(cmd.target);
      if (t.type != BitTarget::kSpecial) {
        write_bit(elems, t, 0, 0);
      } else {
        elems.Set_C(CPLCElems::kFirstHighSpeedCounter + cmd.index, 0);  // its value counts on
      }
      break;
    }
    case cmd_copy_str::kZone: {
      const BitTarget t = BitTarget::unpack(cmd.zone_target);
      for (unsigned k = 0; k < 3; ++k) {
        write_bit(elems, t, k, e.event == cmd_copy_str::kBelow + k ? 1 : 0);
      }
      break;
    }
    default:
      break;
  }
}

/*
 * Records, for each instruction mnemonic, the operands it takes: data type, whether it is read or
 * written, the allowed operand kinds as a bit mask, a description in two languages and an optional
 * limit. Small helpers build OperandFact values from kind masks and data types. build_table lists
 * every instruction, and table() turns that list once into a map keyed by mnemonic, refusing
 * duplicates; operands_of looks entries up in that map. operand_bytes sizes each operand.
 * check_operands_against_instruction_set walks the instruction set, compares each row's family and
 * byte length with these facts, and throws one error that lists every disagreement.
 */
#include "instruction_operands.h"

#include <deque>
#include <map>
#include <stdexcept>
#include <string>

#include "instruction_families.h"
#include "tarvex/instruction_set.h"

namespace {

// The type bits of the operand kinds (the kinds table of the descriptions).
// A timer or counter and its current value share one bit; the data type
// tells them apart.
namespace kind {
// Each kind is a distinct power of two. A set of allowed kinds is therefore a bitwise OR, and a
// membership test is a bitwise AND. Bit 2^20, between SUB and DXY, is used by no kind here.
constexpr long K = 1, KnX = 2, KnY = 4, KnM = 8, KnS = 16, KnLM = 32, KnSM = 64, D = 128;
constexpr long SD = 256, C = 512, T = 1024, V = 2048, Z = 4096, X = 8192, Y = 16384;
constexpr long M = 32768, S = 65536, LM = 131072, SM = 262144, SUB = 524288;
constexpr long DXY = 2097152, R = 4194304, STR = 8388608;

// What the operand access reads and writes, by value width.
constexpr long kBitRead = X | Y | C | T | SM | M | S | LM;
// This is kBitRead minus X, so these masks never offer an X element as a written bit.
constexpr long kBitWritten = kBitRead & ~X;
constexpr long kWordRead = K | KnX | KnY | KnM | KnS | KnLM | KnSM | D | Z | SD | C | T | V;
// The writable word set drops the constant K and the KnX and KnSM groups from the readable set;
// the dword masks below do the same. Z is readable as a word but is in neither dword mask.
constexpr long kWordWritten = kWordRead & ~(K | KnX | KnSM);
constexpr long kDwordRead = K | KnX | KnY | KnM | KnS | KnLM | KnSM | D | SD | C | V;
constexpr long kDwordWritten = kDwordRead & ~(K | KnX | KnSM);
constexpr long kRealRead = K | D | V;
constexpr long kRealWritten = D | V;
// Runs of words a constant cannot stand for (it gives one value only).
constexpr long kWordBlock = kWordRead & ~K;
// This is used where an operand names the start of several words, such as ABSD's table or XMT's
// data.
constexpr long kDwordBlock = kDwordRead & ~K;
// The outputs of the table and cam instructions.
constexpr long kOutputs = Y | M | S;
}  // namespace kind

// Data types.
constexpr int kBit = 1;
// The value is 2, with none of the width bits 8, 16 or 32 set, so operand_bytes sizes it as 4
// bytes.
constexpr int kNumber = 2;  // an unsigned word: a label, a number, a count of the tool's
// The data types are bit sets: kWord is 2|4, kDword is 8|16, kReal is 32, and kAnyType has every
// bit from 1 to 32. operand_bytes tests only 8, 16 and 32. So kDword, kReal and kAnyType take 6
// bytes, and kBit, kNumber and kWord take 4.
constexpr int kWord = 6;
constexpr int kDword = 24;
constexpr int kReal = 32;
constexpr int kAnyType = 63;

// Operand descriptions.
constexpr Text kSource{"source", "源"};
constexpr Text kSource1{"source 1", "源1"};
constexpr Text kSource2{"source 2", "源2"};
constexpr Text kDestination{"destination", "目标"};
constexpr Text kValue{"value", "数值"};
constexpr Text kCount{"count", "数量"};
constexpr Text kElement{"element", "元件"};
constexpr Text kLabel{"label", "标号"};
constexpr Text kLevel{"nesting level", "嵌套层"};
constexpr Text kRepetitions{"repetitions", "循环次数"};
constexpr Text kSubroutine{"subroutine", "子程序"};
constexpr Text kParameters{"parameters", "参数"};
constexpr Text kStep{"step", "步"};
constexpr Text kLocalRelay{"local relay", "局部继电器"};
constexpr Text kTimer{"timer", "定时器"};
constexpr Text kCounter{"counter", "计数器"};
// preset() attaches this text itself. Every other text is passed in by the call that builds the
// operand.
constexpr Text kPreset{"preset", "设定值"};
constexpr Text kWordText{"word", "字"};
constexpr Text kStack{"stack", "堆栈"};
constexpr Text kQueue{"queue", "队列"};
constexpr Text kSize{"size", "容量"};
constexpr Text kRegister{"register", "寄存器"};
constexpr Text kRegisterLength{"register length", "寄存器长度"};
constexpr Text kShiftCount{"shift count", "移位数"};
constexpr Text kFirstValue{"first value", "首个数值"};
constexpr Text kSum{"sum", "和"};
constexpr Text kBitNumber{"bit number", "位号"};
constexpr Text kFirstElement{"first element", "首元件"};
constexpr Text kResult{"result", "结果"};
constexpr Text kFirstResult{"first result bit", "首个结果位"};
constexpr Text kDate1{"date 1", "日期1"};
constexpr Text kDate2{"date 2", "日期2"};
constexpr Text kTime1{"time 1", "时间1"};
constexpr Text kTime2{"time 2", "时间2"};
constexpr Text kTable{"table", "表格"};
constexpr Text kRows{"rows", "行数"};
constexpr Text kFirstOutput{"first output", "首个输出"};
constexpr Text kOutput{"output", "输出"};
constexpr Text kSetValue{"set value", "设定值"};
constexpr Text kProcessValue{"process value", "过程值"};
constexpr Text kParameterBlock{"parameter block", "参数块"};
constexpr Text kStart{"start", "起始值"};
constexpr Text kEnd{"end", "终止值"};
constexpr Text kSteps{"steps", "步数"};
constexpr Text kDone{"done", "完成标志"};
constexpr Text kData{"data", "数据"};
constexpr Text kPotentiometer{"potentiometer", "电位器"};
constexpr Text kClock{"clock", "时钟"};
constexpr Text kAlarmHours{"alarm hours", "报警小时数"};
constexpr Text kMeter{"meter", "计时值"};
constexpr Text kAlarm{"alarm", "报警"};
constexpr Text kInput{"input", "输入"};
constexpr Text kTimeWindow{"time window", "测量时间"};
constexpr Text kLowerLimit{"lower limit", "下限"};
constexpr Text kUpperLimit{"upper limit", "上限"};
constexpr Text kInterrupt{"interrupt", "中断"};
constexpr Text kFrequency{"frequency", "频率"};
constexpr Text kPulses{"pulses", "脉冲数"};
constexpr Text kRampTime{"ramp time", "加减速时间"};
constexpr Text kPulseWidth{"pulse width", "脉宽"};
constexpr Text kCycle{"cycle", "周期"};
constexpr Text kDirection{"direction", "方向"};
constexpr Text kCharacter{"character", "字符"};
constexpr Text kText{"text", "字符串"};
constexpr Text kModule{"module", "模块"};
constexpr Text kBufferAddress{"buffer address", "缓冲区地址"};
constexpr Text kPort{"port", "端口"};
constexpr Text kStation{"station", "站号"};
constexpr Text kAddress{"address", "地址"};
constexpr Text kFunction{"function", "功能码"};
constexpr Text kTimeout{"timeout", "超时时间"};
constexpr Text kParameter{"parameter", "参数号"};
constexpr Text kStatus{"status", "状态"};
constexpr Text kNearPoint{"near point", "近点信号"};
constexpr Text kZeroPoint{"zero point", "零点信号"};
constexpr Text kSpeed{"speed", "速度"};
constexpr Text kCreepSpeed{"creep speed", "爬行速度"};
constexpr Text kFilterTime{"filter time", "滤波时间"};
constexpr Text kLowerValue{"lower value", "下限值"};
constexpr Text kUpperValue{"upper value", "上限值"};
constexpr Text kPosition{"position", "位置"};

// values limits the operand's value, and numbers limits the element number it may name. For
// example, numbers(0, 1) on a Y operand allows only Y0 and Y1.
OperandLimit values(long min, long max) { return {LimitKind::kValue, min, max}; }
OperandLimit numbers(long min, long max) { return {LimitKind::kElementNumber, min, max}; }

// The three builders in, out and in_out differ only in their OperandUse. When no limit is given,
// the limit stays at its default {}.
OperandFact in(int type, long kinds, Text text, OperandLimit limit = {}) {
  return {type, OperandUse::kRead, kinds, text, limit};
}
OperandFact out(int type, long kinds, Text text, OperandLimit limit = {}) {
  return {type, OperandUse::kWritten, kinds, text, limit};
}
OperandFact in_out(int type, long kinds, Text text, OperandLimit limit = {}) {
  return {type, OperandUse::kReadWritten, kinds, text, limit};
}
// This is a timer's or counter's preset: use kPreset, text kPreset, no limit. The caller chooses
// its width, so a dword preset adds 6 bytes rather than 4.
OperandFact preset(int type, long kinds) { return {type, OperandUse::kPreset, kinds, kPreset}; }

// An operand whose element number the controller takes from the
// instruction as it stands: a Z index would be passed over or refused.
OperandFact unindexed(OperandFact operand) {
  // The fact is taken by value and the altered copy is returned, so this can wrap any builder's
  // result inline.
  operand.indexable = false;
  return operand;
}

// These are typed shorthands. The _in forms use the readable mask of their width, and the _out and
// _in_out forms use the writable one. word_in_out therefore refuses K, KnX and KnSM even though it
// also reads.
OperandFact word_in(Text text, OperandLimit limit = {}) {
  return in(kWord, kind::kWordRead, text, limit);
}
OperandFact word_out(Text text) { return out(kWord, kind::kWordWritten, text); }
// Read-and-write operands such as SWAP's word or PUSH's stack must be writable. That is why the
// written mask is used here.
OperandFact word_in_out(Text text) { return in_out(kWord, kind::kWordWritten, text); }
OperandFact dword_in(Text text, OperandLimit limit = {}) {
  return in(kDword, kind::kDwordRead, text, limit);
}
OperandFact dword_out(Text text) { return out(kDword, kind::kDwordWritten, text); }
OperandFact dword_in_out(Text text) { return in_out(kDword, kind::kDwordWritten, text); }
OperandFact real_in(Text text) { return in(kReal, kind::kRealRead, text); }
OperandFact real_out(Text text) { return out(kReal, kind::kRealWritten, text); }
OperandFact bit_in(Text text) { return in(kBit, kind::kBitRead, text); }
OperandFact bit_out(Text text) { return out(kBit, kind::kBitWritten, text); }
// This is a word read whose value must lie in [min, max]. It accepts every readable word kind, not
// only constants; BMOV's count(kCount, 0, 32767) is one example.
OperandFact count(Text text, long min, long max) { return word_in(text, values(min, max)); }
// An operand the controller reads straight from the instruction: a constant.
OperandFact constant(Text text, OperandLimit limit = {}) {
  // The type is kNumber rather than kWord and the only kind is K. It still takes 4 bytes, the same
  // as a word.
  return in(kNumber, kind::K, text, limit);
}
// A pulse output: Y0 or Y1.
OperandFact pulse_output() { return unindexed(out(kBit, kind::Y, kOutput, numbers(0, 1))); }
// A high-speed counter, C236-C255, in the 6-byte form.
OperandFact high_speed_counter(OperandUse use) {
  // The kDword type makes this operand 6 bytes. numbers(236, 255) keeps it apart from CTU/CTR's
  // C0–C199 and DCNT's C200–C235.
  return unindexed({kDword, use, kind::C, kCounter, numbers(236, 255)});
}

using Operands = std::vector<OperandFact>;

// The six relations of a compare family, in opcode order.
constexpr const char* kRelations[] = {"0", "2", "1", "12", "10", "20"};

// Lists every mnemonic's operands. table() calls this once and throws if a mnemonic appears twice,
// so each add and add_built here must produce a name used nowhere else in the function.
std::vector<InstructionOperands> build_table() {
  std::vector<InstructionOperands> t;
  // trailer counts extra bytes after the operands that no OperandFact describes.
  // check_operands_against_instruction_set adds it to the 2-byte head.
  auto add = [&t](std::string_view mnemonic, Operands operands, int trailer = 0) {
    t.push_back({mnemonic, std::move(operands), trailer});
  };
  // Mnemonics built from parts live as long as the table (a deque never
  // moves what it holds).
  static std::deque<std::string> built_names;
  // The name is stored first and the entry's mnemonic views the stored copy. The view therefore
  // outlives both this call and the local string.
  auto add_built = [&](std::string mnemonic, const Operands& operands) {
    built_names.push_back(std::move(mnemonic));
    t.push_back({built_names.back(), operands, 0});
  };

  // Basic instructions: contacts read an element, coils write one; the
  // local relays are reached through their own forms (LDLM for LD LM).
  for (const char* contact : {"LD", "LDI", "AND", "ANI", "OR", "ORI"}) {
    // Contacts accept every bit kind, X included, but take the element number exactly as written.
    add(contact, {unindexed(bit_in(kElement))});
  }
  for (const char* coil : {"OUT", "SET", "RST"}) {
    // Coils write only Y, M, SM or LM. S, T and C are left out, though kBitWritten has them.
    add(coil, {unindexed(out(kBit, kind::Y | kind::M | kind::SM | kind::LM, kElement))});
  }
  for (const char* stack : {"INV", "ANB", "ORB", "MPS", "MRD", "MPP", "NOP", "END"}) add(stack, {});

  // Program flow.
  add("LBL", {constant(kLabel, values(0, 127))});
  add("CJ", {constant(kLabel, values(0, 127))});
  add("MC", {constant(kLevel)});
  add("MCR", {constant(kLevel)});
  add("FOR", {word_in(kRepetitions)});
  // SBR has no operands but a 2-byte trailer, so the check expects 2 + 2 = 4 bytes. INTR, EU and
  // ED are built the same way.
  add("SBR", {}, 2);
  add("INTR", {}, 2);
  // The parameters' count and types vary from call to call.
  add("CALL", {in(kNumber, kind::SUB, kSubroutine, values(0, 63)),
               in_out(kAnyType, kind::kBitRead | kind::kWordRead, kParameters,
                      {LimitKind::kRepeat, 0, 16})});
  for (const char* plain : {"NEXT", "CSRET", "SRET", "CIRET", "IRET", "EI", "DI", "STOP", "WDT",
                            "CFEND", "FEND", "RET"}) {
    add(plain, {});
  }

  // Step ladder, local relays and edges.
  for (const char* contact : {"LDLM", "LDILM", "ANDLM", "ANILM", "ORLM", "ORILM"}) {
    add(contact, {unindexed(in(kBit, kind::LM, kLocalRelay))});
  }
  for (const char* coil : {"OUTLM", "SETLM", "RSTLM"})
    add(coil, {unindexed(out(kBit, kind::LM, kLocalRelay))});
  add("EU", {}, 2);
  add("ED", {}, 2);
  add("STL", {unindexed(in(kBit, kind::S, kStep))});
  for (const char* step : {"SETSA", "OUTSA", "RSTSA"})
    add(step, {unindexed(out(kBit, kind::S, kStep))});

  // Timers and counters.
  for (const char* timer : {"TON", "TOF", "TONR"}) {
    // The timer is read and written as a bit of kind T. Its preset may be any readable word: 2 + 4
    // + 4 = 10 bytes.
    add(timer, {unindexed(in_out(kBit, kind::T, kTimer)), preset(kWord, kind::kWordRead)});
  }
  // TMON has the same operands as the timers above plus a 2-byte trailer: 2 + 2 + 4 + 4 = 12 bytes
  // in the check.
  add("TMON", {unindexed(in_out(kBit, kind::T, kTimer)), preset(kWord, kind::kWordRead)}, 2);
  add("RSTTA", {unindexed(out(kBit, kind::T, kTimer))});
  add("RSTCA", {unindexed(out(kBit, kind::C, kCounter))});
  // These counters are limited to C0–C199 and take a word preset. DCNT below covers C200–C235 with
  // dword counter and preset, so it checks as 2 + 6 + 6 = 14 bytes.
  for (const char* counter : {"CTU", "CTR"}) {
    add(counter, {unindexed(in_out(kBit, kind::C, kCounter, numbers(0, 199))),
                  preset(kWord, kind::kWordRead)});
  }
  add("DCNT", {unindexed(in_out(kDword, kind::C, kCounter, numbers(200, 235))),
               preset(kDword, kind::kDwordRead)});

  // Moves.
  add("MOV", {word_in(kSource), word_out(kDestination)});
  // Dword operands are 6 bytes each, so DMOV checks as 2 + 6 + 6 = 14 bytes against MOV's 2 + 4 +
  // 4 = 10.
  add("DMOV", {dword_in(kSource), dword_out(kDestination)});
  add("RMOV", {real_in(kSource), real_out(kDestination)});
  add("BMOV", {word_in(kSource), word_out(kDestination), count(kCount, 0, 32767)});
  add("FMOV", {word_in(kValue), word_out(kDestination), count(kCount, 0, 32767)});
  add("DFMOV", {dword_in(kValue), dword_out(kDestination), count(kCount, 0, 32767)});
  add("SWAP", {word_in_out(kWordText)});
  add("XCH", {word_in_out(kSource1), word_in_out(kSource2)});
  add("DXCH", {dword_in_out(kSource1), dword_in_out(kSource2)});
  add("PUSH", {word_in(kValue), word_in_out(kStack), count(kSize, 1, 32767)});
  for (const char* take : {"FIFO", "LIFO"}) {
    add(take, {word_in_out(kQueue), word_out(kDestination), count(kSize, 1, 32767)});
  }
  for (const char* shift : {"WSFR", "WSFL"}) {
    add(shift, {word_in(kSource), word_in_out(kRegister), count(kRegisterLength, 0, 32767),
                count(kShiftCount, 0, 32767)});
  }

  // Integer arithmetic.
  for (const char* op : {"ADD", "SUB", "DIV"}) {
    add(op, {word_in(kSource1), word_in(kSource2), word_out(kDestination)});
  }
  // The product of two words is written as a dword, so MUL checks as 2 + 4 + 4 + 6 = 16 bytes.
  add("MUL", {word_in(kSource1), word_in(kSource2), dword_out(kDestination)});
  // The source is limited to non-negative values, 0 to 32767. NEG and VABS below allow -32767 to
  // 32767.
  add("SQT", {word_in(kSource, values(0, 32767)), word_out(kDestination)});
  add("VABS", {word_in(kSource, values(-32767, 32767)), word_out(kDestination)});
  add("NEG", {word_in(kSource, values(-32767, 32767)), word_out(kDestination)});
  add("INC", {word_in_out(kWordText)});
  add("DEC", {word_in_out(kWordText)});
  for (const char* op : {"DADD", "DSUB", "DMUL", "DDIV"}) {
    add(op, {dword_in(kSource1), dword_in(kSource2), dword_out(kDestination)});
  }
  add("DSQT", {dword_in(kSource, values(0, 2147483647)), dword_out(kDestination)});
  add("DINC", {dword_in_out(kWordText)});
  add("DDEC", {dword_in_out(kWordText)});
  add("DVABS", {dword_in(kSource, values(-2147483647, 2147483647)), dword_out(kDestination)});
  add("DNEG", {dword_in(kSource, values(-2147483647, 2147483647)), dword_out(kDestination)});

  // Real-number arithmetic.
  for (const char* op : {"RADD", "RSUB", "RMUL", "RDIV", "POWER"}) {
    add(op, {real_in(kSource1), real_in(kSource2), real_out(kDestination)});
  }
  for (const char* op : {"RSQT", "SIN", "COS", "TAN", "LN", "EXP", "RNEG", "RVABS"}) {
    add(op, {real_in(kSource), real_out(kDestination)});
  }

  // Logic, shift and sum.
  for (const char* op : {"WAND", "WOR", "WXOR"}) {
    add(op, {word_in(kSource1), word_in(kSource2), word_out(kDestination)});
  }
  add("WINV", {word_in(kSource), word_out(kDestination)});
  for (const char* op : {"DWAND", "DWOR", "DWXOR"}) {
    add(op, {dword_in(kSource1), dword_in(kSource2), dword_out(kDestination)});
  }
  add("DWINV", {dword_in(kSource), dword_out(kDestination)});
  for (const char* op : {"ROR", "ROL", "RCR", "RCL", "SHR", "SHL"}) {
    add(op, {word_in(kSource), word_out(kDestination), count(kCount, 0, 32767)});
  }
  for (const char* op : {"DROR", "DROL", "DRCR", "DRCL", "DSHR", "DSHL"}) {
    add(op, {dword_in(kSource), dword_out(kDestination), count(kCount, 0, 32767)});
  }
  for (const char* op : {"SFTR", "SFTL"}) {
    add(op, {bit_in(kSource), in_out(kBit, kind::kBitWritten, kRegister),
             count(kRegisterLength, 0, 32767), count(kShiftCount, 0, 32767)});
  }
  // The count sits between the first value and the sum, and a sum of words is written as a dword.
  add("SUM", {word_in(kFirstValue), count(kCount, 0, 255), dword_out(kSum)});
  add("DSUM", {dword_in(kFirstValue), count(kCount, 0, 255), dword_out(kSum)});
  add("RSUM", {real_in(kFirstValue), count(kCount, 0, 255), real_out(kSum)});

  // Conversion.
  add("ITD", {word_in(kSource), dword_out(kDestination)});
  // The value limit is exactly the signed 16-bit range that the word destination can hold.
  add("DTI", {dword_in(kSource, values(-32768, 32767)), word_out(kDestination)});
  add("FLT", {word_in(kSource), real_out(kDestination)});
  add("DFLT", {dword_in(kSource), real_out(kDestination)});
  add("INT", {real_in(kSource), word_out(kDestination)});
  add("DINT", {real_in(kSource), dword_out(kDestination)});
  add("BCD", {word_in(kSource, values(0, 9999)), word_out(kDestination)});
  add("DBCD", {dword_in(kSource, values(0, 99999999)), dword_out(kDestination)});
  for (const char* op : {"BIN", "GRY", "GBIN"}) add(op, {word_in(kSource), word_out(kDestination)});
  for (const char* op : {"DBIN", "DGRY", "DGBIN"}) {
    add(op, {dword_in(kSource), dword_out(kDestination)});
  }
  // The source is limited to 0–15, the same range DECO uses below.
  add("SEG", {word_in(kSource, values(0, 15)), word_out(kDestination)});
  {
    // Eight constant characters, each a 4-byte kWord operand of kind K, are followed by the
    // destination. That gives 2 + 8 × 4 + 4 = 38 bytes.
    Operands asc;
    for (int i = 0; i < 8; ++i) asc.push_back(in(kWord, kind::K, kCharacter));
    asc.push_back(word_out(kDestination));
    add("ASC", asc);
  }
  add("ITA", {word_in(kSource), word_out(kDestination), count(kCount, 1, 256)});
  add("ATI", {word_in(kText), word_out(kDestination), count(kCount, 1, 256)});
  add("LCNV", {in(kWord, kind::D | kind::V, kSource), in(kWord, kind::D | kind::V, kTable),
               word_out(kDestination), count(kCount, 1, 64)});

  // Bit and table.
  add("DECO", {word_in(kSource, values(0, 15)), word_out(kDestination)});
  add("ENCO", {word_in(kSource), word_out(kDestination)});
  add("BITS", {word_in(kSource), word_out(kDestination)});
  add("DBITS", {dword_in(kSource), word_out(kDestination)});
  for (const char* op : {"ZRST", "ZSET"}) {
    // The first element is any writable bit kind, and count may go up to 65535, which is beyond
    // the 32767 used for word counts elsewhere.
    add(op, {out(kBit, kind::kBitWritten, kFirstElement), count(kCount, 0, 65535)});
  }
  for (const char* op : {"BLD", "BLDI", "BAND", "BANI", "BOR", "BORI"}) {
    add(op, {word_in(kSource), count(kBitNumber, 0, 15)});
  }
  for (const char* op : {"BSET", "BRST", "BOUT"}) {
    add(op, {word_in_out(kWordText), count(kBitNumber, 0, 15)});
  }
  // ALT both reads and writes its element, so only the writable bit kinds are allowed.
  add("ALT", {in_out(kBit, kind::kBitWritten, kElement)});

  // Compare.
  for (const char* relation : kRelations) {
    // Each relation yields three contact names per prefix; for example, relation "0" with "LD"
    // gives LD0, LDD0 and LDR0. Adding DCMP and TCMP, the loop builds 6 × (9 + 2) = 66 names.
    for (const char* form : {"LD", "AND", "OR"}) {
      add_built(std::string(form) + relation, {word_in(kSource1), word_in(kSource2)});
      add_built(std::string(form) + "D" + relation, {dword_in(kSource1), dword_in(kSource2)});
      add_built(std::string(form) + "R" + relation, {real_in(kSource1), real_in(kSource2)});
    }
    // Dates and times are word blocks, so no constant can stand for them.
    add_built(std::string("DCMP") + relation,
              {in(kWord, kind::kWordBlock, kDate1), in(kWord, kind::kWordBlock, kDate2),
               bit_out(kResult)});
    add_built(std::string("TCMP") + relation,
              {in(kWord, kind::kWordBlock, kTime1), in(kWord, kind::kWordBlock, kTime2),
               bit_out(kResult)});
  }
  add("CMP", {word_in(kSource1), word_in(kSource2), bit_out(kFirstResult)});
  add("LCMP", {dword_in(kSource1), dword_in(kSource2), bit_out(kFirstResult)});
  add("RCMP", {real_in(kSource1), real_in(kSource2), bit_out(kFirstResult)});
  // The table is a word block, the first output cannot be indexed, and rows must be a constant.
  // DABSD below has the same shape with a dword table and value.
  add("ABSD", {in(kWord, kind::kWordBlock, kTable), word_in(kValue),
               unindexed(out(kBit, kind::kOutputs, kFirstOutput)),
               in(kWord, kind::K, kRows, values(0, 64))});
  add("DABSD", {in(kDword, kind::kDwordBlock, kTable), dword_in(kValue),
                unindexed(out(kBit, kind::kOutputs, kFirstOutput)),
                in(kWord, kind::K, kRows, values(1, 64))});

  // PID and waves.
  add("PID", {word_in(kSetValue), word_in(kProcessValue), in_out(kWord, kind::D, kParameterBlock),
              word_out(kOutput)});
  for (const char* wave : {"RAMP", "HACKLE", "TRIANGLE"}) {
    add(wave,
        {word_in(kStart), word_in(kEnd), word_in_out(kOutput), count(kSteps, 1, 32767),
         bit_out(kDone)},
        2);
  }

  // Checksums, potentiometers and clock.
  for (const char* check : {"CCITT", "CRC16", "LRC"}) {
    add(check, {in(kWord, kind::kWordBlock, kData), word_in(kCount), word_in_out(kResult)});
  }
  add("VRRD", {constant(kPotentiometer, values(0, 1)), word_out(kDestination)});
  add("TRD", {out(kWord, kind::kWordWritten, kClock)});
  add("TWR", {in(kWord, kind::kWordBlock, kClock)});
  for (const char* op : {"TADD", "TSUB"}) {
    add(op, {in(kWord, kind::kWordBlock, kTime1), in(kWord, kind::kWordBlock, kTime2),
             word_out(kResult)});
  }
  add("HOUR", {word_in(kAlarmHours, values(0, 32767)), word_in_out(kMeter), bit_out(kAlarm)}, 2);

  // High-speed counters, speed measurement and compare commands.
  add("SPD", {unindexed(in(kBit, kind::X, kInput, numbers(0, 5))), word_in(kTimeWindow),
              out(kWord, kind::D, kResult)});
  // HCNT reads and writes its counter and takes a dword preset, so it checks as 2 + 6 + 6 = 14
  // bytes.
  add("HCNT", {high_speed_counter(OperandUse::kReadWritten), preset(kDword, kind::kDwordRead)});
  add("DHSCS",
      {dword_in(kValue), high_speed_counter(OperandUse::kRead),
       unindexed(out(kBit, kind::kOutputs, kOutput))},
      2);
  add("DHSCI", {dword_in(kValue), high_speed_counter(OperandUse::kRead), constant(kInterrupt)}, 2);
  // Unlike DHSCS, the output here may also be a counter as well as Y, M or S.
  add("DHSCR",
      {dword_in(kValue), high_speed_counter(OperandUse::kRead),
       unindexed(out(kBit, kind::kOutputs | kind::C, kOutput))},
      2);
  add("DHSZ",
      {dword_in(kLowerLimit), dword_in(kUpperLimit), high_speed_counter(OperandUse::kRead),
       unindexed(out(kBit, kind::kOutputs, kFirstOutput))},
      2);
  // The table must be data registers named without an index. With the trailer, the check expects 2
  // + 2 + 6 + 4 + 6 = 20 bytes.
  for (const char* table : {"DHST", "DHSP"}) {
    add(table,
        {unindexed(in(kDword, kind::D, kTable)), in(kWord, kind::K, kRows, values(1, 128)),
         high_speed_counter(OperandUse::kRead)},
        2);
  }

  // Pulse outputs.
  add("PLSY", {dword_in(kFrequency, values(0, 100000)), dword_in(kPulses, values(0, 2147483647)),
               pulse_output()});
  // The frequency and ramp time are words but the pulses are a dword, so the operands take 4 + 6 +
  // 4 + 4 bytes.
  add("PLSR", {word_in(kFrequency, values(10, 20000)), dword_in(kPulses, values(110, 2362468)),
               word_in(kRampTime, values(0, 10000)), pulse_output()});
  add("PWM",
      {word_in(kPulseWidth, values(0, 32767)), word_in(kCycle, values(1, 32767)), pulse_output()});
  // Unlike the other pulse instructions, PLS's table and rows carry no limits.
  add("PLS", {word_in(kTable), word_in(kRows), pulse_output()});

  // Instructions the controller accepts and does nothing with, or passes
  // over: the operands their instructions carry elsewhere in the series.
  add("EROMWR", {word_in(kSource), dword_in(kAddress)});
  add("REF", {in_out(kBit, kind::X | kind::Y, kFirstElement), word_in(kCount)});
  add("REFF", {word_in(kFilterTime)});
  // The port is a constant, while data and count accept any allowed word kind.
  add("XMT", {in(kWord, kind::kWordBlock, kData), word_in(kCount), constant(kPort)});
  add("RCV", {word_out(kData), word_in(kCount), constant(kPort)});
  add("ABS", {in(kBit, kind::X, kInput), out(kBit, kind::Y, kOutput), dword_out(kPosition)});
  add("ZRN",
      {dword_in(kSpeed), dword_in(kCreepSpeed), in(kBit, kind::X, kNearPoint), pulse_output()});
  add("PLSV", {dword_in(kSpeed), pulse_output(), out(kBit, kind::kOutputs, kDirection)});
  for (const char* drive : {"DRVI", "DRVA", "DVIT"}) {
    add(drive, {dword_in(kPulses), dword_in(kFrequency), pulse_output(),
                out(kBit, kind::kOutputs, kDirection)});
  }
  add("DSZR", {in(kBit, kind::X, kNearPoint), in(kBit, kind::X, kZeroPoint), pulse_output(),
               out(kBit, kind::kOutputs, kDirection)});
  add("PLSB", {dword_in(kFrequency), dword_in(kUpperValue), dword_in(kPulses), pulse_output()});
  add("MODRW", {constant(kPort), word_in(kStation), word_in(kFunction), dword_in(kAddress),
                word_in(kCount), word_in_out(kData)});
  add("FROM", {word_in(kModule), word_in(kBufferAddress), word_out(kDestination), word_in(kCount)});
  add("TO", {word_in(kModule), word_in(kBufferAddress), word_in(kSource), word_in(kCount)});
  add("DFROM",
      {word_in(kModule), word_in(kBufferAddress), dword_out(kDestination), word_in(kCount)});
  add("DTO", {word_in(kModule), word_in(kBufferAddress), dword_in(kSource), word_in(kCount)});
  add("MODBUS", {constant(kPort), word_in_out(kTable), dword_in(kTimeout)});
  for (const char* run : {"EVFWD", "EVREV", "EVDFWD", "EVDREV"}) {
    add(run, {word_in(kStation), dword_in(kFrequency)});
  }
  add("EVSTOP", {word_in(kStation), dword_in(kRampTime), constant(kPort)});
  add("EVFRQ", {word_in(kStation), dword_in(kFrequency), constant(kPort)});
  add("EVWRT", {word_in(kStation), word_in(kParameter), dword_in(kValue), constant(kPort)});
  add("EVRDST", {word_in(kStation), dword_out(kStatus), word_out(kResult), constant(kPort)});
  add("EVRD", {word_in(kStation), word_in(kParameter), dword_out(kDestination), constant(kPort)});
  // The text is a word block, and the output may only be a Y.
  add("PR", {in(kWord, kind::kWordBlock, kText), out(kBit, kind::Y, kOutput)});

  // Instructions of the larger models that the simulated controller does
  // not run.
  for (const char* suffix : {"", "P"}) {
    for (const char* contact : {"LD", "LDI", "AND", "ANI", "OR", "ORI"}) {
      // This builds names such as LDDXY and LDDXYP. These DXY operands are not wrapped in
      // unindexed, unlike the basic contacts'.
      add_built(std::string(contact) + "DXY" + suffix, {in(kBit, kind::DXY, kElement)});
    }
    for (const char* coil : {"OUT", "SET", "RST"}) {
      add_built(std::string(coil) + "DXY" + suffix, {out(kBit, kind::DXY, kElement)});
    }
  }
  add("BON", {word_in(kSource), bit_out(kDestination), count(kBitNumber, 0, 15)});
  add("TPID", {word_in(kSetValue), word_in(kProcessValue), in_out(kWord, kind::D, kParameterBlock),
               word_out(kOutput)});
  for (const char* op : {"ASIN", "ACOS", "ATAN"})
    add(op, {real_in(kSource), real_out(kDestination)});
  // The count is limited to 2–8, and the result may be any writable bit kind.
  add("MTR", {in(kBit, kind::X, kInput), out(kBit, kind::Y, kOutput),
              out(kBit, kind::kBitWritten, kResult), count(kCount, 2, 8)});
  add("RLCNV", {in(kReal, kind::D | kind::V, kSource), in(kReal, kind::D | kind::V, kTable),
                real_out(kDestination), count(kCount, 1, 64)});
  add("MODLINK", {constant(kPort), word_in_out(kTable), word_out(kStatus)});

  // Strings and file registers: a string is a run of words ending in a
  // zero byte, in data or file registers or given as a string constant.
  constexpr long kString = kind::STR | kind::D | kind::R | kind::V;
  // Strings can be read from a string constant (STR) but written only to D, R or V.
  constexpr long kStringOut = kind::D | kind::R | kind::V;
  // These shared facts are copied into each add below. string_in describes its operand as text and
  // string_out describes its operand as destination.
  const OperandFact string_in = in(kWord, kString, kText);
  const OperandFact string_out = out(kWord, kStringOut, kDestination);
  const OperandFact file_in = in(kWord, kind::R, kSource);
  const OperandFact file_out = out(kWord, kind::R, kDestination);
  add("SMOV", {string_in, string_out});
  add("SADD", {string_in, string_in, string_out});
  add("SLEN", {string_in, word_out(kResult)});
  add("SRIGHT", {string_in, string_out, word_in(kCount)});
  add("SLEFT", {string_in, string_out, word_in(kCount)});
  add("SMID", {string_in, string_out, in(kWord, kind::kWordBlock, kPosition)});
  add("SFIND", {string_in, string_in, word_out(kResult), word_in(kPosition)});
  add("SINS", {string_in, string_out, word_in(kPosition)});
  add("SDEL", {string_out, word_in(kPosition), word_in(kCount)});
  add("SCMP", {string_in, string_in, word_out(kResult)});
  add("STRTOI", {string_in, word_out(kDestination)});
  add("ITOSTR", {word_in(kSource), string_out});
  add("STRTOR", {string_in, real_out(kDestination)});
  add("RTOSTR", {real_in(kSource), string_out});
  // Both ends are file registers, and the count is limited the same way as BMOV's.
  add("RBMOV", {file_in, file_out, count(kCount, 0, 32767)});
  add("RFMOV", {word_in(kValue), file_out, count(kCount, 0, 32767)});
  add("RMOVR", {word_in(kSource), file_out});
  add("RRD", {file_in, word_out(kDestination), count(kCount, 0, 32767)});
  add("RWR", {word_in(kSource), file_out, count(kCount, 0, 32767)});
  add("RSAVE", {file_in, word_in(kCount)});
  add("RLOAD", {file_out, word_in(kCount)});
  add("RCLR", {file_out, word_in(kCount)});
  add("EROMRD", {dword_in(kAddress), word_out(kDestination), word_in(kCount)});
  add("EROMCMP", {dword_in(kAddress), word_in(kSource), word_in(kCount), bit_out(kResult)});
  add("CRC32", {in(kWord, kind::kWordBlock, kData), word_in(kCount), dword_in_out(kResult)});
  add("SORT", {word_in_out(kTable), word_in(kRows), word_in(kCount), word_in(kFunction)});
  add("DSORT", {dword_in_out(kTable), word_in(kRows), word_in(kCount), word_in(kFunction)});
  add("SER",
      {in(kWord, kind::kWordBlock, kTable), word_in(kValue), word_out(kResult), word_in(kCount)});
  add("DSER", {in(kDword, kind::kDwordBlock, kTable), dword_in(kValue), word_out(kResult),
               word_in(kCount)});
  add("MEAN", {in(kWord, kind::kWordBlock, kSource), word_out(kResult), count(kCount, 1, 64)});
  add("DMEAN", {in(kDword, kind::kDwordBlock, kSource), dword_out(kResult), count(kCount, 1, 64)});
  add("LIMIT",
      {word_in(kLowerValue), word_in(kUpperValue), word_in(kSource), word_out(kDestination)});
  add("DLIMIT",
      {dword_in(kLowerValue), dword_in(kUpperValue), dword_in(kSource), dword_out(kDestination)});
  add("DBAND",
      {word_in(kLowerValue), word_in(kUpperValue), word_in(kSource), word_out(kDestination)});
  add("MAXV", {in(kWord, kind::kWordBlock, kSource), word_in(kCount), word_out(kResult)});
  add("MINV", {in(kWord, kind::kWordBlock, kSource), word_in(kCount), word_out(kResult)});
  return t;
}

const std::map<std::string_view, InstructionOperands>& table() {
  // The map is built on first call in a function-local static. If a duplicate makes the lambda
  // throw, the exception leaves table(), and with it operands_of.
  static const std::map<std::string_view, InstructionOperands> by_mnemonic = [] {
    std::map<std::string_view, InstructionOperands> map;
    for (InstructionOperands& entry : build_table()) {
      // The mnemonic is copied before the move so the error message can still name it. The key
      // views the same characters as the stored entry's mnemonic.
      const std::string_view mnemonic = entry.mnemonic;
      if (!map.emplace(mnemonic, std::move(entry)).second) {
        throw std::logic_error("operands listed twice for " + std::string(mnemonic));
      }
    }
    return map;
  }();
  return by_mnemonic;
}

}  // namespace

int operand_bytes(const OperandFact& operand) {
  // Only the width bits 8, 16 and 32 are tested. For example, kDword gives 24 & 56 = 24 and so 6
  // bytes, while kWord gives 6 & 56 = 0 and so 4 bytes.
  return (operand.data_type & (8 | 16 | 32)) != 0 ? 6 : 4;
}

const InstructionOperands* operands_of(std::string_view mnemonic) {
  // This returns null for an unknown mnemonic. The map is built on the first lookup.
  const auto found = table().find(mnemonic);
  return found == table().end() ? nullptr : &found->second;
}

void check_operands_against_instruction_set() {
  // Every disagreement is collected before throwing, so one run reports all of them.
  std::string drift;
  // Only instruction-set rows are walked. Table entries with no row there are never family- or
  // length-checked.
  for (const instruction_set::Instruction& opcode : instruction_set::kInstructions) {
    const std::string mnemonic = opcode.mnemonic;
    const InstructionFamily* family = family_of(mnemonic);
    // This flags a mnemonic that no group holds, and also one whose first group found carries a
    // different number.
    if (family == nullptr || family->type != static_cast<int>(opcode.family)) {
      drift += " " + mnemonic + " is described in another family;";
    }
    const InstructionOperands* entry = operands_of(mnemonic);
    if (!entry) {
      drift += " " + mnemonic + " has no operands listed;";
      // Without an entry there is nothing to size, so the length check is skipped.
      continue;
    }
    // CALL's head is followed by as many parameters as the call has.
    if (opcode.kind == instruction_set::Kind::kCall) continue;
    // The count is 2 bytes for the head plus the trailer, then each operand. For example, MOV
    // gives 2 + 0 + 4 + 4 = 10, which must equal the row's length.
    int bytes = 2 + entry->trailer_bytes;
    for (const OperandFact& operand : entry->operands) bytes += operand_bytes(operand);
    if (bytes != opcode.length) {
      drift += " " + mnemonic + " operands take " + std::to_string(bytes) +
               " bytes, the instruction " + std::to_string(opcode.length) + ";";
    }
  }
  // This throws runtime_error, unlike the logic_error that table() throws for a duplicate.
  if (!drift.empty()) {
    throw std::runtime_error("operands and the instruction set disagree:" + drift);
  }
}

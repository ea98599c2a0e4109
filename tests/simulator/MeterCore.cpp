/*
 * Simulates a meter's register protocol with no transport: CommandFramer cuts a byte stream into
 * commands that end in "*", and MeterCore::Handle takes each command through the switches, Parse,
 * the node-address check and Execute to a Reply. Registers live in a map keyed by the
 * NormalizeRegister form, except the control register, which is held as an int in control_. Reset
 * builds the map from the config and keeps a copy in factory_, which EraseMacro uses to tell
 * downloaded registers from the meter's own. Reading the watchpoint register advances the trace
 * unless the macro is halted; breakpoints and single step set the halted bit.
 */
#include "MeterCore.h"

#include <cstdio>

namespace ulmar::sim {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An empty text is not a number, so "" never counts as all digits.
bool AllDigits(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

// Decimal digits without their leading zeros ("0" stays "0").
std::string DropLeadingZeros(const std::string& digits)
{
    // "007" gives "7"; "000" has no non-zero digit and gives "0".
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

// A decimal text that fits an int, as the meter takes a control value; false for anything else.
bool ParseSmallNumber(const std::string& text, long long& value)
{
    if (!AllDigits(text)) return false;
    const std::string digits = DropLeadingZeros(text);
    // 0x7FFFFFFF has ten digits, so more than ten can never fit; the check also keeps std::stoll
    // from overflowing on long texts.
    if (digits.size() > 10) return false;
    value = std::stoll(digits);
    // Ten-digit texts are still checked here, e.g. "2147483648" gives false; value is set even
    // when false is returned.
    return value <= 0x7FFFFFFF;
}

// Register text plus an offset, for the registers that follow one another (node addresses,
// breakpoint registers); "" when the base is not a number.
std::string RegisterPlus(const std::string& base, long long offset)
{
    long long value = 0;
    // Base "1002" with offset 2 gives "1004"; a letter base such as "A", or a negative sum, gives
    // "".
    if (!ParseSmallNumber(base, value) || value + offset < 0) return "";
    return std::to_string(value + offset);
}

}  // namespace

std::string NormalizeRegister(const std::string& text)
{
    if (AllDigits(text)) return DropLeadingZeros(text);
    // Clearing bit 0x20 makes a letter upper case: 'a' (0x61) becomes 'A' (0x41); upper-case
    // letters already have it clear.
    if (text.size() == 1 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return std::string(1, static_cast<char>(text[0] & ~0x20));
    return "";
}

std::vector<std::string> CommandFramer::Feed(const std::string& bytes)
{
    std::vector<std::string> commands;
    for (char c : bytes) {
        // CR and LF are skipped only while nothing is pending; inside a command they are kept as
        // part of it.
        if (pending_.empty() && (c == '\r' || c == '\n')) continue;
        pending_ += c;
        // The "*" stays in the command, because Parse checks for it at the end.
        if (c == '*') {
            commands.push_back(pending_);
            pending_.clear();
        } else if (pending_.size() > kMaxCommand) {
            pending_.clear();
        }
    }
    return commands;
}

MeterCore::MeterCore(MeterConfig config) : config_(std::move(config))
{
    // The configured names are normalized once, so they compare equal to the normalized registers
    // of commands; a config name of "0010" matches "SR10*", and an invalid name becomes "".
    for (std::string* reg : {&config_.versionRegister, &config_.portRegister, &config_.addressRegister,
                             &config_.controlRegister, &config_.watchpointRegister, &config_.breakpointBase})
        *reg = NormalizeRegister(*reg);
    Reset();
}

void MeterCore::Reset()
{
    registers_.clear();
    control_ = config_.control;
    tracePosition_ = 0;
    // An invalid configured name yields the key "", which the erase at the end of Reset removes
    // again.
    registers_[config_.versionRegister] = config_.version;
    nodeAddressRegister_ = config_.addressRegister;
    if (!config_.portRegister.empty()) {
        registers_[config_.portRegister] = std::to_string(config_.port);
        // The workbench reads the port register and adds "Address" - 1 to find the address.
        nodeAddressRegister_ = RegisterPlus(config_.addressRegister, config_.port - 1);
    }
    // When there is no numeric address register, no address is stored, and ForThisMeter then
    // refuses every command that carries an address.
    if (!nodeAddressRegister_.empty()) registers_[nodeAddressRegister_] = std::to_string(config_.address);
    // The watchpoint starts at the first trace address, which matches tracePosition_ 0.
    registers_[config_.watchpointRegister] = config_.trace.empty() ? "0" : config_.trace.front();
    // i runs up to breakpointCount inclusive, so a count of 4 gives five registers, from base to
    // base + 4 (1020 to 1024).
    for (int i = 0; i <= config_.breakpointCount; ++i) {
        const std::string reg = RegisterPlus(config_.breakpointBase, i);
        if (!reg.empty()) registers_[reg] = "0";
    }
    // Extra registers go through Write, so names are normalized and a control-register entry sets
    // control_ instead of the map.
    for (const auto& [reg, value] : config_.registers) Write(reg, value);
    registers_.erase("");
    // factory_ records which register names the meter owns; EraseMacro keeps only those names,
    // with their current values.
    factory_ = registers_;
}

std::string MeterCore::Read(const std::string& reg) const
{
    const std::string key = NormalizeRegister(reg);
    // The control register is answered from control_, not the map; the empty-key test stops an
    // invalid name from matching an empty controlRegister.
    if (!key.empty() && key == config_.controlRegister) return std::to_string(control_);
    const auto it = registers_.find(key);
    return it == registers_.end() ? "0" : it->second;
}

void MeterCore::Write(const std::string& reg, const std::string& value)
{
    const std::string key = NormalizeRegister(reg);
    if (key.empty()) return;
    long long number = 0;
    if (key == config_.controlRegister) {
        // Unlike WriteControl, this direct write also replaces the lock bit; a value that is not a
        // number leaves control_ unchanged.
        if (ParseSmallNumber(value, number)) control_ = static_cast<int>(number);
        return;
    }
    registers_[key] = value;
}

bool MeterCore::Has(const std::string& reg) const
{
    const std::string key = NormalizeRegister(reg);
    return key == config_.controlRegister || registers_.count(key) != 0;
}

Reply MeterCore::Handle(const std::string& command)
{
    // Every command is logged and counted, including silenced, hung-up and malformed ones.
    log_.push_back(command);
    ++connectionCommands_;
    // The line that goes down on a command takes it with it: the meter never acts on it.
    const bool goesDown = !switches.hangUpOn.empty() && command == switches.hangUpOn;
    // Clearing the switch makes the hang-up happen only on the first match.
    if (goesDown) switches.hangUpOn.clear();
    Reply reply;
    // Each command uses up one silent count; a silenced command is neither parsed nor executed.
    if (!goesDown && !TakeCount(switches.silentCount)) {
        const Parsed parsed = Parse(command);
        // Bad syntax or another node's address leaves the reply empty, so nothing is answered.
        if (parsed.ok && ForThisMeter(parsed.address)) reply = Execute(parsed);
        AddGarbage(reply);
    }
    // With dropAfter 3, the third command since Connect sets hangUp, and so does every later one
    // until Connect resets the count; the command itself is still answered.
    reply.hangUp = goesDown || (switches.dropAfter > 0 && connectionCommands_ >= switches.dropAfter);
    // The observer sees the final reply, with any junk lines and hangUp included.
    if (observer) observer(command, reply);
    return reply;
}

MeterCore::Parsed MeterCore::Parse(const std::string& command)
{
    Parsed parsed;
    // The shortest form, "S", kind and "*", is 3 bytes; anything shorter or not framed by "S" and
    // "*" leaves ok false.
    if (command.size() < 3 || command.front() != 'S' || command.back() != '*') return parsed;
    std::size_t i = 1;
    while (i < command.size() && IsDigit(command[i])) ++i;
    if (i > 1) parsed.address = DropLeadingZeros(command.substr(1, i - 1));
    // Indexing is in range: the last byte is "*", not a digit, so the loop stops at or before it.
    const char kind = command[i];
    if (kind != 'R' && kind != 'r' && kind != 'W' && kind != 'w') return parsed;
    parsed.isRead = kind == 'R' || kind == 'r';
    // The kind byte and the trailing "*" are cut off: "SW6,9*" gives the body "6,9".
    parsed.body = command.substr(i + 1, command.size() - i - 2);
    parsed.ok = true;
    return parsed;
}

bool MeterCore::ForThisMeter(const std::string& address) const
{
    if (address.empty()) return true;
    const auto it = registers_.find(nodeAddressRegister_);
    // Both sides are compared without leading zeros, so a stored "05" matches "S5..."; a stored
    // address that is not a number matches no address.
    return it != registers_.end() && AllDigits(it->second) && DropLeadingZeros(it->second) == address;
}

Reply MeterCore::Execute(const Parsed& parsed)
{
    return parsed.isRead ? ExecuteRead(parsed.body) : ExecuteWrite(parsed.body);
}

Reply MeterCore::ExecuteRead(const std::string& body)
{
    const std::string reg = NormalizeRegister(body);
    // An invalid register such as "AB" or " 5" gets no reply.
    if (reg.empty()) return {};
    // Reading the watchpoint register runs the macro one step unless it is halted, so the reply
    // shows the new address.
    if (reg == config_.watchpointRegister && !(control_ & kControlHalted)) StepMacro();
    return {{WrongReadBack(reg, Read(reg))}, false};
}

Reply MeterCore::ExecuteWrite(const std::string& body)
{
    const std::size_t comma = body.find(',');
    // Without a comma the body is taken as a register-1999 command; "SW5*" ends up there and gets
    // no reply.
    if (comma == std::string::npos) return ExecuteCommandRegister(body);
    const std::string reg = NormalizeRegister(body.substr(0, comma));
    if (reg.empty()) return {};
    // Everything after the first comma is the value, later commas included: "6,a, b ,c" stores "a,
    // b ,c".
    const std::string value = body.substr(comma + 1);
    // The lost-write count is taken only when the register matches, so writes to other registers
    // do not use it up.
    const bool lost = reg == NormalizeRegister(switches.lostWriteRegister) && TakeCount(switches.lostWriteCount);
    if (!lost && reg == config_.controlRegister)
        WriteControl(value);
    else if (!lost)
        registers_[reg] = value;
    // The answer goes out even when the write was lost or the control value was refused.
    return {{switches.echoWrites ? value : switches.writeAnswer}, false};
}

Reply MeterCore::ExecuteCommandRegister(const std::string& body)
{
    // Matched exactly: case and spacing must be as written here.
    if (body == "1999 ERASE MACRO") {
        EraseMacro();
        return {{kAck}, false};
    }
    if (body == "1999 ERASE OEM") {
        // The simulated meter holds no OEM macro: the erase only acknowledges.
        ++eraseOemCount_;
        return {{kAck}, false};
    }
    if (body == "1999 INIT") {
        // Back to the factory settings; a meter gives no reply to this command.
        ++initCount_;
        // Reset keeps the switches, the log and the counters; the command then falls through to an
        // empty reply.
        Reset();
    }
    return {};
}

void MeterCore::WriteControl(const std::string& value)
{
    long long number = 0;
    if (!ParseSmallNumber(value, number)) return;
    // Only an erase removes the lock: a write cannot clear bit 0x02.
    control_ = static_cast<int>(number) | (control_ & kControlLocked);
}

void MeterCore::EraseMacro()
{
    ++eraseMacroCount_;
    // Only the lock is cleared; halted and other bits stay, so 18 becomes 16.
    control_ &= ~kControlLocked;
    // The macro area is what was written beyond the factory registers.
    for (auto it = registers_.begin(); it != registers_.end();) {
        // Factory registers keep their current values; the erase does not restore them.
        if (factory_.count(it->first) == 0)
            it = registers_.erase(it);
        else
            ++it;
    }
}

void MeterCore::StepMacro()
{
    if (config_.trace.empty()) return;
    // The position wraps: with three addresses, position 2 moves back to 0.
    tracePosition_ = (tracePosition_ + 1) % config_.trace.size();
    const std::string& address = config_.trace[tracePosition_];
    registers_[config_.watchpointRegister] = address;
    // The halt comes after the move, so the watchpoint shows the breakpoint address.
    if ((control_ & kControlArmed) && IsBreakpointAddress(address)) control_ |= kControlHalted;
    // Single step halts after every step, whether or not the address is a breakpoint.
    if (control_ & kControlSingleStep) control_ |= kControlHalted;
}

bool MeterCore::IsBreakpointAddress(const std::string& address) const
{
    if (!AllDigits(address)) return false;
    const std::string wanted = DropLeadingZeros(address);
    // "0" is what an unset breakpoint register holds, so address 0 never breaks.
    if (wanted == "0") return false;
    for (int i = 0; i <= config_.breakpointCount; ++i) {
        // Same register range as in Reset; values are compared without leading zeros, so "0110"
        // matches "110".
        const auto it = registers_.find(RegisterPlus(config_.breakpointBase, i));
        if (it != registers_.end() && AllDigits(it->second) && DropLeadingZeros(it->second) == wanted) return true;
    }
    return false;
}

std::string MeterCore::WrongReadBack(const std::string& reg, const std::string& value)
{
    // The wrong-read count is taken only on reads of the matching register.
    if (reg != NormalizeRegister(switches.wrongRegister) || !TakeCount(switches.wrongCount)) return value;
    // A trailing "#" is nothing the workbench's tolerant comparison forgives.
    return value + "#";
}

void MeterCore::AddGarbage(Reply& reply)
{
    if (reply.lines.empty()) return;
    // Each answered reply takes one count; -1 never runs out.
    if (TakeCount(switches.garbageCount)) reply.lines.insert(reply.lines.begin(), switches.garbageLine);
    if (TakeCount(switches.trailingCount)) reply.lines.push_back(switches.garbageLine);
}

bool MeterCore::TakeCount(int& count)
{
    // 0 means off; a positive count goes down by one per use; a negative count stays as it is and
    // always applies.
    if (count == 0) return false;
    if (count > 0) --count;
    return true;
}

std::string Printable(const std::string& bytes)
{
    std::string out;
    // unsigned char keeps bytes of 0x80 and above positive, so the range test works and the hex
    // form has two digits.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Five bytes: backslash, "x", two hex digits and the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace ulmar::sim

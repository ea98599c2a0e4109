/*
 * Builds command texts and status lines, puts the node address into commands and takes it out
 * again, compares firmware versions byte by byte, decodes the control register and steps the
 * serial hunt through parity and baud settings. The functions share no state, and each derives its
 * result from its arguments and the text constants. The caller drives the hunt by passing back the
 * setting each step returned, until HuntCycleComplete holds.
 */
#include "meterlink/LinkLogic.h"

#include <algorithm>
#include <cstring>

#include "meterlink/LinkTexts.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

std::string ReadCommandFor(const std::string& reg)
{
    return texts::ReadCommand + reg + texts::CommandEnd;
}

std::string WriteCommandFor(const std::string& reg, const std::string& value)
{
    return texts::WriteCommand + reg + texts::ValueSeparator + value + texts::CommandEnd;
}

std::string WithNodeAddress(const std::string& command, const std::string& address)
{
    // Address "0" leaves the command untouched; otherwise "SR5*" with address "12" becomes
    // "S12R5*".
    if (address == "0" || command.empty()) return command;
    return command.substr(0, 1) + address + command.substr(1);
}

std::string WithoutNodeAddress(const std::string& sent)
{
    if (sent.empty()) return sent;
    // Skips every digit after the leading character, so "S12R5*" gives back "SR5*"; a command that
    // carries no address loses nothing, because "R" or "W" is not a digit.
    std::size_t end = 1;
    while (end < sent.size() && sent[end] >= '0' && sent[end] <= '9') ++end;
    return sent.substr(0, 1) + sent.substr(end);
}

int CompareBytes(const std::string& a, const std::string& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool VersionAccepted(const std::string& version, const std::string& minimum, const std::string& maximum)
{
    // Both bounds are exclusive, so a version equal to either bound is refused.
    return CompareBytes(version, minimum) > 0 && CompareBytes(version, maximum) < 0;
}

bool HasVersionShape(const std::string& reply)
{
    auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // An empty reply, or one that starts with a dot, is rejected before its characters are
    // checked.
    if (reply.empty() || reply[0] == '.') return false;
    for (const unsigned char c : reply)
        if (!digit(c) && !letter(c) && c != '.') return false;
    return true;
}

bool SupportsSingleStep(const std::string& version)
{
    // A version equal to the threshold already qualifies, unlike the strict range test above.
    return CompareBytes(version, texts::SingleStepVersion) >= 0;
}

ControlState DecodeControl(int32_t raw)
{
    ControlState state;
    // The mask is applied first and the flags are read from the kept bits: raw 0x5A gives Value
    // 0x1A, with locked, armed and halted all set.
    state.Value = raw & kControlMask;
    state.Locked = (state.Value & kControlLocked) != 0;
    state.Armed = (state.Value & kControlArmed) != 0;
    state.Halted = (state.Value & kControlHalted) != 0;
    return state;
}

ReplyNumber ParseReplyNumber(const std::string& reply)
{
    ReplyNumber number;
    // Callers must check IsInteger before they rely on Value.
    number.IsInteger = TryStrToInt(reply, number.Value);
    return number;
}

std::string AddressRegisterFor(int32_t portReply, int32_t offset)
{
    // The sum is taken in 64 bits, so a port reply near the int32 limit cannot overflow when the
    // offset is added; a reply of 100 with an offset of 20 names register "120".
    return IntToStr(static_cast<int64_t>(portReply) + offset);
}

std::string PortReplyRefusal(const std::string& reply, const std::string& addressRegister,
                             const std::string& portRegister)
{
    // Only an identical register text counts as the port register.
    if (addressRegister != portRegister) return std::string();
    return texts::PortNamesItself1 + reply + texts::PortNamesItself2;
}

namespace {

struct BaudStep {
    int From;
    int To;
    int Interval;
};

// The rates a meter may be set to, fastest first after the usual 9600; the short time-outs suit
// the fast rates, 1200 baud needs the longest.
constexpr BaudStep kBaudSteps[] = {{9600, 115200, 50},  {115200, 57600, 50}, {57600, 38400, 50},
                                   {38400, 19200, 50},  {19200, 4800, 100},  {4800, 2400, 100},
                                   {2400, 1200, 200}};
// Returned for any rate not in the list, including 1200 at its end, so the hunt goes back to 9600.
constexpr BaudStep kBackToStart = {0, 9600, 100};

BaudStep NextBaud(int baud)
{
    for (const BaudStep& step : kBaudSteps)
        if (step.From == baud) return step;
    return kBackToStart;
}

TParity NextParity(TParity parity)
{
    // Parity cycles from none to odd to even and back to none.
    switch (parity) {
    case pNone: return pOdd;
    case pOdd: return pEven;
    case pEven: break;
    }
    return pNone;
}

}  // namespace

HuntStep NextHuntSetting(int baud, TParity parity)
{
    HuntStep step;
    step.Baud = baud;
    step.Parity = NextParity(parity);
    // The baud changes only when parity wraps to none. At 9600 with even parity the next step is
    // 115200 with no parity and a 50 ms interval; at 9600 with no parity it is 9600 odd with
    // Interval 0.
    if (step.Parity != pNone) return step;
    const BaudStep next = NextBaud(baud);
    step.Baud = next.To;
    step.Interval = next.Interval;
    return step;
}

bool HuntCycleComplete(int baud, TParity parity)
{
    // There are eight rates with three parities each, and the step after 1200 even leads back
    // here.
    return baud == 9600 && parity == pNone;
}

const char* ParityText(TParity parity)
{
    switch (parity) {
    case pOdd: return texts::ParityOdd;
    case pEven: return texts::ParityEven;
    case pNone: break;
    }
    return texts::ParityNone;
}

std::string RemainingText(int position, int maximum)
{
    // Counts down: position 30 of 120 shows 75 remaining, and a maximum of zero or less shows 100.
    const int percent = maximum > 0 ? 100 - position * 100 / maximum : 100;
    return texts::Remaining + IntToStr(percent) + texts::Percent;
}

std::string SerialDescription(const std::string& port, int baud, const std::string& parityName)
{
    return texts::SerialLink + port + texts::LinkOpen + IntToStr(baud) + texts::LinkColon + parityName +
           texts::LinkClose;
}

std::string TcpDescription(const std::string& address, const std::string& port)
{
    return texts::TcpIpLink + address + texts::LinkColon + port;
}

std::string LookingForMeterText(int baud, const std::string& parityName)
{
    return texts::LookingForMeter + IntToStr(baud) + texts::LinkColon + parityName;
}

std::string LineLostText(const std::string& port, const std::string& reason)
{
    return texts::LineLost1 + port + texts::LineLost2 + reason;
}

int ProgressPosition(int maximum, int queued)
{
    // The upper bound is kept non-negative so the clamp range stays valid. With a maximum of 10, 3
    // queued gives 7 and 15 queued gives 0; a negative maximum gives 0.
    return std::clamp(maximum - queued, 0, std::max(maximum, 0));
}

}  // namespace ulmar

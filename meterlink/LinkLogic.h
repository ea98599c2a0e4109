#pragma once
// The link's decisions that need no window: command texts and the node address, the firmware
// version range, the control register's bits, the serial hunt's steps and the texts the link
// shows for its state.

#include <cstdint>
#include <string>

#include "meterlink/MeterPort.h"

namespace ulmar {

// "SR" + register + "*" and "SW" + register + "," + value + "*".
std::string ReadCommandFor(const std::string& reg);
std::string WriteCommandFor(const std::string& reg, const std::string& value);

// The command as it goes on the wire: a node address other than "0" right after the leading "S".
std::string WithNodeAddress(const std::string& command, const std::string& address);
// The command as it was queued: the digits after the leading "S" dropped.
std::string WithoutNodeAddress(const std::string& sent);

// Byte-wise comparison, each byte unsigned; a text that is a prefix of the other is the smaller.
int CompareBytes(const std::string& a, const std::string& b);
// The meter's version lies strictly between the compiler's bounds ('10.0' < '4.02').
bool VersionAccepted(const std::string& version, const std::string& minimum, const std::string& maximum);
// A firmware version holds only digits, letters and dots ("4.10"), not beginning with a dot; a
// line of any other shape answering the version read is no version at all (a stray line).
bool HasVersionShape(const std::string& reply);
// Meters from version "4.02" on offer the single-step mode.
bool SupportsSingleStep(const std::string& version);

// The bits of the meter's control register.
constexpr int kControlLocked = 0x02;
constexpr int kControlSingleStep = 0x04;
constexpr int kControlArmed = 0x08;
constexpr int kControlHalted = 0x10;
// Every value read keeps only these bits: 0x40 and everything above 0x80 are dropped.
constexpr int kControlMask = 0xBF;

// The control register as read, masked and its flags decoded.
struct ControlState {
    int Value = 0;
    bool Locked = false;  // 0x02
    bool Armed = false;   // 0x08
    bool Halted = false;  // 0x10
};
ControlState DecodeControl(int32_t raw);

// A reply taken as a decimal integer (the framework's conversion).
struct ReplyNumber {
    bool IsInteger = false;
    int32_t Value = 0;
};
ReplyNumber ParseReplyNumber(const std::string& reply);

// The register that holds the node address: the port register's reply plus the address offset.
std::string AddressRegisterFor(int32_t portReply, int32_t offset);
// An address register that is the port register itself would have every reply to it read it
// again, for ever: the text that ends the identification then (naming the port register's
// reply), or "" when the address register is another one.
std::string PortReplyRefusal(const std::string& reply, const std::string& addressRegister,
                             const std::string& portRegister);

// One step of the serial hunt after a silent meter: the next parity and, when the parity comes
// round to none, the next baud rate with the reply time-out that suits it (Interval 0 = the
// interval stays as it is).
struct HuntStep {
    int Baud = 9600;
    TParity Parity = pNone;
    int Interval = 0;
};
HuntStep NextHuntSetting(int baud, TParity parity);
// Back at 9600 baud without parity: every setting was tried once.
bool HuntCycleComplete(int baud, TParity parity);
const char* ParityText(TParity parity);

// Status texts.
std::string RemainingText(int position, int maximum);
std::string SerialDescription(const std::string& port, int baud, const std::string& parityName);
std::string TcpDescription(const std::string& address, const std::string& port);
std::string LookingForMeterText(int baud, const std::string& parityName);
std::string LineLostText(const std::string& port, const std::string& reason);

// The progress bar's position: how much of the longest queue has been answered, within 0..maximum.
int ProgressPosition(int maximum, int queued);

}  // namespace ulmar

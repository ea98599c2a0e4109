#pragma once
// The simulated meter: the register protocol as a meter answers it, free of any transport.
// A command is the text "S" [node address] "R" register "*" or "S" [node address] "W" register
// "," value "*" (or one of the commands of register 1999); each answered command gets one
// reply line, which the transports send with CR LF behind it.
// Texts are byte strings; a NUL inside a value is an ordinary character.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ulmar::sim {

// The ACK character a meter sends back for every write.
inline const std::string kAck(1, '\x06');

// Bits of the control register.
enum ControlBits : int {
    kControlLocked = 0x02,
    kControlSingleStep = 0x04,
    kControlArmed = 0x08,
    kControlHalted = 0x10,
};

// The meter's registers as they are when it leaves the factory (and after "SW1999 INIT*").
struct MeterConfig {
    // Where the meter keeps what the workbench looks for. Registers are decimal numbers or
    // single letters; an empty port register means the meter has none.
    std::string versionRegister = "1000";
    std::string portRegister = "1001";
    std::string addressRegister = "1002";
    std::string controlRegister = "1010";
    std::string watchpointRegister = "1011";
    std::string breakpointBase = "1020";
    int breakpointCount = 4;

    std::string version = "4.10";
    int port = 1;      // the meter port the link comes in on: the reply of the port register
    int address = 0;   // node address; 0 answers only commands that carry none (or "0")
    int control = 0;   // initial control-register value
    // Further registers with their values (register text -> value text).
    std::map<std::string, std::string> registers;
    // The code addresses the running macro passes, one per step, over and over.
    std::vector<std::string> trace;
};

// Faults the meter can be told to show. A count of -1 means "for every command".
struct Switches {
    int silentCount = 0;          // commands not heard at all: no reply, no effect
    int delayMs = 0;              // each reply is sent this late
    int fragmentBytes = 0;        // > 0: a reply goes out in pieces of this many bytes
    int fragmentPauseMs = 10;     // pause between two pieces
    int garbageCount = 0;         // replies preceded by a line of junk
    std::string garbageLine = "#?!~junk~!?#";
    int junkEveryMs = 0;          // > 0: a line of junk (garbageLine) every this many ms, whatever
                                  // is asked (a macro left printing); follows the next command heard
    int trailingCount = 0;        // replies followed by a line of junk (the garbage line)
    std::string writeAnswer = kAck;  // the line every write is answered with ...
    bool echoWrites = false;         // ... unless the meter echoes the value written
    int dropAfter = 0;            // > 0: the connection is closed after this many commands
    std::string hangUpOn;         // the line goes down on the first command heard as this, unanswered
    std::string wrongRegister;    // this register ...
    int wrongCount = 0;           // ... reads back wrong this many times
    std::string lostWriteRegister;  // writes of this register are answered but not stored ...
    int lostWriteCount = 0;         // ... this many times
};

// What one command gets: reply lines (without CR LF) and whether the line goes down after them.
struct Reply {
    std::vector<std::string> lines;
    bool hangUp = false;
};

// Splits the received byte stream into commands: each ends with the first "*". CR and LF
// before a command (a person typing lines) are skipped; a run of bytes that grows past
// kMaxCommand without a "*" is thrown away, so junk cannot fill the memory.
class CommandFramer {
public:
    static constexpr std::size_t kMaxCommand = 4096;

    std::vector<std::string> Feed(const std::string& bytes);
    const std::string& Pending() const { return pending_; }
    void Clear() { pending_.clear(); }

private:
    std::string pending_;
};

// The register text as a meter understands it: a decimal number without leading zeros or a
// single upper-case letter; "" for anything else.
std::string NormalizeRegister(const std::string& text);

class MeterCore {
public:
    explicit MeterCore(MeterConfig config = MeterConfig());

    // Answers one received command (including its "*").
    Reply Handle(const std::string& command);

    // A new connection begins: the dropped-connection count starts again.
    void Connect() { connectionCommands_ = 0; }

    // Back to the factory state (registers, control value, macro position); switches and log stay.
    void Reset();

    Switches switches;
    // Told of every command with what it got (meter-sim prints the wire with it).
    std::function<void(const std::string& command, const Reply& reply)> observer;

    const MeterConfig& Config() const { return config_; }
    const std::vector<std::string>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

    // Register access for tests and the program; "" reads as the meter would answer.
    std::string Read(const std::string& reg) const;
    void Write(const std::string& reg, const std::string& value);
    bool Has(const std::string& reg) const;
    int Control() const { return control_; }
    // The register that holds the node address (from the port register when there is one).
    const std::string& NodeAddressRegister() const { return nodeAddressRegister_; }
    int EraseMacroCount() const { return eraseMacroCount_; }
    int EraseOemCount() const { return eraseOemCount_; }
    int InitCount() const { return initCount_; }

private:
    struct Parsed {
        bool ok = false;
        std::string address;  // digits after the "S", leading zeros dropped; "" = none
        bool isRead = false;
        std::string body;     // after "R"/"W", without the "*"
    };
    static Parsed Parse(const std::string& command);
    bool ForThisMeter(const std::string& address) const;
    Reply Execute(const Parsed& parsed);
    Reply ExecuteRead(const std::string& body);
    Reply ExecuteWrite(const std::string& body);
    Reply ExecuteCommandRegister(const std::string& body);
    void WriteControl(const std::string& value);
    void EraseMacro();
    void StepMacro();
    bool IsBreakpointAddress(const std::string& address) const;
    bool IsBreakpointRegister(const std::string& reg) const;
    std::string WrongReadBack(const std::string& reg, const std::string& value);
    void AddGarbage(Reply& reply);
    static bool TakeCount(int& count);

    MeterConfig config_;
    std::map<std::string, std::string> registers_;
    std::map<std::string, std::string> factory_;
    std::string nodeAddressRegister_;
    int control_ = 0;
    std::size_t tracePosition_ = 0;
    std::vector<std::string> log_;
    int connectionCommands_ = 0;
    int eraseMacroCount_ = 0;
    int eraseOemCount_ = 0;
    int initCount_ = 0;
};

// Shows bytes for a person: printable ASCII as it is, everything else as \xNN (CR and LF as \r, \n).
std::string Printable(const std::string& bytes);

}  // namespace ulmar::sim

/*
 * Turns meter-sim's argument list into a SimOptions. A static table pairs each option name with
 * whether it takes a value and a handler that checks the text and writes one field of the options,
 * its meter config or its fault switches. ParseOptions walks the arguments through ParseOne, which
 * splits "--name=value" or takes the next argument, finds the table entry and runs its handler.
 * The first failure stops the walk with a message prefixed by the option name. Arguments apply in
 * order, so a later option overwrites an earlier one for the same field, and register lines from
 * --set or a file all land in one map.
 */
#include "MeterOptions.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace ulmar::sim {

namespace {

using Handler = std::function<bool(SimOptions&, const std::string&, std::string&)>;

// One table entry. A handler gets the options to fill, the value text (empty for options without
// one) and an error string to set when it returns false.
struct Option {
    const char* name;
    bool takesValue;
    Handler handler;
};

// Writes `value` only on success. Accepts an optional leading '-' and then digits only, so "+5", "
// 5" and "12x" fail. The limit of 10 characters keeps std::stoll from ever overflowing: the
// largest accepted text, 9999999999, fits in a long long. The range check then rejects it, as with
// "70000" against 0..65535.
bool ParseInt(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 10) return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    // A lone "-" has no digits and is refused here.
    if (i == text.size()) return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    const long long number = std::stoll(text);
    if (number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

bool IntValue(const std::string& text, int low, int high, int& value, std::string& error)
{
    if (ParseInt(text, low, high, value)) return true;
    // For example, "--tcp 70000" gives "not a number from 0 to 65535: '70000'", which ParseOne
    // then prefixes with "--tcp: ".
    error = "not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": '" + text + "'";
    return false;
}

Handler IntInto(int SimOptions::*field, int low, int high)
{
    // The member pointer and bounds are captured by value, so one handler serves any SimOptions
    // passed in. ConfigInt and SwitchInt below do the same for the config and switches
    // sub-structs.
    return [=](SimOptions& o, const std::string& v, std::string& e) { return IntValue(v, low, high, o.*field, e); };
}

Handler ConfigInt(int MeterConfig::*field, int low, int high)
{
    return [=](SimOptions& o, const std::string& v, std::string& e) {
        return IntValue(v, low, high, o.config.*field, e);
    };
}

Handler SwitchInt(int Switches::*field, int low, int high)
{
    return [=](SimOptions& o, const std::string& v, std::string& e) {
        return IntValue(v, low, high, o.switches.*field, e);
    };
}

// A register option; `mayBeEmpty` for the port register, which a meter may lack.
Handler RegisterInto(std::string MeterConfig::*field, bool mayBeEmpty)
{
    // The text is stored as written, not in its normalized form. An empty value passes only for
    // the port register, as in "--port-register=". For any other register, a text that
    // NormalizeRegister maps to empty is refused, such as "x1".
    return [=](SimOptions& o, const std::string& v, std::string& error) {
        if ((v.empty() && mayBeEmpty) || !NormalizeRegister(v).empty()) {
            o.config.*field = v;
            return true;
        }
        error = "not a register (a decimal number or one letter): '" + v + "'";
        return false;
    };
}

bool SetRegister(SimOptions& o, const std::string& v, std::string& error)
{
    return ParseRegisterLines(v, o.config.registers, error);
}

bool SetTrace(SimOptions& o, const std::string& v, std::string& error)
{
    // Cleared first, so a second --trace replaces the list rather than adding to it.
    o.config.trace.clear();
    std::stringstream list(v);
    std::string address;
    while (std::getline(list, address, ',')) {
        // Each comma-separated item must be a register that starts with a digit, so letter
        // registers are refused. "100,A" fails on "A" after "100" was already pushed.
        if (NormalizeRegister(address).empty() || !(address[0] >= '0' && address[0] <= '9')) {
            error = "not a code address: '" + address + "'";
            return false;
        }
        o.config.trace.push_back(address);
    }
    return true;
}

bool SetWrongReadBack(SimOptions& o, const std::string& v, std::string& error)
{
    // Splits at the last colon. The register check comes before the count is parsed, so "AB:2"
    // fails on "AB", and a text without a colon, like "5", fails at once. The count allows -1, the
    // same value Always stores for "every time".
    const std::size_t colon = v.rfind(':');
    const std::string reg = v.substr(0, colon == std::string::npos ? v.size() : colon);
    if (colon == std::string::npos || NormalizeRegister(reg).empty() ||
        !ParseInt(v.substr(colon + 1), -1, 1000000, o.switches.wrongCount)) {
        error = "expected REGISTER:COUNT: '" + v + "'";
        return false;
    }
    o.switches.wrongRegister = reg;
    return true;
}

Handler Flag(bool SimOptions::*field)
{
    return [=](SimOptions& o, const std::string&, std::string&) {
        // Takes no value, and nothing clears a flag once it is set.
        o.*field = true;
        return true;
    };
}

Handler Always(int Switches::*field)
{
    return [=](SimOptions& o, const std::string&, std::string&) {
        // -1 is the count that --silent and --garbage store. Whichever of --silent or --silent-for
        // comes later on the line wins, since both write the same field.
        o.switches.*field = -1;
        return true;
    };
}

const std::vector<Option>& Options()
{
    // Built once, on the first call, and kept for the rest of the program, so the pointers
    // FindOption returns stay valid. Names are matched exactly, so the order of entries has no
    // effect.
    static const std::vector<Option> options = {
        {"--tcp", true, IntInto(&SimOptions::tcpPort, 0, 65535)},
        {"--pty", false, Flag(&SimOptions::pty)},
        {"--quiet", false, Flag(&SimOptions::quiet)},
        {"--help", false, Flag(&SimOptions::help)},
        {"--version", true, [](SimOptions& o, const std::string& v, std::string&) { o.config.version = v; return true; }},
        {"--meter-port", true, ConfigInt(&MeterConfig::port, 1, 65535)},
        {"--address", true, ConfigInt(&MeterConfig::address, 0, 0x7FFFFFFF)},
        {"--control", true, ConfigInt(&MeterConfig::control, 0, 0x7FFFFFFF)},
        {"--registers", true, [](SimOptions& o, const std::string& v, std::string& e) {
             // The file's lines merge into the registers already set. Keys from earlier --set
             // options that the file repeats are overwritten.
             return LoadRegisterFile(v, o.config.registers, e);
         }},
        {"--set", true, SetRegister},
        {"--trace", true, SetTrace},
        {"--version-register", true, RegisterInto(&MeterConfig::versionRegister, false)},
        {"--port-register", true, RegisterInto(&MeterConfig::portRegister, true)},
        {"--address-register", true, RegisterInto(&MeterConfig::addressRegister, false)},
        {"--control-register", true, RegisterInto(&MeterConfig::controlRegister, false)},
        {"--watchpoint-register", true, RegisterInto(&MeterConfig::watchpointRegister, false)},
        {"--breakpoint-register", true, RegisterInto(&MeterConfig::breakpointBase, false)},
        {"--breakpoint-count", true, ConfigInt(&MeterConfig::breakpointCount, 0, 1000)},
        {"--silent", false, Always(&Switches::silentCount)},
        {"--silent-for", true, SwitchInt(&Switches::silentCount, 0, 1000000)},
        {"--delay", true, SwitchInt(&Switches::delayMs, 0, 600000)},
        {"--fragment", true, SwitchInt(&Switches::fragmentBytes, 0, 1000000)},
        {"--fragment-pause", true, SwitchInt(&Switches::fragmentPauseMs, 0, 60000)},
        {"--garbage", false, Always(&Switches::garbageCount)},
        {"--garbage-for", true, SwitchInt(&Switches::garbageCount, 0, 1000000)},
        {"--junk-every", true, SwitchInt(&Switches::junkEveryMs, 0, 600000)},
        {"--drop-after", true, SwitchInt(&Switches::dropAfter, 0, 1000000)},
        {"--hang-up-on", true, [](SimOptions& o, const std::string& v, std::string&) {
             // Any text is kept, even an empty one.
             o.switches.hangUpOn = v;
             return true;
         }},
        {"--wrong-readback", true, SetWrongReadBack},
    };
    return options;
}

const Option* FindOption(const std::string& name)
{
    // Exact, case-sensitive comparison only; an abbreviation such as "--qui" is unknown.
    for (const Option& option : Options())
        if (name == option.name) return &option;
    return nullptr;
}

// One argument (with its value, from "--name=value" or the next argument); advances `i`.
bool ParseOne(const std::vector<std::string>& args, std::size_t& i, SimOptions& options, std::string& error)
{
    // Splits at the first '=', so "--set=5=1" gives the name "--set" and the value "5=1".
    std::string name = args[i];
    std::string value;
    const std::size_t equals = name.find('=');
    const bool inline_value = equals != std::string::npos;
    if (inline_value) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
    }
    const Option* option = FindOption(name);
    if (option == nullptr) {
        error = "unknown option '" + name + "'";
        return false;
    }
    // Without an inline value, the next argument is taken even if it starts with "--". So "--tcp
    // --pty" hands "--pty" to the --tcp handler, which refuses it as a number.
    if (option->takesValue && !inline_value) {
        if (++i >= args.size()) {
            error = "option '" + name + "' needs a value";
            return false;
        }
        // `i` now points at the value, and ParseOptions' own ++i moves past it.
        value = args[i];
    } else if (!option->takesValue && inline_value) {
        error = "option '" + name + "' takes no value";
        return false;
    }
    if (option->handler(options, value, error)) return true;
    // The handler's message gets the option name in front, e.g. "--trace: not a code address:
    // 'A'".
    error = name + ": " + error;
    return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error)
{
    // Options are applied in argument order. On failure, `options` keeps whatever earlier
    // arguments already set.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!ParseOne(args, i, options, error)) return false;
    // tcpPort stays at its default -1 unless --tcp was given. All arguments are still parsed when
    // --help is present, so a bad one after it still fails.
    if (!options.help && options.tcpPort < 0 && !options.pty) {
        error = "give --tcp PORT, --pty or both";
        return false;
    }
    return true;
}

bool ParseRegisterLines(const std::string& text, std::map<std::string, std::string>& registers,
                        std::string& error)
{
    std::stringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // Drops the '\r' of CRLF text, so "5=123\r" stores "123".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        // The key is everything before the first '=' and the value everything after it, so "A= two
        // words, a=sign " stores " two words, a=sign " under "A". The key is stored as written,
        // not normalized.
        const std::string reg = line.substr(0, equals);
        if (equals == std::string::npos || NormalizeRegister(reg).empty()) {
            error = "line " + std::to_string(number) + ": expected REGISTER=VALUE: '" + line + "'";
            return false;
        }
        // A repeated key keeps the last value. Lines before a failing line have already been
        // stored when false is returned.
        registers[reg] = line.substr(equals + 1);
    }
    return true;
}

bool LoadRegisterFile(const std::string& path, std::map<std::string, std::string>& registers,
                      std::string& error)
{
    // Reads the whole file as bytes. The CR handling in ParseRegisterLines copes with CRLF files.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // No path prefix is added here; ParseOne adds only the option name, giving "--registers:
        // cannot read '...'".
        error = "cannot read '" + path + "'";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (ParseRegisterLines(text.str(), registers, error)) return true;
    error = path + ": " + error;
    return false;
}

std::string UsageText()
{
    // The defaults quoted in this text are written out by hand. Nothing here reads MeterConfig or
    // Switches, so a changed default must also be changed here.
    return "usage: meter-sim [--tcp PORT] [--pty] [options]\n"
           "A simulated meter for the Ulmar Development System.\n"
           "  --tcp PORT               serve TCP/IP on 127.0.0.1:PORT (0 = any free port)\n"
           "  --pty                    serve a pseudo-terminal; its path is printed\n"
           "  --version TEXT           firmware version (default 4.10)\n"
           "  --meter-port N           reply of the port register (default 1)\n"
           "  --address N              node address (default 0 = none)\n"
           "  --control N              initial control-register value (default 0)\n"
           "  --registers FILE         registers from lines REGISTER=VALUE\n"
           "  --set REGISTER=VALUE     one register (may be repeated)\n"
           "  --trace A,B,...          code addresses the running macro steps through\n"
           "  --version-register R     (default 1000)\n"
           "  --port-register R        (default 1001; \"\" = none)\n"
           "  --address-register R     (default 1002)\n"
           "  --control-register R     (default 1010)\n"
           "  --watchpoint-register R  execution address (default 1011)\n"
           "  --breakpoint-register R  first breakpoint register (default 1020)\n"
           "  --breakpoint-count N     (default 4; registers R to R+N)\n"
           "faults:\n"
           "  --silent | --silent-for N       hear nothing (all commands, or the next N)\n"
           "  --delay MS                      send each reply MS late\n"
           "  --fragment BYTES                send replies in pieces of BYTES\n"
           "  --fragment-pause MS             pause between pieces (default 10)\n"
           "  --garbage | --garbage-for N     a line of junk before each reply (or the next N)\n"
           "  --junk-every MS                 a line of junk every MS, asked or not (a macro printing)\n"
           "  --drop-after N                  close the connection after N commands\n"
           "  --hang-up-on COMMAND            the line goes down on the first COMMAND heard (e.g. SR1010*),\n"
           "                                  unanswered (a pseudo-terminal comes back as a new device)\n"
           "  --wrong-readback REGISTER:N     that register reads back wrong N times\n"
           "  --quiet                         do not print the commands and replies\n";
}

}  // namespace ulmar::sim

#pragma once
// The command line of meter-sim and its register file, turned into a meter and its switches.

#include <map>
#include <string>
#include <vector>

#include "MeterCore.h"

namespace ulmar::sim {

struct SimOptions {
    MeterConfig config;
    Switches switches;
    int tcpPort = -1;   // -1: no TCP/IP; 0: any free port
    bool pty = false;
    bool quiet = false;
    bool help = false;
};

// Reads the arguments (without the program name). False with a message on the first bad one.
// Register files are read as they come, so a later --set overrides them.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

// Register lines "REGISTER=VALUE"; the value is the rest of the line, blanks included.
// Empty lines and lines beginning with "#" are skipped.
bool ParseRegisterLines(const std::string& text, std::map<std::string, std::string>& registers,
                        std::string& error);
bool LoadRegisterFile(const std::string& path, std::map<std::string, std::string>& registers,
                      std::string& error);

std::string UsageText();

}  // namespace ulmar::sim

#pragma once
// The settings file of a benchmark's temporary installation: the settings key, naming the
// installation folder and a compiler (whose key the caller appends, or none).

#include <string>

namespace ulmar::bench {

inline std::string SettingsKeyText(const std::string& installFolder, const std::string& compiler)
{
    std::string install;
    for (char c : installFolder) install += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
           "\"Install\"=\"" + install + "\"\r\n\"path\"=\"" + install + "\"\r\n"
           "\"Show Device Info\"=dword:00000000\r\n\"Compiler\"=\"" + compiler + "\"\r\n\r\n";
}

}  // namespace ulmar::bench

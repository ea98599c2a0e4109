// Drives the breakpoint table with the input's lines: "T<n>" toggles line n, "A<text>" maps an
// address back, "R" resets, "S<count> <first>" sets the slots, every other line is a line of the
// breakpoint section. The first line sets the slot table. The table must never hand out a
// register outside its range, never give one line two slots and never count a slot twice.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "parsers/ParseBreakpoints.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace {

using ulmar::TKelBreakPoints;

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Keeps the slot table small whatever the input asks for.
void SetSlots(TKelBreakPoints& table, const std::string& args)
{
    const size_t blank = args.find(' ');
    const int32_t count = ulmar::StrToIntDef(args.substr(0, blank), 3) % 64;
    const int32_t first = blank == std::string::npos ? 100 : ulmar::StrToIntDef(args.substr(blank + 1), 100);
    table.SetSlots(count, first);
}

void CheckTable(const TKelBreakPoints& table)
{
    const std::vector<int32_t> registers = table.SlotRegisters();
    Check(registers.size() + (table.Slots.empty() ? 0 : 1) == table.Slots.size());
    std::set<int32_t> lines;
    for (const auto& [reg, line] : table.Slots) {
        if (line == 0) continue;
        Check(reg != table.Slots.begin()->first);
        Check(line >= 1 && lines.insert(line).second);
    }
}

void Apply(TKelBreakPoints& table, const std::string& line)
{
    const char op = line.empty() ? '\0' : line[0];
    const std::string arg = line.empty() ? std::string() : line.substr(1);
    if (op == 'T') {
        const int32_t before = table.UsedSlots;
        const bool set = table.Toggle(ulmar::StrToIntDef(arg, 0));
        if (set) Check(table.UsedSlots == before + 1 && table.LastAddress != 0);
        else Check(table.UsedSlots == before || table.UsedSlots == before - 1);
    } else if (op == 'A') {
        try {
            table.AddressToLine(arg);
        } catch (const ulmar::EConvertError&) {
        }
    } else if (op == 'R') {
        table.Reset();
        Check(table.UsedSlots == 0 && table.LineAddresses.empty());
    } else if (op == 'S') {
        SetSlots(table, arg);
    } else {
        const auto before = table.LineAddresses;
        try {
            table.AddLine(line);
        } catch (const ulmar::EConvertError&) {
            Check(table.LineAddresses == before);
        }
    }
    CheckTable(table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines =
        ulmar::SplitTextLines(std::string(reinterpret_cast<const char*>(data), size));
    TKelBreakPoints table;
    CheckTable(table);
    if (!lines.empty()) SetSlots(table, lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) Apply(table, lines[i]);
    return 0;
}

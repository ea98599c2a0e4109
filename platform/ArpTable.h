#pragma once
// The computer's ARP table: which network-card (MAC) address answers for which IPv4 address.
// On Linux it is read from /proc/net/arp.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ulmar {

struct ArpRow {
    // The IPv4 address with its first part in the lowest byte (a & 0xFF), as an address in network
    // byte order reads on a little-endian machine.
    uint32_t Addr = 0;
    // The physical address: its first PhysAddrLen bytes (at most eight are kept), the rest 0.
    uint32_t PhysAddrLen = 0;
    std::array<uint8_t, 8> PhysAddr{};
};

// The rows of a /proc/net/arp text (pure), in the order of the text: a header line, then lines of
// "IP address  HW type  Flags  HW address  Mask  Device" ("00:20:4a:12:34:56" style hardware
// addresses). Lines that are not such rows are passed over.
std::vector<ArpRow> ParseArpTable(const std::string& text);

// Orders the rows by address, ascending as dotted addresses read (pure).
void SortArpTable(std::vector<ArpRow>& rows);

// The table, sorted by address. False when it cannot be read (`rows` is then untouched).
bool ReadArpTable(std::vector<ArpRow>& rows);

// Replaces the reading of /proc/net/arp (tests): the reader fills in the table's text and tells
// whether it could. An empty function restores the file.
using ArpTableReader = std::function<bool(std::string& text)>;
void SetArpTableReader(ArpTableReader reader);

}  // namespace ulmar

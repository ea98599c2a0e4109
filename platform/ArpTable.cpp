/*
 * Reads the ARP table's text from /proc/net/arp, or from a reader installed with
 * SetArpTableReader, and turns it into ArpRow values. Each line after the header is split into
 * words: the first word gives the IPv4 address and the fourth the hardware address, and a line
 * that fails either parse is dropped. ReadArpTable then orders the rows by dotted address.
 */
#include "platform/ArpTable.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ulmar {

namespace {

ArpTableReader& Reader()
{
    static ArpTableReader reader;
    return reader;
}

// A /proc file reports no size, so it is read as a stream to its end.
bool ReadProcNetArp(std::string& text)
{
    std::ifstream file("/proc/net/arp", std::ios::binary);
    if (!file) return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Reads at most three digits starting at `at` and moves `at` past them. Succeeds only if at least
// one digit was read and the value does not exceed max. For example, "300" reads 300 and fails
// against 255, while "1234" stops after "123" and leaves "4" for the caller to reject.
bool ParseNumber(const std::string& text, size_t& at, int base, unsigned max, unsigned& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && at - start < 3) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        ++at;
    }
    return at > start && value <= max;
}

// "a.b.c.d" with the first part in the lowest byte.
bool ParseIpv4(const std::string& text, uint32_t& address)
{
    size_t at = 0;
    address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at >= text.size() || text[at++] != '.')) return false;
        unsigned value = 0;
        if (!ParseNumber(text, at, 10, 255, value)) return false;
        address |= value << (8 * part);
    }
    return at == text.size();
}

// "00:20:4a:12:34:56": bytes of one or two hex digits, separated by colons. An address longer
// than the row holds (InfiniBand's 20 bytes) keeps its first eight.
bool ParsePhysAddress(const std::string& text, ArpRow& row)
{
    size_t at = 0;
    row.PhysAddrLen = 0;
    for (;;) {
        unsigned value = 0;
        const size_t start = at;
        // The length check rejects three hex digits whose value still fits, such as "0ab".
        if (!ParseNumber(text, at, 16, 0xFF, value) || at - start > 2) return false;
        if (row.PhysAddrLen < row.PhysAddr.size()) row.PhysAddr[row.PhysAddrLen++] = static_cast<uint8_t>(value);
        if (at == text.size()) return true;
        if (text[at++] != ':') return false;
    }
}

bool ParseRow(const std::string& line, ArpRow& row)
{
    std::istringstream fields(line);
    std::string ip, hwType, flags, hwAddress;
    // The mask and device words are not read; a line with fewer than four words is skipped.
    if (!(fields >> ip >> hwType >> flags >> hwAddress)) return false;
    return ParseIpv4(ip, row.Addr) && ParsePhysAddress(hwAddress, row);
}

uint32_t SortKey(uint32_t addr)
{
    // Swaps the byte order so that the first dotted part becomes the most significant byte:
    // 0x0100000A becomes 0x0A000001.
    return (addr & 0xFF) << 24 | (addr >> 8 & 0xFF) << 16 | (addr >> 16 & 0xFF) << 8 | addr >> 24;
}

}  // namespace

std::vector<ArpRow> ParseArpTable(const std::string& text)
{
    std::vector<ArpRow> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        ArpRow row;
        if (ParseRow(line, row)) rows.push_back(row);
    }
    return rows;
}

void SortArpTable(std::vector<ArpRow>& rows)
{
    // A stable sort keeps rows with equal addresses in the order the text gave them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ArpRow& a, const ArpRow& b) { return SortKey(a.Addr) < SortKey(b.Addr); });
}

bool ReadArpTable(std::vector<ArpRow>& rows)
{
    std::string text;
    const bool read = Reader() ? Reader()(text) : ReadProcNetArp(text);
    if (!read) return false;
    rows = ParseArpTable(text);
    SortArpTable(rows);
    return true;
}

void SetArpTableReader(ArpTableReader reader)
{
    Reader() = std::move(reader);
}

}  // namespace ulmar

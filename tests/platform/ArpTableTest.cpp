// The ARP table: the rows of /proc/net/arp, their order by address, and the reading through the
// replaceable reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ArpTable.h"

namespace ulmar {
namespace {

// The first line of /proc/net/arp; it is passed over and never becomes a row.
const char kHeader[] = "IP address       HW type     Flags       HW address            Mask     Device\n";

// Packs the four dotted parts with the first part in the lowest byte: Addr(10,0,0,7) is
// 0x0700000A.
uint32_t Addr(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | b << 8 | c << 16 | d << 24;
}

// Only the first PhysAddrLen bytes count as the hardware address.
std::vector<uint8_t> Phys(const ArpRow& row)
{
    return std::vector<uint8_t>(row.PhysAddr.begin(), row.PhysAddr.begin() + row.PhysAddrLen);
}

class ArpTableTest : public ::testing::Test {
protected:
    // Clears any reader a test installed, so it cannot reach later tests.
    ~ArpTableTest() override { SetArpTableReader(nullptr); }
};

// Hex digits may be upper or lower case, and a part may be a single digit. An all-zero hardware
// address is still a row, and of the 20-byte address only the first eight bytes are kept. Lines
// are passed over for a part above 255, three address parts, dashes, a three-digit hardware part,
// a line that stops before the hardware address, or an empty line.
TEST_F(ArpTableTest, EachLineOfTheTableGivesARowOrIsPassedOver)
{
    struct Case {
        const char* line;
        // Whether the line should give a row at all.
        bool row;
        uint32_t addr;
        std::vector<uint8_t> phys;
    };
    const Case cases[] = {
        {"10.0.0.7         0x1         0x2         00:20:4a:12:34:56     *        eth0", true, Addr(10, 0, 0, 7),
         {0x00, 0x20, 0x4A, 0x12, 0x34, 0x56}},
        {"192.168.1.254 0x1 0x2 00:20:4A:AB:CD:EF * wlan0", true, Addr(192, 168, 1, 254),
         {0x00, 0x20, 0x4A, 0xAB, 0xCD, 0xEF}},
        {"10.0.0.9         0x1         0x0         00:00:00:00:00:00     *        eth0", true, Addr(10, 0, 0, 9),
         {0, 0, 0, 0, 0, 0}},
        {"10.0.0.10 0x20 0x2 80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:0b:0c * ib0", true,
         Addr(10, 0, 0, 10), {0x80, 0x00, 0x02, 0x08, 0xFE, 0x80, 0x00, 0x00}},
        {"255.255.255.255 0x1 0x2 0:20:4a:1:2:3 * eth0", true, Addr(255, 255, 255, 255), {0x00, 0x20, 0x4A, 1, 2, 3}},
        {"256.0.0.1        0x1         0x2         00:20:4a:12:34:56     *        eth0", false, 0, {}},
        {"10.0.0           0x1         0x2         00:20:4a:12:34:56     *        eth0", false, 0, {}},
        {"10.0.0.7         0x1         0x2         00-20-4a-12-34-56     *        eth0", false, 0, {}},
        {"10.0.0.7         0x1         0x2         00:20:4a:123:34:56    *        eth0", false, 0, {}},
        {"10.0.0.7         0x1         0x2", false, 0, {}},
        {"", false, 0, {}},
    };
    for (const Case& c : cases) {
        // Each case is parsed as a whole table of the header plus its one line.
        const std::vector<ArpRow> rows = ParseArpTable(std::string(kHeader) + c.line + "\n");
        ASSERT_EQ(rows.size(), c.row ? 1u : 0u) << c.line;
        if (!c.row) continue;
        EXPECT_EQ(rows[0].Addr, c.addr) << c.line;
        EXPECT_EQ(Phys(rows[0]), c.phys) << c.line;
    }
}

TEST_F(ArpTableTest, TheHeaderIsNoRowAndTheOrderOfTheTextIsKept)
{
    // The last line is read even without a line break after it.
    const std::string text = std::string(kHeader) + "10.0.0.7 0x1 0x2 00:20:4a:12:34:56 * eth0\n" +
                             "10.0.0.2 0x1 0x2 00:11:22:33:44:55 * eth0";  // no line break at the end
    const std::vector<ArpRow> rows = ParseArpTable(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Addr, Addr(10, 0, 0, 7));
    EXPECT_EQ(rows[1].Addr, Addr(10, 0, 0, 2));
    EXPECT_TRUE(ParseArpTable(kHeader).empty());
}

// Ascending as the dotted addresses read, not as the numbers lie in memory (first part lowest).
TEST_F(ArpTableTest, ReadingSortsTheRowsByAddress)
{
    // Text handed back as the table's contents, with true meaning it was read.
    SetArpTableReader([](std::string& text) {
        text = std::string(kHeader) + "192.168.1.2 0x1 0x2 00:20:4a:00:00:01 * eth0\n" +
               "10.0.1.1 0x1 0x2 00:20:4a:00:00:02 * eth0\n" + "10.0.0.2 0x1 0x2 00:20:4a:00:00:03 * eth0\n" +
               "10.0.0.10 0x1 0x2 00:20:4a:00:00:04 * eth0\n";
        return true;
    });
    std::vector<ArpRow> rows;
    ASSERT_TRUE(ReadArpTable(rows));
    std::vector<uint32_t> order;
    for (const ArpRow& row : rows) order.push_back(row.Addr);
    EXPECT_EQ(order, (std::vector<uint32_t>{Addr(10, 0, 0, 2), Addr(10, 0, 0, 10), Addr(10, 0, 1, 1),
                                            Addr(192, 168, 1, 2)}));
}

TEST_F(ArpTableTest, ATableThatCannotBeReadLeavesTheRowsAsTheyWere)
{
    // The reader reports failure with partial text, which must not be parsed.
    SetArpTableReader([](std::string& text) {
        text = "half";
        return false;
    });
    // A marker row: it must still be there, unchanged, after the failed read.
    std::vector<ArpRow> rows(1);
    rows[0].Addr = 42;
    EXPECT_FALSE(ReadArpTable(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Addr, 42u);
}

TEST_F(ArpTableTest, TheSystemsTableIsRead)
{
    std::vector<ArpRow> rows;
    // The system's rows vary by machine, so only the success of reading them is checked.
    EXPECT_TRUE(ReadArpTable(rows)) << "/proc/net/arp";
}

}  // namespace
}  // namespace ulmar

// The breakpoint table connects editor lines with code addresses and the meter's breakpoint
// registers.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "parsers/ParseBreakpoints.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;

namespace {

using IntMap = std::map<int32_t, int32_t>;

// Three breakpoint registers from 100 (so 101 to 103 are handed out) and lines 10 to 50 with
// code; line 60 is listed without code.
class BreakTable : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so every test starts from three free registers and the same
    // seven listed lines.
    void SetUp() override
    {
        // Count 3 from first key 100 builds keys 100 to 103; the first key itself is never handed
        // out, so Toggle can give out only 101, 102 and 103.
        table.SetSlots(3, 100);
        for (const char* line : {"BREAKPOINTS", "10 1000", "20 2000", "30 3000", "40 4000", "50 5000", "60"})
            table.AddLine(line);
    }

    // Gives register-to-line pairs for held slots only: free slots hold 0 and drop out, and so
    // does key 100, which stays 0.
    IntMap HeldLines() const
    {
        IntMap held;
        for (const auto& [reg, line] : table.Slots)
            if (line != 0) held[reg] = line;
        return held;
    }

    TKelBreakPoints table;
};

}  // namespace

// A default table is not configured: Slots still holds one free key 0, and every counter and the
// process-wide BreakPoints pointer are zero or null.
TEST(ParseBreakpoints, NewTableHasOneFreeKeyZero)
{
    const TKelBreakPoints t;
    EXPECT_TRUE(t.LineAddresses.empty());
    EXPECT_EQ(t.Slots, (IntMap{{0, 0}}));
    EXPECT_EQ(t.LastSlot, 0);
    EXPECT_EQ(t.LastAddress, 0);
    EXPECT_EQ(t.UsedSlots, 0);
    EXPECT_EQ(t.SlotCount, 0);
    EXPECT_EQ(t.FirstSlot, 0);
    // Key 0 is the first key, and the first key is never handed out, so no register is listed.
    EXPECT_TRUE(t.SlotRegisters().empty());
    EXPECT_EQ(BreakPoints, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The slot table

namespace {

// count and first go to SetSlots; keys are the expected Slots keys in ascending order, and
// registers is what SetSlots then reports as handed out.
struct SlotsCase {
    const char* name;
    int32_t count;
    int32_t first;
    std::vector<int32_t> keys;
    std::vector<int32_t> registers;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SlotsCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseBreakpointsSlots : public ::testing::TestWithParam<SlotsCase> {};

TEST_P(ParseBreakpointsSlots, KeysAndHandedOutRegisters)
{
    TKelBreakPoints t;
    t.SetSlots(GetParam().count, GetParam().first);
    std::vector<int32_t> keys;
    for (const auto& [reg, line] : t.Slots) {
        keys.push_back(reg);
        EXPECT_EQ(line, 0);
    }
    // The keys run from first to first + count, inclusive, so there is always one more key than
    // registers.
    EXPECT_EQ(keys, GetParam().keys);
    EXPECT_EQ(t.SlotRegisters(), GetParam().registers);
    EXPECT_EQ(t.SlotCount, GetParam().count);
    EXPECT_EQ(t.FirstSlot, GetParam().first);
}

constexpr int32_t Max = std::numeric_limits<int32_t>::max();

// Cases: Three gives keys 100..103 and registers 101..103. Zero keeps only key 100 and hands out
// nothing. Negative (-1) builds no key at all, not even the first one. A negative first key counts
// upward (-5, -4, -3). From Max - 2, five registers would need keys up to Max + 3, so the table
// stops at Max with three keys and two registers.
INSTANTIATE_TEST_SUITE_P(Table, ParseBreakpointsSlots,
    ::testing::Values(SlotsCase{"Three", 3, 100, {100, 101, 102, 103}, {101, 102, 103}},
        SlotsCase{"Zero", 0, 100, {100}, {}},
        SlotsCase{"Negative", -1, 100, {}, {}},
        SlotsCase{"NegativeFirst", 2, -5, {-5, -4, -3}, {-4, -3}},
        // Keys stop at the last 32-bit register instead of wrapping around.
        SlotsCase{"TopOfRange", 5, Max - 2, {Max - 2, Max - 1, Max}, {Max - 1, Max}}),
    [](const auto& info) { return std::string(info.param.name); });

// SlotRegisters lists registers in the order Toggle hands them out, which is ascending from first
// + 1.
TEST_F(BreakTable, SlotRegistersAreExactlyWhatToggleHandsOut)
{
    std::vector<int32_t> handedOut;
    for (int32_t line : {10, 20, 30}) {
        ASSERT_TRUE(table.Toggle(line));
        handedOut.push_back(table.LastSlot);
    }
    // The fourth set is refused because all three slots are held.
    EXPECT_FALSE(table.Toggle(40));
    EXPECT_EQ(handedOut, table.SlotRegisters());
}

// A second SetSlots rebuilds Slots from the new first key with every slot free, but keeps
// UsedSlots, LastSlot and the line addresses.
TEST_F(BreakTable, SecondSetSlotsFreesEverySlotButKeepsCount)
{
    ASSERT_TRUE(table.Toggle(10));
    ASSERT_TRUE(table.Toggle(20));
    table.SetSlots(4, 200);
    EXPECT_EQ(table.Slots, (IntMap{{200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}}));
    EXPECT_EQ(table.UsedSlots, 2);
    // Register 102 came from the old table starting at 100. The new keys start at 200, so LastSlot
    // can name a register that is no longer in Slots.
    EXPECT_EQ(table.LastSlot, 102);
    EXPECT_EQ(table.LineToAddress(20), 2000);

    // Reset empties LineAddresses and frees the slots, but keeps the keys that SetSlots built.
    table.Reset();
    EXPECT_EQ(table.UsedSlots, 0);
    EXPECT_TRUE(table.LineAddresses.empty());
    EXPECT_EQ(table.Slots, (IntMap{{200, 0}, {201, 0}, {202, 0}, {203, 0}, {204, 0}}));
    // Reset leaves the last toggle's register and address alone.
    EXPECT_EQ(table.LastSlot, 102);
    EXPECT_EQ(table.LastAddress, 2000);
}

// ---------------------------------------------------------------------------------------------
// Reading the breakpoint section

namespace {

// text is fed to AddLine once; line and address are the single entry expected in LineAddresses.
struct AddLineCase {
    const char* name;
    std::string text;
    int32_t line;
    int32_t address;
};

void PrintTo(const AddLineCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseBreakpointsAddLine : public ::testing::TestWithParam<AddLineCase> {};

TEST_P(ParseBreakpointsAddLine, OneEntry)
{
    TKelBreakPoints t;
    t.AddLine(GetParam().text);
    EXPECT_EQ(t.LineAddresses, (IntMap{{GetParam().line, GetParam().address}}));
}

// Cases: the section header and an empty line both give entry 0 to 0. Text before the first digit
// is skipped ("line: 12 345"), and text after the address is ignored. A letter after the line
// number, whether joined to it or not, leaves the address at 0. Numbers are decimal with leading
// zeros dropped ("007 0040" gives 7 and 40). Bytes above 0x7F are not counted as digits. The
// largest 32-bit value is accepted for both numbers.
INSTANTIATE_TEST_SUITE_P(Table, ParseBreakpointsAddLine,
    ::testing::Values(AddLineCase{"SectionLine", "BREAKPOINTS", 0, 0},
        AddLineCase{"EmptyLine", "", 0, 0},
        AddLineCase{"LineAndAddress", "12 345", 12, 345},
        AddLineCase{"TabsAndTrailingText", "  12\t345 junk 99", 12, 345},
        AddLineCase{"TextBeforeLineNumber", "line: 12 345", 12, 345},
        AddLineCase{"LineNumberAlone", "12", 12, 0},
        AddLineCase{"LetterAfterLineNumber", "12 x 345", 12, 0},
        AddLineCase{"LetterJoinedToLineNumber", "12x 345", 12, 0},
        AddLineCase{"LeadingZeros", "007 0040", 7, 40},
        AddLineCase{"UpperHalfIsNoDigit", "\xB2\xB9 7 8", 7, 8},
        AddLineCase{"LargestNumbers", "2147483647 2147483647", Max, Max}),
    [](const auto& info) { return std::string(info.param.name); });

class ParseBreakpointsBadLine : public ::testing::TestWithParam<std::string> {};

// A malformed number throws EConvertError and adds nothing, so an entry is stored only after both
// numbers parse.
TEST_P(ParseBreakpointsBadLine, RaisesAndKeepsEntries)
{
    TKelBreakPoints t;
    t.AddLine("1 10");
    EXPECT_THROW(t.AddLine(GetParam()), EConvertError);
    EXPECT_EQ(t.LineAddresses, (IntMap{{1, 10}}));
}

// Cases: an address with trailing letters, hexadecimal with either x, a comma inside a number, and
// values past 2147483647 in either position are all rejected.
INSTANTIATE_TEST_SUITE_P(Table, ParseBreakpointsBadLine,
    ::testing::Values("12 34a", "12 0x1F", "12 0XFFFFFFFB", "12 3,4", "1 10x", "99999999999 5", "5 99999999999", "2147483648",
        "3 2147483648"));

TEST(ParseBreakpoints, LaterAddressForSameLineWins)
{
    TKelBreakPoints t;
    t.AddLine("5 100");
    t.AddLine("5 200");
    EXPECT_EQ(t.LineToAddress(5), 200);
    EXPECT_EQ(t.LineAddresses.size(), 1u);
}

// Looking up an unlisted line returns 0 and does not insert it.
TEST(ParseBreakpoints, LineToAddressAddsNoEntry)
{
    TKelBreakPoints t;
    t.AddLine("5 100");
    EXPECT_EQ(t.LineToAddress(6), 0);
    EXPECT_EQ(t.LineAddresses.size(), 1u);
}

// Entries pile up across AddLine calls until Reset clears them all.
TEST(ParseBreakpoints, EntriesOfEarlierCompileStayUntilReset)
{
    TKelBreakPoints t;
    t.AddLine("5 100");
    t.AddLine("6 110");
    t.AddLine("6 120");
    EXPECT_EQ(t.LineAddresses, (IntMap{{5, 100}, {6, 120}}));
    t.Reset();
    EXPECT_TRUE(t.LineAddresses.empty());
}

// ---------------------------------------------------------------------------------------------
// Address to line

TEST(ParseBreakpoints, AddressToLineOnEmptyTable)
{
    // With no entries, every address maps to 0, the same value as the section line.
    const TKelBreakPoints t;
    EXPECT_EQ(t.AddressToLine("1000"), 0);
    EXPECT_EQ(t.AddressToLine("0"), 0);
}

TEST_F(BreakTable, AddressToLineTakesGreatestMatchingLine)
{
    table.AddLine("70 2000");
    table.AddLine("15 2000");
    EXPECT_EQ(table.AddressToLine("2000"), 70);
    EXPECT_EQ(table.AddressToLine("1000"), 10);
    EXPECT_EQ(table.AddressToLine("999"), 0);
    // Address 0 belongs to the section line (line 0) and to line 60 without code.
    EXPECT_EQ(table.AddressToLine("0"), 60);
}

// Only the section line has address 0, so the result is 0 and cannot be told apart from no match.
TEST(ParseBreakpoints, AddressZeroMapsToSectionLine)
{
    TKelBreakPoints t;
    t.AddLine("BREAKPOINTS");
    t.AddLine("4 40");
    EXPECT_EQ(t.AddressToLine("0"), 0);
}

// AddressToLine parses its text as a 32-bit decimal. Empty text, letters, trailing letters or
// overflow throw EConvertError, and the table is left untouched.
TEST_F(BreakTable, AddressToLineRaisesOnNonInteger)
{
    const IntMap before = table.LineAddresses;
    for (const std::string text : {"", "x", "12a", "99999999999"}) {
        try {
            table.AddressToLine(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            // The message quotes the text exactly as given, so the empty text gives ''.
            EXPECT_EQ(e.Message, "'" + text + "' is not a valid integer value");
        }
    }
    EXPECT_EQ(table.LineAddresses, before);
}

// ---------------------------------------------------------------------------------------------
// Toggle

TEST_F(BreakTable, FillsFromSecondKeyAndRefusesWhenFull)
{
    // Slots fill upward from first + 1. Each set records the register in LastSlot and the line's
    // code address in LastAddress.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{101, 1000}, {102, 2000}, {103, 3000}};
    const int32_t lines[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(table.Toggle(lines[i]));
        EXPECT_EQ(table.LastSlot, expected[i].first);
        EXPECT_EQ(table.LastAddress, expected[i].second);
        EXPECT_EQ(table.UsedSlots, i + 1);
    }
    // When the table is full, Toggle returns false and LastSlot and LastAddress keep the last
    // successful set (103 and 3000).
    EXPECT_FALSE(table.Toggle(40));
    EXPECT_EQ(table.LastSlot, 103);
    EXPECT_EQ(table.LastAddress, 3000);
    EXPECT_EQ(HeldLines(), (IntMap{{101, 10}, {102, 20}, {103, 30}}));
    // The first key, 100, never receives a line.
    EXPECT_EQ(table.Slots.at(100), 0);
}

// Toggling a held line clears it: the result is false, LastSlot names the freed register and
// LastAddress becomes 0.
TEST_F(BreakTable, ClearingFreesSlotAndItIsReused)
{
    for (int32_t line : {10, 20, 30}) ASSERT_TRUE(table.Toggle(line));
    EXPECT_FALSE(table.Toggle(20));
    EXPECT_EQ(table.LastSlot, 102);
    EXPECT_EQ(table.LastAddress, 0);
    EXPECT_EQ(table.UsedSlots, 2);
    EXPECT_EQ(HeldLines(), (IntMap{{101, 10}, {103, 30}}));

    // The next set takes the lowest free register, here the freed 102, not the next unused one.
    EXPECT_TRUE(table.Toggle(40));
    EXPECT_EQ(table.LastSlot, 102);
    EXPECT_EQ(table.LastAddress, 4000);
    EXPECT_EQ(HeldLines(), (IntMap{{101, 10}, {102, 40}, {103, 30}}));
}

TEST_F(BreakTable, ClearingWorksWhenTableIsFull)
{
    for (int32_t line : {10, 20, 30}) ASSERT_TRUE(table.Toggle(line));
    EXPECT_FALSE(table.Toggle(30));
    EXPECT_EQ(table.LastSlot, 103);
    EXPECT_EQ(table.UsedSlots, 2);
}

// Combines the three-register fixture with a line number parameter.
class BreakTableNoCode : public BreakTable, public ::testing::WithParamInterface<int32_t> {};

TEST_P(BreakTableNoCode, RefusedWithHighestFreeRegister)
{
    ASSERT_TRUE(table.Toggle(10));
    const IntMap slots = table.Slots;
    EXPECT_FALSE(table.Toggle(GetParam()));
    EXPECT_EQ(table.Slots, slots);
    EXPECT_EQ(table.LastAddress, 0);
    EXPECT_EQ(table.LastSlot, 103);
    EXPECT_EQ(table.UsedSlots, 1);
}

// Line 60 is listed with address 0, line 61 is not listed at all.
INSTANTIATE_TEST_SUITE_P(Lines, BreakTableNoCode, ::testing::Values(60, 61));

namespace {

// count is passed to SetSlots; zero and negative counts leave Toggle with no register to hand out.
struct DeadTableCase {
    const char* name;
    int32_t count;
};

void PrintTo(const DeadTableCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseBreakpointsDeadTable : public ::testing::TestWithParam<DeadTableCase> {};

// With no registers, Toggle returns false and changes no field. It is run twice so that neither a
// first nor a repeated call leaves any state behind.
TEST_P(ParseBreakpointsDeadTable, ToggleChangesNothing)
{
    TKelBreakPoints t;
    t.SetSlots(GetParam().count, 100);
    t.AddLine("10 1000");
    // Preset to values Toggle would not write here, so any write shows up in the checks.
    t.LastSlot = 7;
    t.LastAddress = 8;
    const IntMap slots = t.Slots;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(t.Toggle(10));
        EXPECT_EQ(t.Slots, slots);
        EXPECT_EQ(t.LastSlot, 7);
        EXPECT_EQ(t.LastAddress, 8);
        EXPECT_EQ(t.UsedSlots, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseBreakpointsDeadTable,
    ::testing::Values(DeadTableCase{"NoRegisters", 0}, DeadTableCase{"NegativeCount", -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakTable, LineBelowOneIsNeverABreakpoint)
{
    // A free slot holds 0: toggling line 0 must not count a free slot as cleared.
    ASSERT_TRUE(table.Toggle(10));
    for (int32_t line : {0, -1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_FALSE(table.Toggle(line));
        EXPECT_EQ(table.UsedSlots, 1);
        EXPECT_EQ(table.LastSlot, 101);
        EXPECT_EQ(table.LastAddress, 1000);
        EXPECT_EQ(HeldLines(), (IntMap{{101, 10}}));
    }
}

// Reset frees both held slots and forgets every line address, but keeps the four keys.
TEST_F(BreakTable, ResetFreesEverySlotAndForgetsLines)
{
    ASSERT_TRUE(table.Toggle(10));
    ASSERT_TRUE(table.Toggle(20));
    table.Reset();
    EXPECT_TRUE(HeldLines().empty());
    EXPECT_EQ(table.UsedSlots, 0);
    EXPECT_EQ(table.Slots.size(), 4u);
    EXPECT_FALSE(table.Toggle(10));  // no code any more
}

TEST_F(BreakTable, SetSlotsWhileBreakpointsSetAllowsMoreThanCountInUse)
{
    // The old count survives a new slot table; the table is then limited only by its free slots.
    ASSERT_TRUE(table.Toggle(10));
    ASSERT_TRUE(table.Toggle(20));
    // SetSlots(1, 100) builds keys 100 and 101, both free, while UsedSlots stays 2.
    table.SetSlots(1, 100);
    EXPECT_TRUE(table.Toggle(30));
    EXPECT_EQ(table.LastSlot, 101);
    EXPECT_EQ(table.UsedSlots, 3);
    // The refusal comes from no free key being left, not from the count; LastSlot and LastAddress
    // keep 101 and 3000.
    EXPECT_FALSE(table.Toggle(40));
    EXPECT_EQ(table.LastSlot, 101);
    EXPECT_EQ(table.LastAddress, 3000);
}

/*
 * Checks how TKelNodeData fills its fields and counts its shares. A record starts with one share
 * more than its group count. Release and the static ReleaseShare each drop one share. With the
 * last share, Release empties the texts and zeroes Tag but leaves the record alive, while
 * ReleaseShare deletes it and returns true. Records meant to be freed by ReleaseShare are taken
 * out of their unique_ptr first, so no other owner deletes them again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "parsers/MapClasses.h"

namespace ulmar {
namespace {

// The constructor takes Label before SubAttribute, so "Setpoint1" lands in Label and "X" in
// SubAttribute.
std::unique_ptr<TKelNodeData> MakeRecord(int32_t groupCount)
{
    return std::make_unique<TKelNodeData>("1200", "V", "RW", "Setpoint1", "X", -1, "First alarm setpoint",
                                          groupCount);
}

// These are MakeRecord's values; seeing them after a Release shows that shares were left and
// nothing was emptied.
void ExpectTextsKept(const TKelNodeData& record)
{
    EXPECT_EQ(record.Register, "1200");
    EXPECT_EQ(record.Format, "V");
    EXPECT_EQ(record.Attribute, "RW");
    EXPECT_EQ(record.SubAttribute, "X");
    EXPECT_EQ(record.Label, "Setpoint1");
    EXPECT_EQ(record.Description, "First alarm setpoint");
    EXPECT_EQ(record.Tag, -1);
}

TEST(MapClassesTest, ConstructorFillsFieldsFromItsOwnArgumentOrder)
{
    const TKelNodeData record("7", "B", "R", "Flag", "Sub", 5, "text", 0);
    EXPECT_EQ(record.Register, "7");
    EXPECT_EQ(record.Format, "B");
    EXPECT_EQ(record.Attribute, "R");
    EXPECT_EQ(record.Label, "Flag");
    EXPECT_EQ(record.SubAttribute, "Sub");
    EXPECT_EQ(record.Tag, 5);
    EXPECT_EQ(record.Description, "text");
    EXPECT_EQ(record.RefCount, 1);
}

TEST(MapClassesTest, BornWithOneShareMoreThanItsGroupPaths)
{
    EXPECT_EQ(MakeRecord(0)->RefCount, 1);
    // Two group paths plus the creator's own share make 3.
    EXPECT_EQ(MakeRecord(2)->RefCount, 3);
}

TEST(MapClassesTest, ReleaseEmptiesTheRecordOnlyWithTheLastShare)
{
    // Release never frees, so the unique_ptr still owns the record and deletes it when the test
    // ends, even after it is emptied.
    auto record = MakeRecord(2);
    record->Release();
    EXPECT_EQ(record->RefCount, 2);
    ExpectTextsKept(*record);

    record->Release();
    EXPECT_EQ(record->RefCount, 1);
    ExpectTextsKept(*record);

    // The third Release takes the count from 1 to 0, which is the point where the fields are
    // cleared.
    record->Release();
    EXPECT_EQ(record->RefCount, 0);
    EXPECT_EQ(record->Register, "");
    EXPECT_EQ(record->Format, "");
    EXPECT_EQ(record->Attribute, "");
    EXPECT_EQ(record->SubAttribute, "");
    EXPECT_EQ(record->Label, "");
    EXPECT_EQ(record->Description, "");
    EXPECT_EQ(record->Tag, 0);
}

TEST(MapClassesTest, ReleaseShareFreesWithTheLastShareOnly)
{
    // release() gives up the unique_ptr's ownership so that only ReleaseShare deletes; after it
    // returns true the pointer must not be read.
    TKelNodeData* record = MakeRecord(2).release();
    EXPECT_FALSE(TKelNodeData::ReleaseShare(record));
    EXPECT_FALSE(TKelNodeData::ReleaseShare(record));
    // After two shares of three are dropped, the record is still whole and readable.
    EXPECT_EQ(record->Label, "Setpoint1");
    // The third holder's release frees the record; a sanitizer build catches a leak or double free.
    EXPECT_TRUE(TKelNodeData::ReleaseShare(record));
}

TEST(MapClassesTest, TakenShareKeepsTheRecordForOneMoreHolder)
{
    // A record made with no group paths starts with one share, and TakeShare raises that to 2.
    TKelNodeData* record = MakeRecord(0).release();
    record->TakeShare();
    EXPECT_EQ(record->RefCount, 2);
    EXPECT_FALSE(TKelNodeData::ReleaseShare(record));
    EXPECT_EQ(record->Register, "1200");
    EXPECT_TRUE(TKelNodeData::ReleaseShare(record));
}

TEST(MapClassesTest, ReleaseShareIgnoresNull)
{
    // A null record has no share to drop, so nothing is freed and the result is false.
    EXPECT_FALSE(TKelNodeData::ReleaseShare(nullptr));
}

}  // namespace
}  // namespace ulmar

#pragma once
// The record behind one symbol of the symbol trees. One record is shared by every tree node that
// shows the symbol; each such node holds one share, and the holder that drops the last share
// frees the record.

#include <cstdint>
#include <string>

namespace ulmar {

class TKelNodeData {
public:
    // Note the argument order: it differs from the field order. The record is born with one share
    // per group path plus one for its node in the alphabetic listing.
    TKelNodeData(std::string Register, std::string Format, std::string Attribute, std::string Label,
                 std::string SubAttribute, int32_t Tag, std::string Description, int32_t GroupCount);

    // Shares are counted, so a copy would count the wrong holders.
    TKelNodeData(const TKelNodeData&) = delete;
    TKelNodeData& operator=(const TKelNodeData&) = delete;

    // Takes one more share, for one more holder of the record.
    void TakeShare();

    // Drops one share. With the last one the texts become "" and Tag 0; the record itself stays,
    // and the caller deletes it when RefCount is 0.
    void Release();

    // A holder's release: drops its share and deletes the record when that was the last one.
    // Returns true when the record was freed; a null record is ignored.
    static bool ReleaseShare(TKelNodeData* record);

    std::string Register;
    std::string Format;
    std::string Attribute;
    std::string SubAttribute;
    int32_t Tag = -1;
    std::string Label;
    std::string Description;
    int32_t RefCount = 1;
};

}  // namespace ulmar

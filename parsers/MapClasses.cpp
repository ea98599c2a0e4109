/*
 * Builds and releases the record shared by a symbol's tree nodes: the constructor sets the
 * starting share count, TakeShare adds a holder, and ReleaseShare drops one share and deletes the
 * record when none remain.
 */
#include "parsers/MapClasses.h"

#include <utility>

namespace ulmar {

TKelNodeData::TKelNodeData(std::string Register, std::string Format, std::string Attribute, std::string Label,
                           std::string SubAttribute, int32_t Tag, std::string Description, int32_t GroupCount)
    : Register(std::move(Register)),
      Format(std::move(Format)),
      Attribute(std::move(Attribute)),
      SubAttribute(std::move(SubAttribute)),
      Tag(Tag),
      Label(std::move(Label)),
      Description(std::move(Description)),
      RefCount(GroupCount + 1)
{
}

void TKelNodeData::TakeShare()
{
    ++RefCount;
}

void TKelNodeData::Release()
{
    --RefCount;
    if (RefCount != 0) return;
    Register.clear();
    Format.clear();
    Attribute.clear();
    Label.clear();
    SubAttribute.clear();
    Description.clear();
    Tag = 0;
}

bool TKelNodeData::ReleaseShare(TKelNodeData* record)
{
    if (record == nullptr) return false;
    record->Release();
    // Checked after Release, so only the call that reached 0 deletes.
    if (record->RefCount != 0) return false;
    delete record;
    return true;
}

}  // namespace ulmar

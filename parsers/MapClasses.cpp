#include "parsers/MapClasses.h"

namespace ulmar {

TKelNodeData::TKelNodeData(const std::string& Register, const std::string& Format,
                           const std::string& Attribute, const std::string& Label,
                           const std::string& SubAttribute, int32_t Tag,
                           const std::string& Description, int32_t GroupCount)
    : Register(Register),
      Format(Format),
      Attribute(Attribute),
      SubAttribute(SubAttribute),
      Tag(Tag),
      Label(Label),
      Description(Description),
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
    if (record->RefCount != 0) return false;
    delete record;
    return true;
}

}  // namespace ulmar

#include "meterlink/LinkSync.h"

#include "meterlink/MacroTexts.h"

namespace ulmar {

void LinkSync::Sent(std::uint64_t linesCut)
{
    SentAfter = linesCut;
    FResent = false;
}

LineFate LinkSync::Classify(std::uint64_t stamp, bool outstanding) const
{
    if (FSettling) return LineFate::Settling;
    if (!outstanding) return LineFate::Unasked;
    if (stamp < SentAfter) return LineFate::Early;
    return LineFate::Reply;
}

bool LinkSync::SettleAfterReply(bool lateOnPurpose)
{
    const bool settle = FResent && !lateOnPurpose;
    FResent = false;
    return settle;
}

void LinkSync::EndSettling()
{
    FSettling = false;
    Reported = false;
}

bool LinkSync::ReportUnasked()
{
    if (Reported) return false;
    Reported = true;
    return true;
}

void LinkSync::Reset()
{
    *this = LinkSync();
}

void WriteInDoubt::Answered(const std::string& queuedCommand, bool isWrite)
{
    const bool again = queuedCommand == SentAgain;
    SentAgain.clear();
    Write = isWrite && !again && !AnswersLateOnPurpose(queuedCommand) ? queuedCommand : std::string();
}

std::string WriteInDoubt::TakeBack()
{
    std::string write;
    write.swap(Write);
    // A sign with no write in doubt leaves the mark of the one sent again last.
    if (!write.empty()) SentAgain = write;
    return write;
}

bool AnswersLateOnPurpose(const std::string& queuedCommand)
{
    return queuedCommand == texts::EraseMacroCommand || queuedCommand == texts::EraseOemCommand ||
           queuedCommand == texts::InitCommand;
}

bool OneBoxAtATime::Open()
{
    if (IsOpen) {
        ++FHeld;
        return false;
    }
    IsOpen = true;
    return true;
}

}  // namespace ulmar

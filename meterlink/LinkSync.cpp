#include "meterlink/LinkSync.h"

#include "meterlink/MacroTexts.h"

#include <algorithm>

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

void ReplyPace::Sent(std::int64_t now)
{
    SentAt = FirstSentAt = now;
    Copies = 1;
    LastCopyTimeOut = 0;
    Owed = 0;
}

void ReplyPace::SentAgain(std::int64_t now, int timeOut)
{
    SentAt = now;
    if (FirstSentAt < 0) FirstSentAt = now;
    Copies = std::max(Copies, 1) + 1;
    LastCopyTimeOut = timeOut;
}

void ReplyPace::Answered(std::int64_t now)
{
    if (SentAt < 0) return;
    // Replies keep their order: the first answer to a command sent more than once most likely
    // answered its first copy, so this meter may take that long (a quiet wait measured from the
    // copy sent last would end before the other answers come), and as long for each copy after.
    const std::int64_t took = std::max<std::int64_t>(now - FirstSentAt, 0);
    FLongest = std::max(FLongest, static_cast<int>(std::min<std::int64_t>(took, LongestQuietMilliseconds)));
    Owed = Copies - 1;
    if (Owed > 0) {
        const std::int64_t grace = std::max<std::int64_t>(LastCopyTimeOut, took + took / 2);
        OwedUntil = SentAt + std::clamp<std::int64_t>(grace, QuietMilliseconds(), LongestOwedMilliseconds);
    }
    SentAt = FirstSentAt = -1;
    Copies = 0;
}

bool ReplyPace::TakeOwed(std::int64_t now)
{
    if (!Owes(now)) return false;
    --Owed;
    return true;
}

void ReplyPace::KeepOnlyOwed()
{
    const int owed = Owed;
    const std::int64_t until = OwedUntil;
    *this = ReplyPace();
    Owed = owed;
    OwedUntil = until;
}

// Half as long again as the longest reply: a reply may come somewhat later than any before it.
int ReplyPace::QuietMilliseconds() const
{
    return std::clamp(FLongest + FLongest / 2, LinkSync::QuietMilliseconds, LongestQuietMilliseconds);
}

namespace {

// "SW" register "," value "*": the value; "" for any other command.
std::string WrittenValue(const std::string& command)
{
    const std::size_t comma = command.find(',');
    if (command.rfind("SW", 0) != 0 || comma == std::string::npos || command.back() != '*') return "";
    return command.substr(comma + 1, command.size() - comma - 2);
}

// A meter that echoes what it was told answers each write with that write's own value (or the
// command itself): all of these are one shape, "echo"; any other reply is the shape "=" + reply.
std::string WriteShape(const std::string& command, const std::string& reply)
{
    const std::string value = WrittenValue(command);
    const std::string bare = command.substr(0, command.size() - 1);
    if ((!value.empty() && reply == value) || reply == command || reply == bare) return "echo";
    return "=" + reply;
}

bool IsNumberText(const std::string& text)
{
    std::size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

std::string ReadRegister(const std::string& command)
{
    return command.substr(2, command.size() - 3);
}

}  // namespace

bool ReplyShapes::Doubt(const std::string& queuedCommand, const std::string& reply)
{
    Unconfirmed = {};
    if (queuedCommand.size() < 3) return false;
    const bool write = queuedCommand[1] == 'W';
    const bool unlike = write ? UnlikeWrites(queuedCommand, reply) : UnlikeReads(queuedCommand, reply);
    // A command answered late on purpose (an erase) takes whatever line comes, and teaches nothing.
    if (AnswersLateOnPurpose(queuedCommand)) {
        if (unlike) Unconfirmed = {queuedCommand, reply};
        return false;
    }
    const bool again = queuedCommand == Doubted;
    Doubted.clear();
    if (unlike && !again) {
        Doubted = queuedCommand;
        return true;
    }
    // The command went out once more already: its reply stands. One unlike this meter's answers
    // may still be a stray line with the copy's own answer to come: it is learned only once the
    // line has stayed quiet after it.
    if (unlike) Unconfirmed = {queuedCommand, reply};
    else Learn(queuedCommand, reply);
    return false;
}

void ReplyShapes::Confirm()
{
    if (!Unconfirmed.first.empty() && !AnswersLateOnPurpose(Unconfirmed.first))
        Learn(Unconfirmed.first, Unconfirmed.second);
    Unconfirmed = {};
}

void ReplyShapes::Learn(const std::string& command, const std::string& reply)
{
    if (command[1] == 'W') LearnWrite(command, reply);
    else LearnRead(command, reply);
}

bool ReplyShapes::UnlikeWrites(const std::string& command, const std::string& reply) const
{
    return !WriteShapes.empty() && WriteShapes.count(WriteShape(command, reply)) == 0;
}

void ReplyShapes::LearnWrite(const std::string& command, const std::string& reply)
{
    if (WriteShapes.size() < MaxWriteShapes) WriteShapes.insert(WriteShape(command, reply));
}

// A register that has answered with numbers only.
bool ReplyShapes::UnlikeReads(const std::string& command, const std::string& reply) const
{
    const auto known = ReadsNumbers.find(ReadRegister(command));
    return known != ReadsNumbers.end() && known->second && !IsNumberText(reply);
}

void ReplyShapes::LearnRead(const std::string& command, const std::string& reply)
{
    const std::string reg = ReadRegister(command);
    const auto known = ReadsNumbers.find(reg);
    if (known != ReadsNumbers.end()) {
        known->second = known->second && IsNumberText(reply);
        return;
    }
    if (ReadsNumbers.size() >= MaxRegisters) ReadsNumbers.clear();
    ReadsNumbers.emplace(reg, IsNumberText(reply));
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

#pragma once
// Keeping the link in step with the meter. Replies are attributed by order: the line that comes
// answers the command outstanding. One stray line (junk, the late first reply of a command sent
// again after its time-out, a line nobody asked for) would shift every later reply by one, so the
// link watches for the signs of a shift and, after one, lets the line fall quiet (dropping what
// comes meanwhile) before the next command goes out; the command that was outstanding goes out
// again then. A healthy meter shows no sign, and its wire stays as it was.
//
// The commands of register 1999 are answered late on purpose (the erases) or not at all (the
// re-initialise): nothing is dropped or sent again while one of them is outstanding.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace ulmar {

// What becomes of a line that arrived.
enum class LineFate {
    Reply,     // the reply to the command outstanding
    Unasked,   // no command was outstanding: dropped, and the line must fall quiet
    Early,     // it arrived before the outstanding command was sent: dropped, and the line must
               // fall quiet (unless the command is answered late on purpose)
    Settling,  // the link is waiting for the line to fall quiet: dropped
};

class LinkSync {
public:
    // The line has fallen quiet once no byte came for this long; an endless stream of lines is
    // given up on after the second figure, and the link goes on.
    static constexpr int QuietMilliseconds = 300;
    static constexpr int SettleLimitMilliseconds = 5000;

    // A command went out from the head of the queue, after `linesCut` lines had arrived.
    void Sent(std::uint64_t linesCut);
    // The outstanding command went out again (a time-out's re-send, over a new connection or
    // not): its first reply may still come after the reply that is taken.
    void Resent() { FResent = true; }

    // The fate of a line stamped `stamp` (the number of lines that arrived before it).
    LineFate Classify(std::uint64_t stamp, bool outstanding) const;
    // For a line taken as the reply: whether the line must fall quiet before the next command goes
    // out (the command had been sent again). Asked once per reply.
    bool SettleAfterReply(bool lateOnPurpose);

    bool Settling() const { return FSettling; }
    void BeginSettling() { FSettling = true; }
    // The line fell quiet (or the link was closed): a new burst of stray lines may begin.
    void EndSettling();

    // True for the first unasked line of a burst: the user is told once.
    bool ReportUnasked();

    // A new connection: nothing of the old one counts.
    void Reset();

private:
    std::uint64_t SentAfter = 0;
    bool FResent = false;
    bool FSettling = false;
    bool Reported = false;
};

// The pace of this meter on this connection: how long the line must stay quiet before the link
// may trust that the meter sends nothing more for the commands already on the wire. Longer than
// the longest reply it has given (from the send to the reply's end), never shorter than
// LinkSync::QuietMilliseconds nor longer than the reply time-out.
//
// It also knows the copies of the command outstanding: a command sent again after its time-out
// may be answered once per copy. The first answer is the reply; the others are owed, and are let
// arrive (and dropped) before the next command goes out. They are no lines nobody asked for.
class ReplyPace {
public:
    static constexpr int LongestQuietMilliseconds = 5000;
    // An owed answer is waited for at most this long after its copy went out: a meter slower
    // than that is taken to have lost the copy.
    static constexpr int LongestOwedMilliseconds = 2 * LongestQuietMilliseconds;

    // Times in milliseconds of one steady clock.
    void Sent(std::int64_t now);
    // The command went out once more, with a reply time-out of `timeOut` ms running for this
    // copy: the meter may answer every copy since the first, and its pace counts from the first.
    void SentAgain(std::int64_t now, int timeOut = 0);
    void Answered(std::int64_t now);
    int QuietMilliseconds() const;
    int Longest() const { return FLongest; }

    // Answers to copies of the command answered last that may still come at `now`: each is
    // given as long as its copy's time-out, or half as long again as this meter took for the
    // first answer, whichever is longer (within LongestOwedMilliseconds of the last copy).
    bool Owes(std::int64_t now) const { return Owed > 0 && now < OwedUntil; }
    // A line came that may be one of them: true when it is taken as such.
    bool TakeOwed(std::int64_t now);
    // The meter is identified anew on the same line: nothing learned counts any more, but the
    // answers it owes may still come.
    void KeepOnlyOwed();

private:
    std::int64_t SentAt = -1;
    std::int64_t FirstSentAt = -1;
    int Copies = 0;
    int LastCopyTimeOut = 0;
    int Owed = 0;
    std::int64_t OwedUntil = -1;
    int FLongest = 0;
};

// What this meter answers on this connection: to its writes (one fixed line, whatever it is, or
// the value written echoed back) and to the reads of each register (a number, or not). A reply
// unlike all of them is taken for a sign of a shift: a stray line, with the true reply still to
// come. The command then goes out once more, and the reply to that is taken whatever it is; when
// it is unlike them too, the copy's own answer may still come behind it, so the line must fall
// quiet before the next command, and the reply is learned only if nothing came meanwhile. What
// the meter has not shown yet (its first write, a register read for the first time) is taken.
class ReplyShapes {
public:
    // Bounds on what is kept: a meter whose every answer differs only has its writes sent twice.
    static constexpr std::size_t MaxWriteShapes = 16;
    static constexpr std::size_t MaxRegisters = 4096;

    // True when `reply` to `queuedCommand` is to be doubted: the command goes out once more.
    // Otherwise the reply is learned (or, taken in doubt, once the line stays quiet after it).
    bool Doubt(const std::string& queuedCommand, const std::string& reply);
    // The reply just taken is unlike this meter's answers, yet stands: it answered a command sent
    // again after a doubted reply, or one answered late on purpose (an erase takes whatever line
    // comes, and waits for no other). Most likely a stray line with the true answer still to come:
    // the line must fall quiet before the next command goes out.
    bool TakenInDoubt() const { return !Unconfirmed.first.empty(); }
    // The line fell quiet after such a reply: it was the meter's answer, and is learned (an
    // erase's answer excepted).
    void Confirm();
    // A line came after it: it was a stray one, and is not learned.
    void Contradict() { Unconfirmed = {}; }

private:
    void Learn(const std::string& command, const std::string& reply);
    bool UnlikeWrites(const std::string& command, const std::string& reply) const;
    void LearnWrite(const std::string& command, const std::string& reply);
    bool UnlikeReads(const std::string& command, const std::string& reply) const;
    void LearnRead(const std::string& command, const std::string& reply);

    std::set<std::string> WriteShapes;
    std::map<std::string, bool> ReadsNumbers;  // register -> every reply so far was a number
    std::string Doubted;                       // the command sent again after a doubted reply
    std::pair<std::string, std::string> Unconfirmed;  // command and reply taken in doubt
};

// The write answered last. A stray line taken for its reply (a meter that never heard the write
// gives none) shows itself only by the next line, which comes while the command after it is
// outstanding: the write is then sent again before that command. A write is sent again once, so
// a meter that puts junk before every reply still gets on.
class WriteInDoubt {
public:
    // A reply was taken for `queuedCommand`.
    void Answered(const std::string& queuedCommand, bool isWrite);
    // A sign of a shift came while the command after the write was outstanding: the write to
    // send again first, or "" when the command answered last was none.
    std::string TakeBack();

private:
    std::string Write;
    std::string SentAgain;
};

// The commands of register 1999, which the meter answers late on purpose or never.
bool AnswersLateOnPurpose(const std::string& queuedCommand);

// A link error shows one box at a time: a box's event loop lets further errors come, and each
// would open its box inside the one before. While one is open the others are only counted.
class OneBoxAtATime {
public:
    // True when no box is open: the caller shows its box and calls Closed after it.
    bool Open();
    void Closed() { IsOpen = false; }
    // Errors that came while a box was open.
    int Held() const { return FHeld; }

private:
    bool IsOpen = false;
    int FHeld = 0;
};

}  // namespace ulmar

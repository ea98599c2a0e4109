#include "SoakProbe.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/Dialogs.h"

namespace ulmar::bench {

namespace {

// Deeper than this, a box is answered without letting the event loop run.
constexpr int kMaxBoxNesting = 16;
// More boxes than this within a second are answered at once: a user clicks them away.
constexpr std::size_t kBoxesPerSecond = 5;
// An intent excuses writes until this long after the workbench's queue first ran empty behind it
// (a slow meter with time-outs may hold the user's commands back for minutes), and never longer
// than the hard limit.
constexpr qint64 kIntentMs = 60000;
constexpr qint64 kIntentLimitMs = 300000;
constexpr std::size_t kExamples = 12;
constexpr std::size_t kDistinctTexts = 100;
constexpr std::size_t kRecentIntents = 3;

QElapsedTimer& Clock()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

qint64 SoakClock()
{
    return Clock().elapsed();
}

SoakApplication::SoakApplication(int& argc, char** argv) : UlmarApplication(argc, argv)
{
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                if (Depth <= MaxDepth) return;
                MaxDepth = Depth;
                if (Deeper) Deeper(Depth);
            });
}

bool SoakApplication::notify(QObject* receiver, QEvent* event)
{
    ++Depth;
    const bool result = UlmarApplication::notify(receiver, event);
    --Depth;
    return result;
}

Memory ReadMemory()
{
    Memory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) memory.RssKb = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) memory.PeakKb = std::atol(line.c_str() + 6);
    }
    return memory;
}

// ---------------------------------------------------------------- boxes

BoxAnswerer::BoxAnswerer(std::mt19937& random) : Random(random)
{
    SetMessageAnswerer([this](const MessageRecord& box) { return Answer(box.Text, static_cast<int>(box.Buttons)); });
}

BoxAnswerer::~BoxAnswerer()
{
    SetMessageAnswerer(nullptr);
}

int BoxAnswerer::Answer(const std::string& text, int buttons)
{
    ++Shown;
    CountText(text);
    if (Trace) Trace("box \"" + text.substr(0, 60) + "\"");
    const qint64 now = SoakClock();
    Recent.push_back(now);
    if (Recent.size() > kBoxesPerSecond + 1) Recent.pop_front();
    const bool thickAndFast = Recent.size() > kBoxesPerSecond && now - Recent.front() <= 1000;
    ++Open;
    MaxNesting = std::max(MaxNesting, Open);
    if (Open > kMaxBoxNesting || thickAndFast) {
        ++AnsweredAtOnce;
    } else {
        QEventLoop reading;
        QTimer::singleShot(std::uniform_int_distribution<int>(50, 600)(Random), &reading, &QEventLoop::quit);
        reading.exec();
    }
    --Open;
    LastClosedMs = SoakClock();
    if (Contains(text, "Lock Macro?")) {
        ++LockQuestions;
        return mrNo;
    }
    if (Contains(text, "Existing macro must be erased")) ++LockedFound;
    // Both time-out questions (serial: No or Retry; TCP/IP: Quit, No or Retry) get Retry.
    if (Contains(text, "Retry communications")) return mrRetry;
    if (Contains(text, "compile code now") || Contains(text, "Existing macro must be erased")) return mrYes;
    if (buttons & mbRetry) return mrRetry;
    if (buttons & mbOK) return mrOk;
    return mrNo;
}

// Texts that differ only in their numbers count as one ("'PRINT 17' is not a valid integer value."),
// and only so many texts are told apart: a flood must not grow the soak's own memory.
void BoxAnswerer::CountText(const std::string& text)
{
    std::string key;
    for (char c : text.substr(0, 200)) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit) key += c;
        else if (key.empty() || key.back() != '#') key += '#';
    }
    if (Texts.size() >= kDistinctTexts && Texts.count(key) == 0) key = "(other texts)";
    ++Texts[key];
}

std::vector<std::string> BoxAnswerer::Summary(std::size_t lines) const
{
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [text, count] : Texts) byCount.emplace_back(count, text);
    std::sort(byCount.rbegin(), byCount.rend());
    std::vector<std::string> result;
    for (std::size_t i = 0; i < byCount.size() && i < lines; ++i) {
        // Line breaks as blanks, other control characters (an ACK taken for a value) as \xNN.
        std::string text;
        for (char c : byCount[i].second.substr(0, 70)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            if (c == '\r' || c == '\n') text += ' ';
            else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) text += hex;
            else text += c;
        }
        result.push_back(std::to_string(byCount[i].first) + " x \"" + text + "\"");
    }
    return result;
}

// ---------------------------------------------------------------- control writes

bool ParseWrite(const std::string& command, std::string& reg, std::string& value)
{
    if (command.size() < 4 || command.front() != 'S' || command.back() != '*') return false;
    std::size_t i = 1;
    while (i < command.size() && command[i] >= '0' && command[i] <= '9') ++i;
    if (i >= command.size() || (command[i] != 'W' && command[i] != 'w')) return false;
    const std::size_t comma = command.find(',', i);
    if (comma == std::string::npos) return false;
    reg = command.substr(i + 1, comma - i - 1);
    value = command.substr(comma + 1, command.size() - comma - 2);
    return true;
}

ControlAudit::ControlAudit(std::string controlRegister, std::vector<std::string> watched,
                           std::vector<std::string> breakpoints, std::vector<std::string> addresses)
    : Control(std::move(controlRegister)), Watched(std::move(watched)), Breakpoints(std::move(breakpoints)),
      Addresses(std::move(addresses))
{
}

void ControlAudit::Expect(const std::string& action, int mask, int value, int belief, qint64 lastsMs)
{
    const qint64 now = SoakClock();
    Intents.erase(std::remove_if(Intents.begin(), Intents.end(), [now](const Intent& i) { return Expired(i, now); }),
                  Intents.end());
    Intents.push_back({action, mask, value & mask, belief, now, std::max(kIntentMs, lastsMs), 0});
}

bool ControlAudit::Caused(int value, int before) const
{
    // Bits the workbench does not know are the meter's: a write may only carry them over.
    if ((value & ~kKnownBits) != (before & ~kKnownBits)) return false;
    if ((value & kLock) && !(before & kLock)) return false;
    const qint64 now = SoakClock();
    for (const Intent& i : Intents) {
        if (Expired(i, now) || (value & i.Mask) != i.Value) continue;
        // Every other bit as the meter held it or as the window believed it.
        const int others = kKnownBits & ~i.Mask & ~kLock;
        const int fromMeter = ~(value ^ before) & others;
        const int fromBelief = ~(value ^ i.Belief) & others;
        if ((fromMeter | fromBelief) == others) return true;
    }
    return false;
}

bool ControlAudit::Expired(const Intent& i, qint64 now)
{
    if (now - i.At > std::max(kIntentLimitMs, i.Lasts)) return true;
    return i.EmptiedAt > 0 && now - i.EmptiedAt > i.Lasts;
}

void ControlAudit::QueueEmpty()
{
    const qint64 now = SoakClock();
    for (Intent& i : Intents)
        if (i.EmptiedAt == 0 && i.At < now) i.EmptiedAt = now;
}

void ControlAudit::Heard(const std::string& command, bool actedOn, int before)
{
    std::string reg, value;
    if (!actedOn || !ParseWrite(command, reg, value)) return;
    if (reg == Control) {
        ++ControlWrites;
        const bool number = !value.empty() && value.size() < 10 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        if (!number || !Caused(std::stoi(value), before)) {
            ++Uncaused;
            char what[160];
            std::snprintf(what, sizeof what, "%s (control was %d)", command.c_str(), before);
            Report(what + RecentIntents());
        }
        return;
    }
    const bool watched = std::find(Watched.begin(), Watched.end(), reg) != Watched.end();
    const bool breakpoint = std::find(Breakpoints.begin(), Breakpoints.end(), reg) != Breakpoints.end();
    const bool address = value == "0" || std::find(Addresses.begin(), Addresses.end(), value) != Addresses.end();
    if (watched || (breakpoint && !address)) {
        ++OtherUncaused;
        Report(command);
    }
}

// The last user actions, for a person who looks into an uncaused write.
std::string ControlAudit::RecentIntents() const
{
    std::string text;
    const std::size_t from = Intents.size() > kRecentIntents ? Intents.size() - kRecentIntents : 0;
    for (std::size_t i = from; i < Intents.size(); ++i) {
        char one[120];
        std::snprintf(one, sizeof one, "%s %s at %.1f s (bits %d of %d, window %d)", i == from ? "; after" : ",",
                      Intents[i].Action.c_str(), Intents[i].At / 1000.0, Intents[i].Value, Intents[i].Mask,
                      Intents[i].Belief);
        text += one;
    }
    return text;
}

void ControlAudit::Report(const std::string& what)
{
    if (Examples.size() >= kExamples) return;
    char at[32];
    std::snprintf(at, sizeof at, "%.1f s: ", SoakClock() / 1000.0);
    Examples.push_back(at + what);
}

}  // namespace ulmar::bench

#include "parsers/CompiledValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace ulmar {

namespace {

// A register number has at most ten decimal digits (2147483647).
constexpr int MaxDigits = 10;
constexpr std::array<uint64_t, MaxDigits + 1> Pow10 = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                                       10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL};

// Every letter comes after every register text: "9" sorts before "A".
constexpr uint64_t FirstLetterOrder = Pow10[MaxDigits] << 4;

// A register's text padded on the right with "0" to ten digits sorts among the others as the
// text itself does: "0" is the least digit, so padding never passes a digit where two texts
// differ. Of two texts that pad alike, the shorter, a prefix of the other, comes first.
// `digits` is the length of the register's decimal text.
uint64_t OrderOfRegister(uint32_t reg, int digits)
{
    return (reg * Pow10[static_cast<size_t>(MaxDigits - digits)]) << 4 | static_cast<uint64_t>(digits);
}

// The order agrees with CompiledKeyLess, the image's lookup order, only because a record's name
// is an ASCII letter (the reader takes no other), which sorts after every digit.
uint64_t OrderOfLetter(char letter)
{
    return FirstLetterOrder + static_cast<unsigned char>(letter);
}

}  // namespace

void TCompiledValues::AddRegister(int32_t reg, const std::string& value)
{
    char text[MaxDigits];
    const int digits = static_cast<int>(std::to_chars(text, text + MaxDigits, reg).ptr - text);
    Add(OrderOfRegister(static_cast<uint32_t>(reg), digits), std::string_view(text, static_cast<size_t>(digits)), value);
}

void TCompiledValues::AddNamed(char letter, const std::string& value)
{
    Add(OrderOfLetter(letter), std::string_view(&letter, 1), value);
}

void TCompiledValues::Add(uint64_t order, std::string_view key, const std::string& value)
{
    const size_t length = std::min(value.size(), MaxValue);
    Entries.push_back(Entry{order, static_cast<uint64_t>(Bytes.size()) << 12 | key.size() << 8 | length});
    Bytes.append(key);
    Bytes.append(value, 0, length);
}

// A compiled-code file gives about one value per eight characters, and a value's key and text
// take about one and a half times the characters the value took in the file. Room that is never
// written costs no memory of the machine.
void TCompiledValues::Reserve(size_t bytes)
{
    Entries.reserve(bytes / 8);
    Bytes.reserve(bytes + bytes / 2);
}

void TCompiledValues::clear() noexcept
{
    std::vector<Entry>().swap(Entries);
    std::string().swap(Bytes);
}

static_assert(TCompiledValues::MaxValue <= 255, "a value's length takes eight bits");

// Where each ascending run of the entries starts, then where the last one ends. Registers mostly
// come in ascending numbers, and those of one digit count then ascend in the image's order too,
// so a file usually holds a handful of runs.
std::vector<size_t> TCompiledValues::Runs() const
{
    std::vector<size_t> runs{0};
    for (size_t i = 1; i < Entries.size(); ++i)
        if (Entries[i].Order < Entries[i - 1].Order) runs.push_back(i);
    runs.push_back(Entries.size());
    return runs;
}

// Merges neighbouring runs two by two until at most MaxRuns remain. Entries with equal keys keep
// the order they were added in.
void TCompiledValues::MergeRuns(std::vector<size_t>& runs)
{
    if (runs.size() - 1 <= MaxRuns) return;
    const auto before = [](const Entry& a, const Entry& b) { return a.Order < b.Order; };
    std::vector<Entry> merged(Entries.size());
    while (runs.size() - 1 > MaxRuns) {
        std::vector<size_t> next{0};
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const auto first = Entries.begin();
            const size_t end = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
            std::merge(first + runs[r], first + runs[r + 1], first + runs[r + 1], first + end, merged.begin() + runs[r],
                       before);
            next.push_back(end);
        }
        Entries.swap(merged);
        runs.swap(next);
    }
}

// The image comes from one pass over the few runs at once, each time taking the least head.
TCompiledImage TCompiledValues::TakeImage()
{
    std::vector<size_t> runs = Runs();
    MergeRuns(runs);
    TCompiledImage image;
    image.Entries.reserve(Entries.size());
    MergeInto(runs, image.Entries);
    image.Bytes = std::move(Bytes);
    clear();
    return image;
}

// The heads' orders are kept side by side, a used-up run's as one above every order, so that
// finding the least is a few comparisons of numbers at hand.
void TCompiledValues::MergeInto(const std::vector<size_t>& runs, std::vector<TCompiledImage::Entry>& image) const
{
    constexpr uint64_t UsedUp = ~uint64_t{0};
    const size_t count = runs.size() - 1;
    std::array<uint64_t, MaxRuns> heads{};
    std::array<size_t, MaxRuns> next{};
    const auto orderAt = [&](size_t r) { return next[r] < runs[r + 1] ? Entries[next[r]].Order : UsedUp; };
    for (size_t r = 0; r < count; ++r) {
        next[r] = runs[r];
        heads[r] = orderAt(r);
    }
    uint64_t lastOrder = UsedUp;
    for (size_t left = Entries.size(); left > 0; --left) {
        // Of equal keys the earlier run, the earlier read, is taken first.
        size_t least = 0;
        for (size_t r = 1; r < count; ++r)
            if (heads[r] < heads[least]) least = r;
        const Entry& e = Entries[next[least]++];
        heads[least] = orderAt(least);
        const TCompiledImage::Entry entry{e.Place >> 12, static_cast<uint32_t>(e.Place >> 8 & 15),
                                          static_cast<uint32_t>(e.Place & 255)};
        // A later value for a key replaces the earlier one; its text stays unused in the block.
        if (e.Order == lastOrder) image.back() = entry;
        else image.push_back(entry);
        lastOrder = e.Order;
    }
}

}  // namespace ulmar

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

int DigitsOf(uint32_t reg)
{
    int digits = 1;
    while (digits < MaxDigits && reg >= Pow10[static_cast<size_t>(digits)]) ++digits;
    return digits;
}

// A register's text padded on the right with "0" to ten digits sorts among the others as the
// text itself does: "0" is the least digit, so padding never passes a digit where two texts
// differ. Of two texts that pad alike, the shorter, a prefix of the other, comes first.
uint64_t OrderOfRegister(uint32_t reg)
{
    const int digits = DigitsOf(reg);
    return (reg * Pow10[static_cast<size_t>(MaxDigits - digits)]) << 4 | static_cast<uint64_t>(digits);
}

uint64_t OrderOfLetter(char letter)
{
    return FirstLetterOrder + static_cast<unsigned char>(letter);
}

std::string KeyOfOrder(uint64_t order)
{
    if (order >= FirstLetterOrder) return std::string(1, static_cast<char>(order - FirstLetterOrder));
    const auto digits = static_cast<int>(order & 15);
    const uint64_t reg = (order >> 4) / Pow10[static_cast<size_t>(MaxDigits - digits)];
    char text[MaxDigits];
    const auto end = std::to_chars(text, text + MaxDigits, reg).ptr;
    return std::string(text, end);
}

}  // namespace

void TCompiledValues::AddRegister(int32_t reg, const std::string& value)
{
    Add(OrderOfRegister(static_cast<uint32_t>(reg)), value);
}

void TCompiledValues::AddNamed(char letter, const std::string& value)
{
    Add(OrderOfLetter(letter), value);
}

void TCompiledValues::Add(uint64_t order, const std::string& value)
{
    const size_t length = std::min(value.size(), MaxValue);
    Entries.push_back(Entry{order, static_cast<uint64_t>(Bytes.size()) << 8 | length});
    Bytes.append(value, 0, length);
}

void TCompiledValues::clear() noexcept
{
    std::vector<Entry>().swap(Entries);
    std::string().swap(Bytes);
}

// Least significant digit first, each pass stable: entries with equal keys keep the order they
// were added in.
void TCompiledValues::SortByOrder()
{
    constexpr int DigitBits = 13;
    constexpr int Passes = 3;
    constexpr size_t Buckets = size_t{1} << DigitBits;
    static_assert((FirstLetterOrder + 256) >> (DigitBits * Passes) == 0, "the passes cover every order");

    std::vector<std::array<size_t, Buckets>> counts(Passes);  // zeroed
    for (const Entry& e : Entries)
        for (int pass = 0; pass < Passes; ++pass) ++counts[pass][(e.Order >> (pass * DigitBits)) & (Buckets - 1)];

    std::vector<Entry> sorted(Entries.size());
    for (int pass = 0; pass < Passes; ++pass) {
        auto& count = counts[pass];
        // A pass whose digit is the same everywhere would move nothing.
        if (std::find(count.begin(), count.end(), Entries.size()) != count.end()) continue;
        size_t start = 0;
        for (size_t& c : count) start += std::exchange(c, start);
        for (const Entry& e : Entries) sorted[count[(e.Order >> (pass * DigitBits)) & (Buckets - 1)]++] = e;
        Entries.swap(sorted);
    }
}

TCompiledImage TCompiledValues::TakeImage()
{
    SortByOrder();
    // Of a run of equal keys the last value, the one read last, stays.
    const auto superseded = [this](size_t i) { return i + 1 < Entries.size() && Entries[i + 1].Order == Entries[i].Order; };
    size_t kept = 0;
    for (size_t i = 0; i < Entries.size(); ++i) kept += superseded(i) ? 0 : 1;
    std::vector<TCompiledImage::value_type> image;
    image.reserve(kept);
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (superseded(i)) continue;
        image.emplace_back(KeyOfOrder(Entries[i].Order), Bytes.substr(Entries[i].Place >> 8, Entries[i].Place & 255));
    }
    clear();
    return TCompiledImage::FromOrdered(std::move(image));
}

}  // namespace ulmar

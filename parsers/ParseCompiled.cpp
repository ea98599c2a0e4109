#include "parsers/ParseCompiled.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

TCompiledImage CompiledImage;

namespace {

const char* const ParseFailure = "TKelParseCompiled: Error parsing compiled code.";

// Only "CODEGEN" is compared this way, and no byte outside ASCII upper-cases to an ASCII letter
// in the code page, so an ASCII conversion decides the same as the locale's.
std::string UpperCaseAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// A number that sorts like the key text, for the keys this reader makes: a register number's
// decimal text (at most 11 characters of "-" and digits) read as base-12 digits, "-" 1, "0" to
// "9" 2 to 11, left-aligned and padded with 0 so that a prefix sorts first; a letter, which sorts
// after "-" and every digit, above all of those.
uint64_t KeyOrder(const std::string& key)
{
    constexpr size_t Places = 11;
    constexpr uint64_t AboveRegisters = 743008370688;  // 12 to the power of Places
    if (key.size() == 1 && TKelParse::IsLetter(key[0])) return AboveRegisters + static_cast<unsigned char>(key[0]);
    uint64_t order = 0;
    for (size_t i = 0; i < Places; ++i) {
        order *= 12;
        if (i < key.size()) order += key[i] == '-' ? 1 : static_cast<uint64_t>(key[i] - '0' + 2);
    }
    return order;
}

struct OrderItem {
    uint64_t Order;
    size_t Index;  // file order: the later of two entries for one key wins

    bool operator<(const OrderItem& other) const
    {
        return Order != other.Order ? Order < other.Order : Index < other.Index;
    }
};

// The compiler lists registers in ascending numbers, which in key order leaves one ascending run
// per length of the register number: merging such runs is linear. Many runs are sorted outright.
void SortItems(std::vector<OrderItem>& items)
{
    constexpr size_t MaxRuns = 64;
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < items.size() && bounds.size() <= MaxRuns; ++i) {
        if (items[i] < items[i - 1]) bounds.push_back(i);
    }
    if (bounds.size() > MaxRuns) {
        std::sort(items.begin(), items.end());
        return;
    }
    bounds.push_back(items.size());
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        size_t k = 0;
        for (; k + 2 < bounds.size(); k += 2) {
            std::inplace_merge(items.begin() + bounds[k], items.begin() + bounds[k + 1], items.begin() + bounds[k + 2]);
            merged.push_back(bounds[k + 2]);
        }
        if (k + 1 < bounds.size()) merged.push_back(bounds[k + 1]);
        bounds.swap(merged);
    }
}

}  // namespace

bool CompiledKeyLess::operator()(const std::string& a, const std::string& b) const noexcept
{
    // memcmp compares as unsigned char, so bytes 0x80 and above sort after ASCII.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

TKelParseCompiled::TKelParseCompiled(const std::string& fileName, TCompiledImage& target)
{
    try {
        Lines = LoadTextLines(fileName);
    } catch (const std::exception&) {
        throw Exception(ParseFailure);
    }
    ReadAll(target);
}

TKelParseCompiled::TKelParseCompiled(const std::vector<std::string>& lines, TCompiledImage& target)
{
    try {
        Lines = lines;
    } catch (const std::exception&) {
        throw Exception(ParseFailure);
    }
    ReadAll(target);
}

TKelParseCompiled::~TKelParseCompiled()
{
    Values.clear();
}

void TKelParseCompiled::ReadAll(TCompiledImage& target)
{
    try {
        for (const std::string& line : Lines) ParseLine(line);
        BuildValues();
    } catch (const std::exception&) {
        // The whole file is rejected: the target keeps what it held.
        throw Exception(ParseFailure);
    }
    target.swap(Values);
    Values.clear();
    Lines.clear();
}

void TKelParseCompiled::ParseLine(const std::string& line)
{
    StartText(line);
    NextChar();
    SkipWhite();
    const std::string label = GetToken(":");
    // Steps over what ended the label: normally the colon, a blank, or nothing at the end.
    NextChar();
    if (UpperCaseAscii(label) == "CODEGEN") {
        SkipWhite();
        // Only checked, not kept.
        StrToInt(GetToken(""));
        return;
    }
    if (Current == '\0') return;
    if (label == "//") return;
    if (IsDigit(label[0])) {
        const int32_t first = StrToInt(label);
        StartRestOfLine();
        ParseValues(first);
        return;
    }
    if (IsLetter(label[0])) {
        StartRestOfLine();
        ParseNamed(label[0]);
        return;
    }
    throw Exception(ParseFailure);
}

// Starts the rest of the line from `Position` on, at most MaxValueText characters, as the
// scanner's text. Done in place: the line is not needed any more.
void TKelParseCompiled::StartRestOfLine()
{
    const size_t from = Position >= 1 && Position <= Length ? static_cast<size_t>(Position) - 1 : Source.size();
    Source.erase(0, from);
    if (Source.size() > static_cast<size_t>(MaxValueText)) Source.resize(MaxValueText);
    Position = 0;
    Length = static_cast<int32_t>(Source.size());
}

// One value per register, from `first` upward. Each value starts where the step over the
// previous value's delimiter left off, so scanning straight on through the text reads exactly
// what starting the rest of the text anew for every value would.
void TKelParseCompiled::ParseValues(int32_t first)
{
    NextChar();
    int64_t reg = first;
    for (;;) {
        // A register beyond the 32-bit range has no number of its own: reject rather than wrap.
        if (reg > std::numeric_limits<int32_t>::max()) throw Exception(ParseFailure);
        SkipWhite();
        std::string value = NextValue();
        NextChar();
        std::string key = IntToStr(reg);
        const uint64_t order = KeyOrder(key);
        Entries.push_back({order, std::move(key), std::move(value)});
        // The next value is read while text remains, a last value of one character included.
        if (Position > Length) break;
        ++reg;
    }
}

std::string TKelParseCompiled::NextValue()
{
    if (Current == '"') {
        NextChar();
        return GetUntil("\"");
    }
    return GetToken(",");
}

void TKelParseCompiled::ParseNamed(char letter)
{
    NextChar();
    SkipWhite();
    std::string value = "0";
    if (Current == '"') {
        NextChar();
        value = GetUntil("\"");
    }
    std::string key(1, letter);
    const uint64_t order = KeyOrder(key);
    Entries.push_back({order, std::move(key), std::move(value)});
}

// Fills `Values` from the entries in one ordered pass, the later of two entries for a key
// winning. Sorting small numbers once and appending in key order is several times faster than
// inserting each value into the tree as it is read. Were an order number ever to disagree with
// the key order, the tree would still place the key right, only more slowly.
void TKelParseCompiled::BuildValues()
{
    std::vector<OrderItem> order;
    order.reserve(Entries.size());
    for (size_t i = 0; i < Entries.size(); ++i) order.push_back({Entries[i].Order, i});
    SortItems(order);
    Values.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        Entry& entry = Entries[order[i].Index];
        // Equal order numbers belong to equal keys; the last of them in file order is kept.
        if (i + 1 < order.size() && order[i + 1].Order == order[i].Order) continue;
        Values.emplace_hint(Values.end(), std::move(entry.Key), std::move(entry.Value));
    }
    Entries.clear();
}

}  // namespace ulmar

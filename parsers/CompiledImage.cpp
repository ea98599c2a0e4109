/*
 * Holds the image as one text block plus a vector of fixed-size entries sorted by CompiledKeyLess.
 * The constructors and TCompiledValues build those entries in order; lookups binary-search them
 * and slice keys and values out of the block. Iterators hold only the image and an index, compare
 * by index alone, and build fresh strings on each dereference.
 */
#include "parsers/CompiledImage.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace ulmar {

bool CompiledKeyLess::operator()(std::string_view a, std::string_view b) const noexcept
{
    // memcmp compares as unsigned char, so bytes 0x80 and above sort after ASCII.
    const int c = a.empty() || b.empty() ? 0 : std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    // When one key is a prefix of the other, memcmp gives 0 and the shorter key sorts first, so
    // "10" comes before "100".
    return c != 0 ? c < 0 : a.size() < b.size();
}

TCompiledImage::TCompiledImage(std::initializer_list<value_type> entries)
    : TCompiledImage(std::vector<value_type>(entries))
{
}

TCompiledImage::TCompiledImage(std::vector<value_type> entries)
{
    // Sorting indices leaves the strings in place, and stable_sort keeps equal keys in input
    // order, so the later duplicate follows.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&entries](size_t a, size_t b) { return CompiledKeyLess()(entries[a].first, entries[b].first); });
    size_t bytes = 0;
    for (const auto& [key, value] : entries) bytes += key.size() + value.size();
    // The byte count includes duplicates, so the reserve can only be too large.
    Reserve(entries.size(), bytes);
    for (size_t i = 0; i < order.size(); ++i) {
        // Of a run of equal keys the last entry stays.
        const value_type& entry = entries[order[i]];
        // {"5","a"},{"5","b"} stay in that order; the first is skipped, so "5" maps to "b".
        if (i + 1 < order.size() && entries[order[i + 1]].first == entry.first) continue;
        AppendInOrder(entry.first, entry.second);
    }
}

TCompiledImage::const_iterator TCompiledImage::begin() const noexcept
{
    return const_iterator(this, 0);
}

TCompiledImage::const_iterator TCompiledImage::end() const noexcept
{
    return const_iterator(this, Entries.size());
}

void TCompiledImage::clear() noexcept
{
    // Swapping with empty objects releases the capacity, which clearing the members may keep.
    std::string().swap(Bytes);
    std::vector<Entry>().swap(Entries);
}

void TCompiledImage::swap(TCompiledImage& other) noexcept
{
    Bytes.swap(other.Bytes);
    Entries.swap(other.Entries);
}

void TCompiledImage::Reserve(size_t entries, size_t bytes)
{
    Entries.reserve(entries);
    Bytes.reserve(bytes);
}

void TCompiledImage::AppendInOrder(std::string_view key, std::string_view value)
{
    // Offset is the block size before appending, so the key starts there and the value follows it;
    // both lengths are narrowed to 32 bits.
    Entries.push_back(Entry{Bytes.size(), static_cast<uint32_t>(key.size()), static_cast<uint32_t>(value.size())});
    Bytes.append(key);
    Bytes.append(value);
}

std::string_view TCompiledImage::KeyOf(const Entry& e) const
{
    return std::string_view(Bytes).substr(e.Offset, e.KeyLength);
}

std::string_view TCompiledImage::ValueOf(const Entry& e) const
{
    return std::string_view(Bytes).substr(e.Offset + e.KeyLength, e.ValueLength);
}

size_t TCompiledImage::LowerBound(std::string_view key) const
{
    const auto it = std::lower_bound(Entries.begin(), Entries.end(), key,
                                     [this](const Entry& e, std::string_view k) { return CompiledKeyLess()(KeyOf(e), k); });
    return static_cast<size_t>(it - Entries.begin());
}

TCompiledImage::const_iterator TCompiledImage::find(std::string_view key) const
{
    const size_t index = LowerBound(key);
    // LowerBound gives the first entry not below the key, so the key is present only if that entry
    // equals it exactly.
    return index < Entries.size() && KeyOf(Entries[index]) == key ? const_iterator(this, index) : end();
}

TCompiledImage::size_type TCompiledImage::count(std::string_view key) const
{
    // Keys are unique after building, so the count is 0 or 1.
    return find(key) == end() ? 0 : 1;
}

std::string TCompiledImage::at(std::string_view key) const
{
    const const_iterator it = find(key);
    if (it == end()) throw std::out_of_range("TCompiledImage::at: no key " + std::string(key));
    return std::string(ValueOf(Entries[it.Index]));
}

bool operator==(const TCompiledImage& a, const TCompiledImage& b)
{
    if (a.size() != b.size()) return false;
    // Both images hold their entries in the same key order, so comparing position by position is
    // enough.
    for (size_t i = 0; i < a.size(); ++i)
        if (a.KeyOf(a.Entries[i]) != b.KeyOf(b.Entries[i]) || a.ValueOf(a.Entries[i]) != b.ValueOf(b.Entries[i])) return false;
    return true;
}

}  // namespace ulmar

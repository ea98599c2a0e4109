#include "parsers/CompiledImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace ulmar {

bool CompiledKeyLess::operator()(const std::string& a, const std::string& b) const noexcept
{
    // memcmp compares as unsigned char, so bytes 0x80 and above sort after ASCII.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

TCompiledImage::TCompiledImage(std::initializer_list<value_type> entries)
    : TCompiledImage(std::vector<value_type>(entries))
{
}

TCompiledImage::TCompiledImage(std::vector<value_type> entries) : Entries(std::move(entries))
{
    const auto keyLess = [](const value_type& a, const value_type& b) { return CompiledKeyLess()(a.first, b.first); };
    std::stable_sort(Entries.begin(), Entries.end(), keyLess);
    // Of a run of equal keys the last entry stays.
    auto kept = Entries.begin();
    for (auto it = Entries.begin(); it != Entries.end(); ++it) {
        const auto next = std::next(it);
        if (next != Entries.end() && next->first == it->first) continue;
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    Entries.erase(kept, Entries.end());
}

TCompiledImage TCompiledImage::FromOrdered(std::vector<value_type>&& entries)
{
    TCompiledImage image;
    image.Entries = std::move(entries);
    return image;
}

void TCompiledImage::clear() noexcept
{
    std::vector<value_type>().swap(Entries);
}

TCompiledImage::const_iterator TCompiledImage::LowerBound(const std::string& key) const
{
    return std::lower_bound(Entries.begin(), Entries.end(), key,
                            [](const value_type& e, const std::string& k) { return CompiledKeyLess()(e.first, k); });
}

TCompiledImage::const_iterator TCompiledImage::find(const std::string& key) const
{
    const auto it = LowerBound(key);
    return it != end() && it->first == key ? it : end();
}

const std::string& TCompiledImage::at(const std::string& key) const
{
    const auto it = find(key);
    if (it == end()) throw std::out_of_range("TCompiledImage::at: no key " + key);
    return it->second;
}

std::string& TCompiledImage::operator[](const std::string& key)
{
    auto it = Entries.begin() + (LowerBound(key) - Entries.cbegin());
    if (it == Entries.end() || it->first != key) it = Entries.insert(it, value_type(key, std::string()));
    return it->second;
}

}  // namespace ulmar

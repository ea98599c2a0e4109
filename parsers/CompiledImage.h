#pragma once
// The compiled image: the registers of the compiled macro with the values the download writes
// into them, walked in the byte-wise order of their keys.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ulmar {

// Byte-wise order of unsigned 8-bit characters, a prefix first: "100" < "20" < "3" < "A" < "a".
// The download walks the image in this order.
struct CompiledKeyLess {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Register number text (or one letter for a text record) -> value text. A reader builds it once
// as a whole; afterwards it is only walked and looked up. So it is held compactly: the texts one
// after the other in one block, and a run of small entries in key order that points into it,
// which costs a fraction of a tree's time and memory. A walk hands out copies of the texts.
class TCompiledImage {
public:
    using key_type = std::string;
    using mapped_type = std::string;
    using value_type = std::pair<std::string, std::string>;
    using size_type = std::size_t;
    class const_iterator;
    using iterator = const_iterator;

    TCompiledImage() = default;
    // Entries in any order; of entries with equal keys the last one counts.
    TCompiledImage(std::initializer_list<value_type> entries);
    explicit TCompiledImage(std::vector<value_type> entries);

    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    const_iterator cbegin() const noexcept;
    const_iterator cend() const noexcept;
    bool empty() const noexcept { return Entries.empty(); }
    size_type size() const noexcept { return Entries.size(); }

    // Empties the image and gives its memory back.
    void clear() noexcept;
    void swap(TCompiledImage& other) noexcept;

    const_iterator find(std::string_view key) const;
    size_type count(std::string_view key) const;
    // The value of `key`; raises std::out_of_range when it is missing.
    std::string at(std::string_view key) const;

    friend bool operator==(const TCompiledImage& a, const TCompiledImage& b);
    friend bool operator!=(const TCompiledImage& a, const TCompiledImage& b) { return !(a == b); }

private:
    // The readers' collection hands over its texts and entries in key order at once.
    friend class TCompiledValues;

    // Building in key order, each key once and in ascending order.
    void Reserve(size_t entries, size_t bytes);
    void AppendInOrder(std::string_view key, std::string_view value);

    struct Entry {
        uint64_t Offset;  // where the key's text starts in Bytes; the value's follows it
        uint32_t KeyLength;
        uint32_t ValueLength;
    };

    std::string_view KeyOf(const Entry& e) const;
    std::string_view ValueOf(const Entry& e) const;
    size_t LowerBound(std::string_view key) const;

    std::string Bytes;
    std::vector<Entry> Entries;
};

class TCompiledImage::const_iterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TCompiledImage::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    // `it->second` reads from a copy that lives as long as the expression.
    struct pointer {
        value_type Entry;
        const value_type* operator->() const { return &Entry; }
    };

    const_iterator() = default;
    value_type operator*() const
    {
        const Entry& e = Image->Entries[Index];
        return value_type(std::string(Image->KeyOf(e)), std::string(Image->ValueOf(e)));
    }
    pointer operator->() const { return pointer{**this}; }
    const_iterator& operator++()
    {
        ++Index;
        return *this;
    }
    const_iterator operator++(int)
    {
        const const_iterator before = *this;
        ++Index;
        return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.Index == b.Index; }
    friend bool operator!=(const const_iterator& a, const const_iterator& b) { return a.Index != b.Index; }

private:
    friend class TCompiledImage;
    const_iterator(const TCompiledImage* image, size_t index) : Image(image), Index(index) {}

    const TCompiledImage* Image = nullptr;
    size_t Index = 0;
};

inline TCompiledImage::const_iterator TCompiledImage::cbegin() const noexcept
{
    return begin();
}

inline TCompiledImage::const_iterator TCompiledImage::cend() const noexcept
{
    return end();
}

}  // namespace ulmar

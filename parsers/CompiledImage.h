#pragma once
// The compiled image: the registers of the compiled macro with the values the download writes
// into them, walked in the byte-wise order of their keys.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ulmar {

// Byte-wise order of unsigned 8-bit characters, a prefix first: "100" < "20" < "3" < "A" < "a".
// The download walks the image in this order.
struct CompiledKeyLess {
    bool operator()(const std::string& a, const std::string& b) const noexcept;
};

// Register number text (or one letter for a text record) -> value text. Held as one run of
// entries in key order: it is built once by a reader and then walked and looked up, and a
// contiguous run costs a fraction of a tree's time and memory. A walk cannot change a key.
class TCompiledImage {
public:
    using key_type = std::string;
    using mapped_type = std::string;
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    TCompiledImage() = default;
    // Entries in any order; of entries with equal keys the last one counts.
    TCompiledImage(std::initializer_list<value_type> entries);
    explicit TCompiledImage(std::vector<value_type> entries);

    const_iterator begin() const noexcept { return Entries.begin(); }
    const_iterator end() const noexcept { return Entries.end(); }
    const_iterator cbegin() const noexcept { return Entries.begin(); }
    const_iterator cend() const noexcept { return Entries.end(); }
    bool empty() const noexcept { return Entries.empty(); }
    size_type size() const noexcept { return Entries.size(); }

    // Empties the image and gives its memory back.
    void clear() noexcept;
    void swap(TCompiledImage& other) noexcept { Entries.swap(other.Entries); }

    const_iterator find(const std::string& key) const;
    size_type count(const std::string& key) const { return find(key) == end() ? 0 : 1; }
    // The value of `key`; raises std::out_of_range when it is missing.
    const std::string& at(const std::string& key) const;
    // The value of `key`; a key that is missing is added with the empty text.
    std::string& operator[](const std::string& key);

    friend bool operator==(const TCompiledImage& a, const TCompiledImage& b) { return a.Entries == b.Entries; }
    friend bool operator!=(const TCompiledImage& a, const TCompiledImage& b) { return !(a == b); }

    // Takes entries that are already in key order, each key once (the reader's fast path).
    static TCompiledImage FromOrdered(std::vector<value_type>&& entries);

private:
    const_iterator LowerBound(const std::string& key) const;

    std::vector<value_type> Entries;
};

}  // namespace ulmar

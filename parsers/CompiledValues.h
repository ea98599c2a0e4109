#pragma once
// The values of a compiled image while a reader collects them: kept compactly in the order they
// come, then put in key order once, where sorting a few numbers is far cheaper than keeping a
// tree of texts ordered all along.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/CompiledImage.h"

namespace ulmar {

class TCompiledValues {
public:
    // Adds the value of a register (0 or above; keyed by its decimal text) or of a named record
    // (keyed by its letter). A value longer than MaxValue characters is cut there.
    void AddRegister(int32_t reg, const std::string& value);
    void AddNamed(char letter, const std::string& value);

    // Room for what a text of `bytes` characters usually gives.
    void Reserve(size_t bytes);

    bool empty() const noexcept { return Entries.empty(); }
    // Lets go of everything collected, memory included.
    void clear() noexcept;

    // The image of what was collected, in key order; of values with equal keys the one added last.
    // Empties the collection.
    TCompiledImage TakeImage();

    static constexpr size_t MaxValue = 255;

private:
    struct Entry {
        uint64_t Order;  // the key's place in the image's order (OrderOfRegister, OrderOfLetter)
        // Where the key's text starts in Bytes (the value's follows it) times 4096, plus the key's
        // length (at most ten) times 256, plus the value's length (at most MaxValue).
        uint64_t Place;
    };

    void Add(uint64_t order, std::string_view key, const std::string& value);
    std::vector<size_t> Runs() const;
    void MergeRuns(std::vector<size_t>& runs);
    void MergeInto(const std::vector<size_t>& runs, std::vector<TCompiledImage::Entry>& image) const;

    // A few runs are merged in one pass as the image is made; more are merged two by two first.
    static constexpr size_t MaxRuns = 16;

    // Every key's and value's text, one after the other: it becomes the image's own.
    std::string Bytes;
    std::vector<Entry> Entries;
};

}  // namespace ulmar

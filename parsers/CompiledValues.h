#pragma once
// The values of a compiled image while a reader collects them: kept compactly in the order they
// come, then put in key order once, where sorting a few numbers is far cheaper than keeping a
// tree of texts ordered all along.

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/CompiledImage.h"

namespace ulmar {

class TCompiledValues {
public:
    // Adds the value of a register (0 or above; keyed by its decimal text) or of a named record
    // (keyed by its letter). A value longer than MaxValue characters is cut there.
    void AddRegister(int32_t reg, const std::string& value);
    void AddNamed(char letter, const std::string& value);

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
        uint64_t Place;  // where the value stands in Bytes: offset times 256 plus length
    };

    void Add(uint64_t order, const std::string& value);
    void SortByOrder();

    std::string Bytes;  // every value's text, one after the other
    std::vector<Entry> Entries;
};

}  // namespace ulmar

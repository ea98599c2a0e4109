#pragma once
// The compiled-code reader and the compiled image: the registers of the compiled macro with the
// values the download writes into them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parsers/ParseBase.h"

namespace ulmar {

// Byte-wise order of unsigned 8-bit characters, a prefix first: "100" < "20" < "3" < "A" < "a".
// The download walks the image in this order.
struct CompiledKeyLess {
    bool operator()(const std::string& a, const std::string& b) const noexcept;
};

using TCompiledImage = std::map<std::string, std::string, CompiledKeyLess>;

// The compiled macro: register number text (or one letter for a text record) -> value text.
extern TCompiledImage CompiledImage;

class TKelParseCompiled : public TKelParse {
public:
    // Reads the compiled-code file and, when every line is accepted, replaces the whole of
    // `target` by what it read. Raises Exception "TKelParseCompiled: Error parsing compiled code."
    // on any failure and leaves `target` untouched.
    TKelParseCompiled(const std::string& fileName, TCompiledImage& target);
    // The same on the lines of a compiled-code file already split.
    TKelParseCompiled(const std::vector<std::string>& lines, TCompiledImage& target);
    ~TKelParseCompiled() override;

    // The lines of the file, held only while the constructor reads them.
    std::vector<std::string> Lines;
    // The image being built; a later line's value for a key replaces an earlier one.
    TCompiledImage Values;

    // Only this many characters after the label's stop character are read.
    static constexpr int32_t MaxValueText = 255;

private:
    void ReadAll(TCompiledImage& target);
    [[noreturn]] void Reject();
    void ParseLine(std::string&& line);
    void StartRestOfLine();
    void ParseValues(int32_t first);
    void ParseNamed(char letter);
    std::string NextValue();
    void Store(std::string key, std::string value);

    // Where the last value went: the next register's key usually belongs right after it.
    TCompiledImage::iterator LastStored = Values.end();
};

}  // namespace ulmar

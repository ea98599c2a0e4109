#pragma once
// The compiled-code reader and the compiled image: the registers of the compiled macro with the
// values the download writes into them.

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/CompiledImage.h"
#include "parsers/CompiledValues.h"
#include "parsers/ParseBase.h"

namespace ulmar {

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

    // The file's text, held only while the constructor reads it line by line.
    std::string Text;
    // The image being built; a later line's value for a key replaces an earlier one.
    TCompiledValues Values;

    // Only this many characters after the label's stop character are read.
    static constexpr int32_t MaxValueText = 255;

private:
    template <typename ReadLines>
    void Read(TCompiledImage& target, ReadLines readLines);
    [[noreturn]] void Reject();
    void ParseLine(const char* line, size_t length);
    void StartRestOfLine();
    void ParseValues(int32_t first);
    void ParseNamed(char letter);
    void NextValue();
};

}  // namespace ulmar

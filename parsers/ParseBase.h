#pragma once
// The character scanner every reader is built on. Its rules on white space, delimiters and the
// end of the text decide what each file format accepts, so the readers scan only through it.

#include <cstdint>
#include <string>

namespace ulmar {

class TKelParse {
public:
    TKelParse() = default;
    virtual ~TKelParse() = default;

    // Puts a new text under the scanner. `Current` keeps its value until the first NextChar.
    void StartText(const std::string& text);
    void StartText(std::string&& text);
    void StartText(const char* text, size_t length);

    // Steps to the next character; past the end `Current` is NUL and `Position` keeps growing.
    void NextChar()
    {
        ++Position;
        Current = Position <= Length ? Source[static_cast<size_t>(Position) - 1] : '\0';
    }
    void SkipWhite()
    {
        while (IsWhite(Current)) NextChar();
    }
    // The token collected, which stays in `Token` until the next one is collected.
    const std::string& GetToken(const std::string& delimiters);
    const std::string& GetUntil(const std::string& delimiters);
    const std::string& GetNumber();
    void TranslateEscape();
    std::string GetEscapedLine();

    bool IsNumber(const std::string& text);
    std::string ToBinary(const std::string& text);
    std::string ToOctal(const std::string& text);

    static constexpr bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    int32_t Position = 0;
    int32_t Length = 0;
    char Current = '\0';
    std::string Source;
    std::string Token;

private:
    template <typename Stops>
    void CollectToken(const Stops& stops);
    std::string ToBase(const std::string& text, int base);
};

}  // namespace ulmar

#pragma once
// The small runtime every unit relies on: an exception that carries a message text, the
// conversion error, and the decimal conversions between texts and integers.
// Texts are byte strings (std::string); a NUL inside is an ordinary character.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ulmar {

// The framework's general exception: a message text, shown by the default handler.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& message() const noexcept { return Message; }

    std::string Message;
};

// Raised by StrToInt for a text that is not a signed 32-bit integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "'%s' is not a valid integer value" with the text in place of %s.
std::string InvalidIntegerMessage(const std::string& text);

// Decimal text to a signed 32-bit integer. Accepts an optional sign and decimal digits,
// optionally after leading blanks, or a hexadecimal number after "$", "0x" or "0X";
// anything else (also an out-of-range number) raises EConvertError.
int32_t StrToInt(const std::string& text);

// Like StrToInt, but decimal only: "0x1F" and "$1F" are as bad as any other text.
int32_t DecimalStrToInt(const std::string& text);

// Like StrToInt, but gives `fallback` instead of raising.
int32_t StrToIntDef(const std::string& text, int32_t fallback);

// Like StrToInt, but reports success instead of raising.
bool TryStrToInt(const std::string& text, int32_t& value);

std::string IntToStr(int64_t value);

}  // namespace ulmar

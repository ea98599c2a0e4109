#pragma once
// Texts of the watch window. "On" is the link's (LinkTexts.h); the menu captions and the value
// editor's caption live in their forms.

namespace ulmar::texts {

inline constexpr char WatchOff[] = "Off";

// The display formats the Value cell converts for; a reply that is no decimal number turns the
// row to "Decimal".
inline constexpr char WatchBinary[] = "Binary";
inline constexpr char WatchOctal[] = "Octal";
inline constexpr char WatchDecimal[] = "Decimal";

// The value editor's refusals: text that would end the write command, and text that is no
// number in the base of a "Binary" or "Octal" row (behind the quoted text).
inline constexpr char WatchValueForbidden[] =
    "A watch value must not contain \"*\", a carriage return, a line feed or a NUL character. Nothing was sent.";
inline constexpr char WatchNotBinary[] = "' is not a valid binary number.";
inline constexpr char WatchNotOctal[] = "' is not a valid octal number.";

// The grid's hint, by the Active cell under the mouse.
inline constexpr char WatchHintFree[] = "Drag register label from list";
inline constexpr char WatchHintOn[] = "Double click to edit Value";
inline constexpr char WatchHintOff[] = "Right click to activate watch point";

}  // namespace ulmar::texts

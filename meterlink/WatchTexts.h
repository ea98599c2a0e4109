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

// The grid's hint, by the Active cell under the mouse.
inline constexpr char WatchHintFree[] = "Drag register label from list";
inline constexpr char WatchHintOn[] = "Double click to edit Value";
inline constexpr char WatchHintOff[] = "Right click to activate watch point";

}  // namespace ulmar::texts

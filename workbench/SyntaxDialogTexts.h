#pragma once
// Texts of the syntax-highlighting dialog and of its colour boxes.

namespace ulmar::texts {

// The font the dialog's Default button chooses.
inline constexpr char HighlightDefaultFont[] = "MS Sans Serif";

// The colour boxes' own entries: the one that opens the colour dialog, and the one that holds a
// colour the list lacks.
inline constexpr char ColorChoiceCustom[] = "Custom...";
inline constexpr char ColorEntryCustom[] = "Custom";

// OK refuses a typed font size above the list's largest: "The font size " + the text +
// " is too large.\r\nChoose a size of " + the largest + " or less."
inline constexpr char FontSizeTooLarge1[] = "The font size ";
inline constexpr char FontSizeTooLarge2[] = " is too large.\r\nChoose a size of ";
inline constexpr char FontSizeTooLarge3[] = " or less.";

}  // namespace ulmar::texts

#pragma once
// Texts of the syntax-highlighting dialog and of its colour boxes.

namespace ulmar::texts {

// The font the dialog's Default button chooses.
inline constexpr char HighlightDefaultFont[] = "MS Sans Serif";

// The colour boxes' own entries: the one that opens the colour dialog, and the one that holds a
// colour the list lacks.
inline constexpr char ColorChoiceCustom[] = "Custom...";
inline constexpr char ColorEntryCustom[] = "Custom";

}  // namespace ulmar::texts

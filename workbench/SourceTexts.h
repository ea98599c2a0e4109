/*
 * Message, caption and file-dialog texts for opening, saving and loading source files, kept as
 * inline string constants so that every including file shares one copy.
 */
#pragma once
// Texts of the source-file operations.

namespace ulmar::texts {

inline constexpr char NewFileName[] = "New.bas";
// Each filter alternates a caption and its pattern, split by '|'; the open filter adds compiled
// files as a second choice.
inline constexpr char SourceFilter[] = "Source|*.bas";
inline constexpr char OpenFilter[] = "Source|*.bas|Compiled|*.cmp";
inline constexpr char DefaultExt[] = "*.bas";
inline constexpr char CompiledMark[] = ".cmp";
inline constexpr char Loaded[] = "Loaded: ";
inline constexpr char Saved[] = "Saved: ";
inline constexpr char ErrorLoading[] = "Error loading: ";
inline constexpr char OpenFailed[] = "Couldn't open the file you requested.";
inline constexpr char FileErrorCaption[] = "File Error";
// Line breaks in the messages are written as \r\n pairs.
inline constexpr char SaveQuestion[] =
    "Source Code Not Saved.\r\nYou have not saved the source code.\r\n\r\nDo you want to save code now ?";
// %1 the character, %2 its code point in hexadecimal, %3 its line.
inline constexpr char NonAnsiQuestion[] =
    "The source holds characters that its encoding, Windows-1252, cannot store. The first is \"%1\" "
    "(U+%2) on line %3.\r\n\r\nSave the source with \"?\" in their place?";
inline constexpr char PortClosedBreakpoints[] =
    "Port closed, unable to clear active breakpoints.\r\nTurn device OFF and ON to clear breakpoints.";

}  // namespace ulmar::texts

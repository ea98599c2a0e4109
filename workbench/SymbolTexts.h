#pragma once
// Texts of the symbol trees, the templates menu and help.

namespace ulmar::texts {

inline constexpr char ErrorLoadingFile[] = "Error loading file ";
inline constexpr char InvalidDataOnLine[] = "\r\n\r\nInvalid data on line ";
inline constexpr char BreakpointsSection[] = "BREAKPOINTS";
inline constexpr char TemplatesFileError[] = "Error parsing templates file.";
inline constexpr char NoHelpFile[] = "No help file found for that topic.";
// "The help file " + native path + " cannot be shown.\r\n" + the reason.
inline constexpr char HelpNotShown1[] = "The help file ";
inline constexpr char HelpNotShown2[] = " cannot be shown.\r\n";
inline constexpr char HelpIntroduction[] = "Introduction";
inline constexpr char HelpUserMemory[] = "User Memory";

}  // namespace ulmar::texts
